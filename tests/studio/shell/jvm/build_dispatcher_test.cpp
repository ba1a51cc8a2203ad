/*
 * Drives the syntax-check and compile dispatchers against a Java compiler reached over JNI, and
 * checks step order, outputs, failure reports and the texts passed both ways. Helpers build a
 * config, run a dispatcher until RunNextStep answers false, and split a step's text into messages.
 * The first groups use a scripted compiler that echoes its arguments and records its calls; the
 * source directory doubles as the script that makes it fail. The binding tests take a compiler
 * class that is incomplete or absent, and the fixture at the end compiles real files in temporary
 * folders. A test picks its compiler before it creates a dispatcher.
 */
#include "studio/shell/core/build_dispatcher.h"

#include <gtest/gtest.h>
#include <jni.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/paths.h"
#include "engine/java_vm_host.h"
#include "studio/shell/jvm/compiler_choice.h"
#include "support/corvane_home.h"

namespace {

using corvane::test::Compiler;
using corvane::test::MakeTempDir;
using corvane::test::ReadFile;
using corvane::test::WriteFile;

namespace fs = std::filesystem;

// The count is passed on, so the copy does not depend on a terminator and keeps bytes above 0x7F
// as they are. An empty text is answered without asking for its characters.
std::string Str(const CText& text) {
    return text.IsEmpty() ? std::string() : std::string(text.GetString(), text.GetCharCount());
}

// The calls that a recording compiler has seen, read from its class.
std::string RecordedCalls() {
    // The angle-bracketed answers below tell the ways of having no recording apart from an empty
    // recording, which means that the class is there but nothing was called on it.
    JNIEnv* env = GetThreadJNIEnv();
    if (env == nullptr) {
        return "<no machine>";
    }
    jclass kind = env->FindClass("cvcompiler/compiler/Dispatcher2");
    if (kind == nullptr) {
        // A failed lookup leaves a Java exception pending, and most JNI calls are not allowed
        // until it is cleared. Without this a later check of ExceptionCheck would also blame the
        // dispatcher for it.
        env->ExceptionClear();
        return "<no class>";
    }
    jmethodID calls = env->GetStaticMethodID(kind, "Calls", "()Ljava/lang/String;");
    if (calls == nullptr) {
        env->ExceptionClear();
        return "<no recorder>";
    }
    auto text = static_cast<jstring>(env->CallStaticObjectMethod(kind, calls));
    const char* utf = env->GetStringUTFChars(text, nullptr);
    // Copies the characters before they are handed back, since the pointer is invalid after the
    // release.
    std::string result(utf);
    env->ReleaseStringUTFChars(text, utf);
    return result;
}

// Runs the dispatcher to its end; each step's output, the extra empty run included.
std::vector<std::string> RunAll(TBuildDispatcher& dispatcher) {
    std::vector<std::string> outputs;
    // The run that finishes also answers true, with an empty output, so a syntax check yields 3
    // entries (Search, Parse, empty) and a compile yields 6. The answer after that is false and
    // ends the loop.
    while (dispatcher.RunNextStep()) {
        outputs.push_back(Str(dispatcher.GetOutput()));
        // Stops a dispatcher that would never finish. The longest sequence expected here has 6
        // entries, so the 11 collected by then fail the callers' size checks instead of hanging
        // the test.
        if (outputs.size() > 10) {
            break;
        }
    }
    return outputs;
}

// The two flags are left as TBuildConfig sets them, and a test that needs them sets them on the
// result. The argument order, source, destination, tags, is also the order in which the scripted
// compiler echoes them.
TBuildConfig Config(const std::string& source, const std::string& destination = "",
                    const std::string& customTags = "") {
    TBuildConfig config;
    config.m_sourceDirectory = source.c_str();
    config.m_destinationDirectory = destination.c_str();
    config.m_customTagsDirectory = customTags.c_str();
    return config;
}

// A warning or an error and the four rows that locate it.
struct Located {
    // Keeps its "ERROR: " or "WARNING: " prefix, which is how a test tells the two apart. The
    // other fields hold what follows their row's label.
    std::string message;
    std::string file;
    std::string action;
    std::string output;
    // Kept as text and compared as text, as the row gives it.
    std::string line;
};

// Splits at line feeds and drops them. "a\n\nb\n" gives "a", "" and "b"; an empty text gives no
// lines and passes the check. A tail without a line feed is not returned but fails the check,
// because start then stops short of the size.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "every line ends with a line feed";
    return lines;
}

// Walks the rows and gathers a message wherever one starts with an error or warning label; INFO
// rows and the location rows themselves are passed over. A message with incomplete location rows
// fails the test and is left out of the result.
std::vector<Located> Messages(const std::string& text) {
    std::vector<Located> found;
    std::vector<std::string> lines = Lines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // rfind with position 0 can match at the start only, so it serves as a prefix test; the
        // same idiom is used throughout.
        if (line.rfind("ERROR: ", 0) != 0 && line.rfind("WARNING: ", 0) != 0) {
            continue;
        }
        // The size test comes first because it guards the indexing after it: a message on row i
        // needs rows i+1 to i+4. With 5 lines, a message on row 0 just fits, and one on row 1 does
        // not.
        if (i + 4 >= lines.size() || lines[i + 1].rfind("FILE: ", 0) != 0 ||
            lines[i + 2].rfind("ACTION: ", 0) != 0 || lines[i + 3].rfind("OUTPUT: ", 0) != 0 ||
            lines[i + 4].rfind("LINE1: ", 0) != 0) {
            ADD_FAILURE() << "message without its four location rows: " << line;
            continue;
        }
        // The offsets are the lengths of the labels with their blank: 6 for "FILE: ", 8 for
        // "ACTION: " and "OUTPUT: ", 7 for "LINE1: ". A row with nothing after its label gives an
        // empty string.
        found.push_back({line, lines[i + 1].substr(6), lines[i + 2].substr(8),
                         lines[i + 3].substr(8), lines[i + 4].substr(7)});
    }
    return found;
}

std::string ReadExample(const char* name) {
    return ReadFile(std::string(CORVANE_EXAMPLES_DIR) + "/" + name);
}

// ---- The dispatcher's calls, seen by a recording compiler ----

TEST(BuildDispatcherCallsTest, SyntaxCheckCallsSearchAndParseOnly) {
    REQUIRE_COMPILER(Compiler::kScripted);
    // Three different folder names, so that arguments passed in the wrong order would show in the
    // echoed row.
    TBuildDispatcherSyntax dispatcher(Config("/src", "/dest", "/tags"), MakeTempDir("program"));
    ASSERT_TRUE(dispatcher.IsReady()) << Str(dispatcher.GetBindFailure());
    std::vector<std::string> outputs = RunAll(dispatcher);
    ASSERT_EQ(outputs.size(), 3u);
    EXPECT_EQ(outputs[0].rfind("INFO: Search /src|/dest|/tags|", 0), 0u) << outputs[0];
    EXPECT_EQ(outputs[1].rfind("INFO: Parse ", 0), 0u) << outputs[1];
    EXPECT_EQ(outputs[2], "") << "the run that finishes calls nothing";
    EXPECT_FALSE(dispatcher.RunNextStep());
    EXPECT_FALSE(dispatcher.RunNextStep()) << "finished stays finished until Reset";
    // The whole recording is compared, so an extra call fails as surely as a missing one. IsValid
    // comes before each step, and the run that finishes adds neither.
    EXPECT_EQ(RecordedCalls(), "<init> IsValid Search IsValid Parse ");
    EXPECT_FALSE(dispatcher.StepFailed());

    dispatcher.Reset();
    EXPECT_EQ(dispatcher.GetState(), kBuildStepNone);
    EXPECT_EQ(RunAll(dispatcher).size(), 3u) << "Reset starts the sequence again";
}

TEST(BuildDispatcherCallsTest, CompileRunsFiveStepsAndNeverClean) {
    REQUIRE_COMPILER(Compiler::kScripted);
    TBuildConfig config = Config("/src", "/dest", "/tags");
    // The two flags get different values, true here and false for the other, so that swapping them
    // on the way to Java would show as "|false|true".
    config.m_bCompileAll = true;
    TBuildDispatcherCompile dispatcher(config, MakeTempDir("program"));
    ASSERT_TRUE(dispatcher.IsReady());
    std::vector<std::string> outputs = RunAll(dispatcher);
    ASSERT_EQ(outputs.size(), 6u);
    const char* steps[] = {"Search", "Parse", "Translate", "Compile", "Log"};
    // Leaves out outputs[5], the empty output of the run that finishes.
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(outputs[i].rfind(std::string("INFO: ") + steps[i] + " ", 0), 0u) << outputs[i];
        EXPECT_NE(outputs[i].find("|true|false\n"), std::string::npos)
            << "compile-all, then retain-intermediate-files: " << outputs[i];
    }
    EXPECT_EQ(outputs[5], "");
    EXPECT_FALSE(dispatcher.RunNextStep());
    EXPECT_EQ(RecordedCalls(),
              "<init> IsValid Search IsValid Parse IsValid Translate IsValid Compile IsValid Log ");
}

TEST(BuildDispatcherCallsTest, NextStepTables) {
    REQUIRE_COMPILER(Compiler::kScripted);
    std::string program = MakeTempDir("program");
    TBuildDispatcherSyntax syntax(Config("/src"), program);
    TBuildDispatcherCompile compile(Config("/src"), program);
    // The index is the current state and the value the state that follows. A syntax check goes 0,
    // 1, 2 and then 7, the finished state; a compile goes on through 5. No entry yields 6, so
    // neither sequence enters that state.
    const int32_t syntaxNext[] = {1, 2, 7, 7, 7, 7, 7, 7};
    const int32_t compileNext[] = {1, 2, 3, 4, 5, 7, 7, 7};
    for (int32_t state = 0; state <= 7; ++state) {
        EXPECT_EQ(syntax.NextStep(state), syntaxNext[state]) << state;
        EXPECT_EQ(compile.NextStep(state), compileNext[state]) << state;
    }
    // A state below the table ends the run, just as the unused ones do.
    EXPECT_EQ(compile.NextStep(-3), 7);
    // Stop is called before a step has run, so the false below comes from it and not from a
    // sequence that reached its end.
    syntax.Stop();
    EXPECT_FALSE(syntax.RunNextStep());
}

TEST(BuildDispatcherCallsTest, CloneIsFreshAndBoundAgain) {
    REQUIRE_COMPILER(Compiler::kScripted);
    TBuildDispatcherCompile dispatcher(Config("/src", "/dest"), MakeTempDir("program"));
    // Two steps leave the original with a state and an output that a plain copy would carry over.
    // The clone must start without them, yet keep the config and the program folder.
    ASSERT_TRUE(dispatcher.RunNextStep());
    ASSERT_TRUE(dispatcher.RunNextStep());
    ASSERT_FALSE(dispatcher.GetOutput().IsEmpty());

    // The caller owns the clone, so the smart pointer takes it at once. The cast below checks that
    // the clone has the derived type, on which the step sequence depends.
    std::unique_ptr<TBuildDispatcher> clone(dispatcher.Clone());
    ASSERT_NE(dynamic_cast<TBuildDispatcherCompile*>(clone.get()), nullptr);
    EXPECT_TRUE(clone->IsReady());
    EXPECT_EQ(clone->GetState(), kBuildStepNone);
    EXPECT_TRUE(clone->GetOutput().IsEmpty());
    EXPECT_EQ(Str(clone->GetConfig().m_destinationDirectory), "/dest");
    EXPECT_EQ(clone->GetProgramFolder(), dispatcher.GetProgramFolder());
    // The recording belongs to the class and covers both compiler objects, so the clone's
    // constructor shows up after the original's calls.
    EXPECT_EQ(RecordedCalls(), "<init> IsValid Search IsValid Parse <init> ")
        << "the clone makes a compiler object of its own";
    ASSERT_TRUE(clone->RunNextStep());
    EXPECT_EQ(Str(clone->GetOutput()).rfind("INFO: Search ", 0), 0u) << "it starts at Search";
}

TEST(BuildDispatcherCallsTest, DescribeNamesTheFolders) {
    REQUIRE_COMPILER(Compiler::kScripted);
    std::string program = MakeTempDir("program");
    TBuildDispatcherSyntax syntax(Config("/s", "/d", "/t"), program);
    TBuildDispatcherCompile compile(Config("/s", "/d", "/t"), program);
    // Text that is already there shows that Describe appends instead of replacing. The syntax
    // check leaves out the destination although the config has one.
    CText text("head\n");
    syntax.Describe(text);
    EXPECT_EQ(Str(text), "head\nSource Directory: /s\nCustom Tags Directory: /t\n \n");
    text = "";
    compile.Describe(text);
    EXPECT_EQ(Str(text),
              "Source Directory: /s\nDestination Directory: /d\nCustom Tags Directory: /t\n \n");
}

TEST(BuildDispatcherCallsTest, ProductNameAndVersion) {
    REQUIRE_COMPILER(Compiler::kScripted);
    std::string program = MakeTempDir("program");
    TBuildDispatcherSyntax known(Config("/src"), program);
    EXPECT_EQ(Str(known.GetProductName()), kCompilerProductName);
    EXPECT_EQ(Str(known.GetProductVersion()), "9.1");
    EXPECT_TRUE(known.IsProduct("CORVANE compiler FOR java")) << "ASCII case is ignored";
    EXPECT_FALSE(known.IsProduct("Corvane Compiler"));

    // The word in the source directory makes the scripted compiler answer with an empty name and a
    // null version. Both must turn into the fallback texts.
    TBuildDispatcherSyntax unnamed(Config("/src noname"), program);
    EXPECT_EQ(Str(unnamed.GetProductName()), kUnknownProduct) << "an empty name";
    EXPECT_EQ(Str(unnamed.GetProductVersion()), kUnknownVersion) << "a null version";
    // An unknown product must not match even the empty name that the compiler gave.
    EXPECT_FALSE(unnamed.IsProduct(""));
    EXPECT_FALSE(unnamed.IsProduct(kCompilerProductName));
}

// A step that cannot be had leaves the output empty, says which step, and the run goes on.
TEST(BuildDispatcherCallsTest, FailedStepsAreReportedAndTheRunGoesOn) {
    REQUIRE_COMPILER(Compiler::kScripted);
    struct Case {
        const char* script;
        const char* failedStep;  // the second step, Parse, fails in each case
        const char* because;
        const char* calls;
    };
    // A step can fail in two ways. If the call itself throws or answers null, the report says
    // "failed" and Parse is in the recording; if IsValid throws or answers false, it says "did not
    // run" and Parse was not called.
    const Case cases[] = {
        {"throw:Parse", "Parse failed: ", "Parse broke", "IsValid Parse "},
        {"null:Parse", "Parse failed: ", "answered nothing", "IsValid Parse "},
        {"throw:IsValid", "Parse did not run: ", "IsValid broke", "IsValid "},
        {"invalid", "Parse did not run: ", "not valid", "IsValid "},
    };
    std::string program = MakeTempDir("program");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        TBuildDispatcherSyntax dispatcher(Config(c.script), program);
        ASSERT_TRUE(dispatcher.IsReady());
        ASSERT_TRUE(dispatcher.RunNextStep());
        // Taken after Search, so the comparison below sees the calls of the second run alone,
        // whatever was recorded earlier.
        std::string before = RecordedCalls();
        // A failed step still answers true, or the loop of a caller would stop there. StepFailed
        // tells its empty output from that of the run that finishes.
        ASSERT_TRUE(dispatcher.RunNextStep());
        EXPECT_TRUE(dispatcher.GetOutput().IsEmpty());
        EXPECT_TRUE(dispatcher.StepFailed());
        std::string failure = Str(dispatcher.GetFailure());
        EXPECT_EQ(failure.rfind(c.failedStep, 0), 0u) << failure;
        EXPECT_NE(failure.find(c.because), std::string::npos) << failure;
        EXPECT_EQ(RecordedCalls().substr(before.size()), c.calls);
        // The exception was cleared: the machine takes the next call.
        JNIEnv* env = GetThreadJNIEnv();
        EXPECT_FALSE(env->ExceptionCheck());
        ASSERT_TRUE(dispatcher.RunNextStep());
        EXPECT_FALSE(dispatcher.StepFailed()) << "the finishing run calls nothing";
        EXPECT_FALSE(dispatcher.RunNextStep());
        // One failed step does not spoil the binding: the compiler object can still be asked for
        // its name.
        EXPECT_EQ(Str(dispatcher.GetProductName()), kCompilerProductName);
    }
}

TEST(BuildDispatcherCallsTest, ConstructorThatThrowsLeavesTheDispatcherNotReady) {
    REQUIRE_COMPILER(Compiler::kScripted);
    TBuildDispatcherCompile dispatcher(Config("throw:<init>"), MakeTempDir("program"));
    EXPECT_FALSE(dispatcher.IsReady());
    EXPECT_NE(Str(dispatcher.GetBindFailure()).find("cannot start"), std::string::npos);
    EXPECT_FALSE(GetThreadJNIEnv()->ExceptionCheck());
    // The step sequence does not depend on the binding, so a dispatcher without a compiler still
    // goes through its 6 runs.
    EXPECT_EQ(RunAll(dispatcher).size(), 6u);
    // The constructor records itself before it throws, which is why one entry is expected and not
    // an empty recording.
    EXPECT_EQ(RecordedCalls(), "<init> ") << "nothing is called on a compiler never made";
    EXPECT_EQ(Str(dispatcher.GetProductName()), kUnknownProduct);
}

// ---- Texts in both directions ----

TEST(BuildDispatcherTextTest, Windows1252TextsCrossAsCharacters) {
    REQUIRE_COMPILER(Compiler::kScripted);
    // "é", the euro sign (0x80 in the code page, U+20AC in Java) and a plain ASCII tail.
    const std::string source = "/src/caf\xE9 \x80 x";
    TBuildDispatcherSyntax dispatcher(Config(source, "", "/tags\xE9"), MakeTempDir("program"));
    ASSERT_TRUE(dispatcher.RunNextStep());
    std::string output = Str(dispatcher.GetOutput());
    // Going out, the bytes must become the right Java characters, and coming back the same bytes
    // again. Read as Latin-1, 0x80 would be a control character and not the euro sign. The two
    // bars in a row enclose the empty destination.
    EXPECT_EQ(output.rfind("INFO: Search " + source + "||/tags\xE9|", 0), 0u) << output;
}

TEST(BuildDispatcherTextTest, BeanPathsFollowTheRuntimeArchive) {
    REQUIRE_COMPILER(Compiler::kScripted);
    struct Case {
        const char* what;
        const char* file;  // null: no file
        const char* expectedTail;
    };
    // Empty lines add no entry, a carriage return before the line feed is dropped, blanks inside a
    // line stay, and a last line without an end still counts. So "x.jar\r\n\r\ny dir\r\nz" adds
    // three entries, each after a colon.
    const Case cases[] = {
        {"no file", nullptr, ""},
        {"an empty file", "", ""},
        {"two lines and an empty one", "/opt/beans/a.jar\n\n/opt/beans/b.jar\n",
         ":/opt/beans/a.jar:/opt/beans/b.jar"},
        {"lines of a Windows text file, the last without an end", "x.jar\r\n\r\ny dir\r\nz",
         ":x.jar:y dir:z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string program = MakeTempDir("program");
        if (c.file != nullptr) {
            fs::create_directories(program + "/Configuration");
            ASSERT_TRUE(WriteFile(program + "/Configuration/beanpaths.ini", c.file));
        }
        const std::string expected = program + "/Library/cvruntime.jar" + c.expectedTail;
        // The path is checked three times: as built by the function, as kept by the dispatcher,
        // and as received by the compiler, where it stands between the tags folder and the two
        // flags.
        EXPECT_EQ(Str(BuildCompilerClassPath(program)), expected);
        TBuildDispatcherSyntax dispatcher(Config("/src"), program);
        EXPECT_EQ(Str(dispatcher.GetClassPath()), expected);
        ASSERT_TRUE(dispatcher.RunNextStep());
        EXPECT_NE(Str(dispatcher.GetOutput()).find("|" + expected + "|false|false\n"),
                  std::string::npos)
            << Str(dispatcher.GetOutput());
    }
}

// ---- Lookups that fail ----

TEST(BuildDispatcherBindingTest, MissingMethodMeansNotReadyAndNoCalls) {
    REQUIRE_COMPILER(Compiler::kIncomplete);
    TBuildDispatcherCompile dispatcher(Config("/src", "/dest"), MakeTempDir("program"));
    EXPECT_FALSE(dispatcher.IsReady());
    EXPECT_FALSE(dispatcher.GetBindFailure().IsEmpty());
    EXPECT_FALSE(GetThreadJNIEnv()->ExceptionCheck()) << "the failed lookup is cleared";
    std::vector<std::string> outputs = RunAll(dispatcher);
    ASSERT_EQ(outputs.size(), 6u);
    for (const std::string& output : outputs) {
        EXPECT_EQ(output, "");
    }
    EXPECT_EQ(Str(dispatcher.GetProductName()), kUnknownProduct);
    EXPECT_EQ(Str(dispatcher.GetProductVersion()), kUnknownVersion);
    // An empty recording, unlike "<no class>", shows that the class was found and that the binding
    // stopped at one of its methods.
    EXPECT_EQ(RecordedCalls(), "") << "no compiler object is made, nothing of it called";
}

TEST(BuildDispatcherBindingTest, MissingClassMeansNotReady) {
    REQUIRE_COMPILER(Compiler::kNone);
    TBuildDispatcherSyntax dispatcher(Config("/src"), MakeTempDir("program"));
    // Without a Java machine the class lookup cannot be what fails, so the checks below would
    // prove nothing. The skip leaves the test here.
    if (GetJavaVM() == nullptr) {
        GTEST_SKIP() << "no Java runtime here";
    }
    EXPECT_FALSE(dispatcher.IsReady());
    EXPECT_NE(Str(dispatcher.GetBindFailure()).find(kCompilerClassName), std::string::npos);
    EXPECT_FALSE(GetThreadJNIEnv()->ExceptionCheck());
    ASSERT_TRUE(dispatcher.RunNextStep());
    EXPECT_TRUE(dispatcher.StepFailed()) << "the pane can say that Search did not run";
    EXPECT_EQ(Str(dispatcher.GetFailure()).rfind("Search did not run", 0), 0u);
    EXPECT_FALSE(dispatcher.IsProduct(kCompilerProductName));
}

// ---- The shipped stand-in compiler ----

class ShippedCompilerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A process holds one Java machine, and its class path is fixed when it starts, so the
        // compiler cannot be changed afterwards. A skip in SetUp also keeps the test body from
        // running.
        if (!UseCompiler(Compiler::kShipped)) {
            GTEST_SKIP() << "this process's machine has another compiler archive";
        }
        source_ = MakeTempDir("sources");
        // The last folder is named but not created, so its absence after a syntax check, or its
        // presence after a compile, is the compiler's doing.
        destination_ = MakeTempDir("built") + "/out";
        program_ = MakeTempDir("program");
    }

    void AddSource(const std::string& name, const std::string& text) {
        // The name may hold folders, as in "classes/two_classes.zcf", which must exist before the
        // file is written.
        fs::create_directories(fs::path(source_ + "/" + name).parent_path());
        ASSERT_TRUE(WriteFile(source_ + "/" + name, text));
    }

    std::vector<std::string> Syntax() {
        TBuildDispatcherSyntax dispatcher(Config(source_), program_);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
        // compile in a function that returns one.
        EXPECT_TRUE(dispatcher.IsReady()) << Str(dispatcher.GetBindFailure());
        EXPECT_TRUE(dispatcher.IsProduct(kCompilerProductName));
        return RunAll(dispatcher);
    }

    // Each call makes a new dispatcher but uses the same folders, so a second call meets the files
    // that the first one wrote.
    std::vector<std::string> Compile(bool compileAll, bool retain) {
        TBuildConfig config = Config(source_, destination_, "/tags");
        config.m_bCompileAll = compileAll;
        config.m_bRetainIntermediateFiles = retain;
        TBuildDispatcherCompile dispatcher(config, program_);
        EXPECT_TRUE(dispatcher.IsReady()) << Str(dispatcher.GetBindFailure());
        std::vector<std::string> outputs = RunAll(dispatcher);
        EXPECT_FALSE(dispatcher.StepFailed());
        return outputs;
    }

    std::string source_;
    std::string destination_;
    std::string program_;
};

// A branch back into the catalogue, so that every_action.zaf's own branch has a target.
const char kCatalogue[] =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n"
    "<ZAF Version=\"0x02000002\" Title=\"Catalogue\">\n"
    "\t<Actions>\n"
    "\t\t<BranchAction ID=\"Again\" Sig=\"bran\">\n"
    "\t\t\t<ActionName>Start</ActionName>\n"
    "\t\t\t<DocumentName />\n"
    "\t\t</BranchAction>\n"
    "\t\t<ReturnAction ID=\"Start\" Sig=\"stop\" />\n"
    "\t</Actions>\n"
    "\t<Outputs>\n"
    "\t\t<Output ID=\"Start.Results\" Type=\"HTML\"><![CDATA[<p><@VAR "
    "NAME=<@ARG>></p>]]></Output>\n"
    "\t</Outputs>\n"
    "</ZAF>\n";

TEST_F(ShippedCompilerTest, EveryActionExampleGivesItsWarningsAndTheUnresolvedBranch) {
    AddSource("every_action.zaf", ReadExample("every_action.zaf"));
    AddSource("classes/two_classes.zcf", ReadExample("two_classes.zcf"));
    AddSource("notes.txt", "not an application file");
    std::vector<std::string> outputs = Syntax();
    ASSERT_EQ(outputs.size(), 3u);
    EXPECT_NE(outputs[0].find("INFO: Found " + source_ + "/classes/two_classes.zcf\n"),
              std::string::npos)
        << outputs[0];
    EXPECT_NE(outputs[0].find("INFO: 2 application file(s) found\n"), std::string::npos);

    std::vector<Located> messages = Messages(outputs[1]);
    const std::string file = source_ + "/every_action.zaf";
    std::vector<std::string> warned;
    int errors = 0;
    // Warnings are gathered in the order they are reported, and the comparison below depends on
    // that order as well as on the line numbers.
    for (const Located& m : messages) {
        EXPECT_EQ(m.file, file) << "two_classes.zcf is clean";
        if (m.message.rfind("ERROR: ", 0) == 0) {
            ++errors;
            // The catalogue is left out on purpose here. The compile test adds it, and then
            // expects no error from the same example.
            EXPECT_EQ(m.message, "ERROR: Branch target \"catalogue.zaf\" does not resolve");
            EXPECT_EQ(m.action, "BranchAction: GoBack");
            EXPECT_EQ(m.output, "");
            EXPECT_EQ(m.line, "330");
        } else {
            EXPECT_EQ(m.message, "WARNING: Database action without a data source");
            warned.push_back(m.action + " @" + m.line);
        }
    }
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(warned,
              (std::vector<std::string>{
                  "BeginTransactionAction: OpenTransaction @66", "SearchAction: FindProducts @73",
                  "InsertAction: AddProduct @104", "UpdateAction: FixCategory @119",
                  "DeleteAction: RemoveOld @128", "DirectDBMSAction: CountRows @143",
                  "SearchBuilderAction: BrowseProducts @288",
                  "NewRecordBuilderAction: NewProduct @320"}));
    EXPECT_FALSE(fs::exists(destination_)) << "a syntax check writes nothing";
}

TEST_F(ShippedCompilerTest, BrokenFilesGiveErrorsAndOpenMetaTagsWarnings) {
    struct Case {
        const char* what;
        const char* text;
        const char* message;
        const char* action;
        const char* output;
        const char* line;
    };
    const Case cases[] = {
        {"an element left open",
         "<?xml version=\"1.0\"?>\n<ZAF>\n<Actions>\n<ReturnAction ID=\"A\" Sig=\"stop\">\n"
         "</Actions>\n</ZAF>\n",
         "ERROR: Malformed XML: ", "", "", "5"},
        {"a branch to an action the file lacks",
         "<?xml version=\"1.0\"?>\n<ZAF>\n<Actions>\n<ReturnAction ID=\"A\" Sig=\"stop\" />\n"
         "<BranchAction ID=\"Jump\" Sig=\"bran\">\n<ActionName>Nowhere</ActionName>\n"
         "<DocumentName></DocumentName>\n</BranchAction>\n</Actions>\n</ZAF>\n",
         "ERROR: Branch target \"Nowhere\" does not resolve", "BranchAction: Jump", "", "5"},
        {"a meta tag left open on the second line of an error page",
         "<?xml version=\"1.0\"?>\n<ZAF>\n<Actions>\n<ReturnAction ID=\"A\" Sig=\"stop\" />\n"
         "</Actions>\n<Outputs>\n<Output ID=\"A.Error\" Type=\"HTML\"><![CDATA[<p>Sorry\n"
         "<@ERROR</p>]]></Output>\n</Outputs>\n</ZAF>\n",
         "WARNING: Meta tag left open in an HTML output", "ReturnAction: A", "Error HTML", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so that the file of the case before is not found again and
        // the one expected message is this case's own.
        source_ = MakeTempDir("sources");
        AddSource("broken.zaf", c.text);
        std::vector<std::string> outputs = Syntax();
        ASSERT_EQ(outputs.size(), 3u);
        std::vector<Located> messages = Messages(outputs[1]);
        ASSERT_EQ(messages.size(), 1u) << outputs[1];
        // Compared as a prefix, because the text after "Malformed XML: " is not fixed by the
        // table.
        EXPECT_EQ(messages[0].message.rfind(c.message, 0), 0u) << messages[0].message;
        EXPECT_EQ(messages[0].file, source_ + "/broken.zaf");
        EXPECT_EQ(messages[0].action, c.action);
        EXPECT_EQ(messages[0].output, c.output);
        EXPECT_EQ(messages[0].line, c.line);
    }
}

TEST_F(ShippedCompilerTest, CompileWritesListingsAndALogAndHonoursItsFlags) {
    AddSource("every_action.zaf", ReadExample("every_action.zaf"));
    AddSource("catalogue.zaf", kCatalogue);
    std::vector<std::string> outputs = Compile(false, false);
    ASSERT_EQ(outputs.size(), 6u);
    for (const std::string& output : outputs) {
        EXPECT_EQ(output.find("ERROR: "), std::string::npos) << output;
    }
    // The outputs follow the order of the steps: 0 Search, 1 Parse, 2 Translate, 3 Compile, 4 Log,
    // and 5 the empty one.
    EXPECT_NE(outputs[2].find("INFO: Translated every_action.zaf\n"), std::string::npos);
    EXPECT_NE(outputs[3].find("INFO: Custom tags: /tags\n"), std::string::npos);
    EXPECT_NE(outputs[3].find("INFO: 2 file(s) compiled\n"), std::string::npos) << outputs[3];
    const std::string listing = ReadFile(destination_ + "/every_action.zaf.lst");
    EXPECT_NE(listing.find("action BranchAction GoBack line 330\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(destination_ + "/every_action.zaf.txl"))
        << "intermediate files go unless kept";
    const std::string log = ReadFile(destination_ + "/cvcompiler.log");
    EXPECT_NE(log.find("INFO: Compiled catalogue.zaf\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(destination_ + "/catalogue.zaf.lst")) << "Clean never ran";

    // Unchanged sources are not compiled again, unless everything is asked for.
    outputs = Compile(false, false);
    EXPECT_NE(outputs[2].find("INFO: every_action.zaf is up to date\n"), std::string::npos)
        << outputs[2];
    EXPECT_NE(outputs[3].find("INFO: 0 file(s) compiled\n"), std::string::npos);
    // The sources are still unchanged, so the count of 2 comes from the first flag, and the kept
    // .txl file from the second.
    outputs = Compile(true, true);
    EXPECT_NE(outputs[3].find("INFO: 2 file(s) compiled\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(destination_ + "/every_action.zaf.txl")) << "kept when asked";
}

TEST_F(ShippedCompilerTest, FolderNamedWithAnAccentedLetter) {
    // "é", and "œ", whose code-page byte (0x9C) is no Latin-1 letter; UTF-8 on disk.
    source_ = MakeTempDir("sources") + "/Caf\xC3\xA9 \xC5\x93uvres";
    AddSource("catalogue.zaf", kCatalogue);
    destination_ = MakeTempDir("built") + "/R\xC3\xA9sultat";
    // The studio's texts hold the stored form: Windows-1252 bytes, '\' separators.
    TBuildConfig config = Config(ToStoredPath(source_), ToStoredPath(destination_));
    // Makes sure that the conversion gave single Windows-1252 bytes; with UTF-8 in the config the
    // rest would not test the code page.
    ASSERT_NE(Str(config.m_sourceDirectory).find("\xE9 \x9C"), std::string::npos);
    TBuildDispatcherCompile dispatcher(config, program_);
    ASSERT_TRUE(dispatcher.IsReady());
    std::vector<std::string> outputs = RunAll(dispatcher);
    ASSERT_EQ(outputs.size(), 6u);
    const std::string stored = *StoredNameOf(source_);
    // The compiler reports the folder in its stored form too, so the path must survive the way to
    // Java and back.
    EXPECT_NE(outputs[0].find("INFO: Found " + stored + "/catalogue.zaf\n"), std::string::npos)
        << outputs[0];
    // The catalogue's nested meta tag is closed and its branch stays within the file, so there is
    // neither a warning nor an error.
    EXPECT_EQ(Messages(outputs[1]).size(), 0u) << outputs[1];
    // Looks under the UTF-8 name on disk: a wrongly converted destination would have put the
    // listing in a folder of another name.
    EXPECT_TRUE(fs::exists(destination_ + "/catalogue.zaf.lst"));
}

}  // namespace
