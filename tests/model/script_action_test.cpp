/*
 * Checks the script action in two halves: how its fields survive XML and chunk files, and how a
 * run prepares and evaluates the script. Reading applies rules to the stored text, such as scope
 * names and line ends, so several tests feed in hand-made input instead of relying on round trips.
 * A run takes its script and a request, must generate its text before it is executed or fetched,
 * and reports failures through the request's error list. The recording host stands in for the
 * script engine and shows which calls a run makes.
 */
#include "model/script_action.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/action_status.h"
#include "tests/model/action_harness.h"

namespace script_action_test {
namespace {

using modeltest::Str;
using modeltest::T;

class Registration : public ::testing::Environment {
public:
    // Google Test calls this once before the first test, so the script classes are registered by
    // the time a round trip has to create one.
    void SetUp() override { RegisterScriptActionClasses(); }
};
// The initializer does the work: it adds the environment before the tests start. Google Test takes
// ownership of the object, so nothing here deletes it.
const auto* const kRegistration = ::testing::AddGlobalTestEnvironment(new Registration);

// Wraps the pieces in the smallest document the reader accepts. The attributes are appended right
// behind Sig, so they must begin with a space. Reading into an existing object lets a test look at
// the fields even when the status reports a failure, and status must not be null.
std::unique_ptr<TScriptSpecification> ReadScript(const std::string& attributes,
                                                 const std::string& inner, uint16_t* status) {
    const std::string text = "<ZAF><Actions><ScriptAction ID=\"S\" Sig=\"scrp\"" + attributes +
                             ">" + inner + "</ScriptAction></Actions><Outputs/></ZAF>";
    modeltest::XmlFileReader reader;
    EXPECT_TRUE(reader.Parse(text)) << text;
    auto script = std::make_unique<TScriptSpecification>();
    *status = reader.ReadInto(*script, 0);
    return script;
}

TEST(ScriptAction, RoundTripsItsElementAndChunks) {
    TScriptSpecification script;
    script.SetName(T("Calc"));
    // The body holds a CR LF, a less-than sign, quotes and a tag, all of which must come back
    // unchanged from the XML and the chunk form.
    const CText body("var a = 1;\r\nif (a < 2) { a = \"<@VAR x>\"; }");
    script.SetScript(&body);
    const CText scope("Session");
    script.SetScope(&scope);
    script.block = 1;
    script.language = kScriptVBScript;
    uint16_t status = 1;
    std::string text;
    auto back = modeltest::RoundTripXml(script, &status, &text);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(modeltest::RunXmllint(text), 0);
    EXPECT_NE(text.find("Type=\"VBScript\" Block=\"True\""), std::string::npos) << text;
    EXPECT_TRUE(back->IsEqual(&script)) << text;
    auto again = modeltest::RoundTripRecord(script, &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(again->IsEqual(&script));
}

TEST(ScriptAction, TypeScopeAndBlockAsTheFileSays) {
    // Values are matched by exact case: "True" sets the block flag and "true" does not. A local
    // scope, in either spelling, reads as Request. The unknown type "javascript" makes the read
    // fail before the scope is stored, so the scope stays empty and the language keeps its
    // JavaScript default.
    struct {
        const char* attributes;
        const char* scope;
        uint16_t status;
        uint32_t language;
        uint32_t block;
        const char* scopeRead;
    } cases[] = {
        {"", "local", 0, kScriptJavaScript, 0, "Request"},
        {" Type=\"AppleScript\" Block=\"true\"", "Local", 0, kScriptAppleScript, 0, "Request"},
        {" Type=\"VBScript\" Block=\"True\"", "Session", 0, kScriptVBScript, 1, "Session"},
        {" Type=\"javascript\"", "Session", kActionStructureCorrupt, kScriptJavaScript, 0, ""},
    };
    for (const auto& c : cases) {
        uint16_t status = 1;
        auto script = ReadScript(
            c.attributes, std::string("<Script>x</Script><Scope>") + c.scope + "</Scope>", &status);
        EXPECT_EQ(status, c.status) << c.attributes;
        EXPECT_EQ(script->language, c.language);
        EXPECT_EQ(script->block, c.block);
        CText scope;
        script->GetScope(scope);
        EXPECT_EQ(Str(scope), c.scopeRead);
    }

    // A language without a name is written without a Type attribute. The value is lost that way,
    // and reading falls back to JavaScript.
    TScriptSpecification odd;
    odd.language = MakeKind("xxxx");
    std::string text;
    auto back = modeltest::RoundTripXml(odd, nullptr, &text);
    EXPECT_EQ(text.find("Type="), std::string::npos);
    EXPECT_EQ(static_cast<TScriptSpecification&>(*back).language, kScriptJavaScript);
}

TEST(ScriptAction, DefaultScopeIsEmptiedByWriting) {
    TScriptSpecification script;
    const CText scope("DEFAULT");
    script.SetScope(&scope);
    CText summary;
    script.GetSummary(summary);
    EXPECT_EQ(Str(summary), "DEFAULT");
    std::string text;
    // The round trip is run for its side effect: writing a scope of "DEFAULT" empties it in the
    // script object itself, not just in the file. The summary shows the change, from the stored
    // "DEFAULT" to the "Default" used for an empty scope.
    modeltest::RoundTripXml(script, nullptr, &text);
    EXPECT_NE(text.find("<Scope />"), std::string::npos) << text;
    CText now("x");
    script.GetScope(now);
    EXPECT_TRUE(now.IsEmpty());
    script.GetSummary(summary);
    EXPECT_EQ(Str(summary), "Default");
    // Null must be accepted by both setters; getting to the end of the test is the whole check.
    script.SetScope(nullptr);
    script.SetScript(nullptr);
}

TEST(ScriptAction, ChunksOfANewActionAndOlderTexts) {
    TScriptSpecification script;
    modeltest::MemoryChunkFile file;
    TActionRecordHeader header;
    ASSERT_EQ(modeltest::WriteRecordFile(script, file, &header), 0);
    std::vector<std::string> tags;
    // The section map begins with 4 bytes, followed by entries of 12 bytes that start with their
    // tag. The tag of entry 2 is therefore at mapOffset + 28.
    for (uint32_t i = 0; i < header.sectionCount; ++i)
        tags.push_back(KindToString(file.WordAt(header.mapOffset + 4 + 12 * i)));
    // The empty script and scope of a new action leave no chunk of their own, while the language
    // and block flag are written even at their defaults.
    EXPECT_EQ(tags, (std::vector<std::string>{"flav", "blok", "push", "expd"}));

    modeltest::MemoryChunkFile texts;
    // Three chunks lie back to back: the script in bytes 0 to 3, the scope in 4 to 9 and a
    // big-endian 7 in 10 to 13. The offsets and lengths passed to ReadChunk below must match this
    // layout.
    texts.bytes = {'a', '\r', 'b', 0, 'L', 'o', 'c', 'a', 'l', 0, 0, 0, 0, 7};
    TScriptSpecification read;
    EXPECT_EQ(read.ReadChunk(&texts, MakeKind("scrp"), 0, 4), 0);
    EXPECT_EQ(read.ReadChunk(&texts, MakeKind("scop"), 4, 6), 0);
    EXPECT_EQ(read.ReadChunk(&texts, MakeKind("blok"), 10, 4), 0);
    CText value;
    read.GetScript(value);
    // The lone CR gains an LF on reading, and the stored "Local" becomes Request just as in XML.
    // Any block value other than zero is not kept as it is: 7 turns into 1.
    EXPECT_EQ(Str(value), "a\r\nb");
    read.GetScope(value);
    EXPECT_EQ(Str(value), "Request");
    EXPECT_EQ(read.block, 1u);
    // Offset 100 lies beyond the 14 bytes, so the read fails, and the script read before must stay
    // in place.
    EXPECT_NE(read.ReadChunk(&texts, MakeKind("scrp"), 100, 4), 0);
    read.GetScript(value);
    EXPECT_EQ(Str(value), "a\r\nb");
    EXPECT_EQ(read.ReadChunk(nullptr, MakeKind("scrp"), 0, 4), kActionNoFile);

    // A script that already has CR LF line ends keeps them.
    modeltest::MemoryChunkFile mixed;
    // Mixed line ends in one text: the CR LF after c stays a single pair, and the lone CR after d
    // is completed.
    mixed.bytes = {'c', '\r', '\n', 'd', '\r', 0};
    EXPECT_EQ(read.ReadChunk(&mixed, MakeKind("scrp"), 0, 6), 0);
    read.GetScript(value);
    EXPECT_EQ(Str(value), "c\r\nd\r\n");
}

TEST(ScriptAction, PropertyWalkVisitsTheScriptOnly) {
    TScriptSpecification script;
    std::vector<int32_t> ids;
    int32_t id = 0, index = 0;
    script.FirstPropertyId(id, index);
    // The walk passes the five base properties before the script's own id 130. The limit of 20
    // ends the loop if the walk should ever fail to stop.
    do {
        ids.push_back(id);
    } while (script.NextPropertyId(id, index) == 0 && ids.size() < 20);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4, 5, 130}));
    // The answer is -2 although the text is stored, so the value is read back to prove it.
    EXPECT_EQ(script.SetPropertyText(T("x = 1"), 130, 0), -2);
    CText text;
    EXPECT_EQ(script.GetPropertyText(text, 130, 0), 0);
    EXPECT_EQ(Str(text), "x = 1");
    EXPECT_FALSE(script.IsValidPropertyId(131, 0));
}

// A script host that records its calls and answers what it is told.
class RecordingHost : public IResultScriptHost {
public:
    std::vector<std::string> calls;
    int32_t answer = 0;

    // Each call adds a different power of ten to the word, 1, 10 or 100, so the final sum tells
    // which of them ran.
    void Prepare(uintptr_t* word) override {
        calls.push_back("prepare");
        *word += 1;
    }
    void PrepareScope(uintptr_t* word) override {
        calls.push_back("scope");
        *word += 10;
    }
    int32_t Evaluate(uintptr_t* word, int32_t flag1, int32_t flag2, const char* script,
                     uint32_t length) override {
        // The two flags are written without a gap, so "11" means that both were 1. The script is
        // taken by its length and need not end in a zero.
        calls.push_back("evaluate " + std::to_string(flag1) + std::to_string(flag2) + " " +
                        std::string(script, length));
        *word += 100;
        return answer;
    }
};

TEST(ScriptRun, GeneratesChecksTheSwitchAndEvaluates) {
    modeltest::TestRequest request;
    request.tags["<@VAR x>"] = "7";
    TScriptSpecification script;
    const CText body("a = <@VAR x>;");
    script.SetScript(&body);

    // JavaScript runs when the switch is missing or on, and is refused with a reported error when
    // it is off. VBScript is refused even with the switch on, and that refusal adds no error.
    struct {
        uint32_t language;
        const char* switchValue;
        uint16_t result;
        bool reported;
    } cases[] = {
        {kScriptJavaScript, nullptr, 0, false},
        {kScriptJavaScript, "On", 0, false},
        {kScriptJavaScript, "OFF", TScriptRun::kScriptNotAvailable, true},
        {kScriptVBScript, "on", TScriptRun::kScriptNotAvailable, false},
    };
    for (const auto& c : cases) {
        // One request serves all rows, so errors and switches are cleared to keep a row from
        // seeing those of the one before.
        request.errors.clear();
        request.switches.clear();
        if (c.switchValue != nullptr)
            request.switches["javaScriptSwitch"] = c.switchValue;
        script.language = c.language;
        TScriptRun run(&request, &script);
        // Generate replaces the tags with the request's values, turning "a = <@VAR x>;" into "a =
        // 7;". It comes before Execute, and the text is there even when the script is then
        // refused.
        run.Generate();
        CText text;
        run.GetText(text);
        EXPECT_EQ(Str(text), "a = 7;");
        EXPECT_EQ(run.Execute(), c.result);
        EXPECT_EQ(request.errors.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_EQ(request.errors[0].first, -401);
            EXPECT_EQ(request.errors[0].second, "Javascript is not available");
        }
    }

    script.language = kScriptJavaScript;
    TScriptRun run(&request, &script);
    run.Generate();
    RecordingHost host;
    // The word starts at 1000 and gains 1, 10 and 100 from the three host calls.
    EXPECT_EQ(run.FetchInto(1000, &host), 1111u);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"prepare", "scope", "evaluate 11 a = 7;"}));
    host.answer = IResultScriptHost::kScriptError;
    request.errors.clear();
    // On a script error the result is 0, not the word changed so far, and the request receives
    // exactly one error with the position.
    EXPECT_EQ(run.FetchInto(1000, &host), 0u);
    ASSERT_EQ(request.errors.size(), 1u);
    EXPECT_EQ(request.errors[0], std::make_pair(-603, std::string("row = 1 col = 1")));

    TScriptSpecification empty;
    TScriptRun nothing(&request, &empty);
    nothing.Generate();
    RecordingHost quiet;
    // An empty script still prepares the host and its scope, giving 5 + 1 + 10 = 16, but skips the
    // evaluation.
    EXPECT_EQ(nothing.FetchInto(5, &quiet), 16u);
    EXPECT_EQ(quiet.calls.size(), 2u);  // nothing to evaluate
    // A run without request and script must still execute and answer 0.
    TScriptRun unbound(nullptr, nullptr);
    EXPECT_EQ(unbound.Execute(), 0);
}

}  // namespace
}  // namespace script_action_test
