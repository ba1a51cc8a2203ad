/*
 * Checks the rules for editing an external call, which may be a library call, a command line, an
 * Apple event or a Java action. LoadExternalCall copies an action into an ExternalCall and a list
 * of parameter records and tells which pane shows it; WriteExternalCall turns both back into an
 * action for the chosen pane. A write may return a new action, and then the caller has to delete
 * the old one. The later tests follow one action through several such rounds.
 */
#include "studio/editors/core/external_rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/external_actions.h"
#include "model/java_action.h"
#include "studio/editors/core/editor_records.h"

namespace {

namespace ed = corvane::editors;
using Texts = std::vector<std::pair<CString, CString>>;

// Builds the string from pointer and length, so the comparison does not rely on a terminating
// zero.
std::string Text(const CText& text) {
    return std::string(text.GetString(), text.GetCharCount());
}

// The window's list of records, deleted with the fixture.
struct Params {
    // The list holds untyped pointers, so records go in as CObject* and must be cast back to
    // exactly that type.
    CPtrList list;
    ~Params() {
        // GetNext returns the current record and moves pos on, so deleting the record does not
        // disturb the walk.
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
            delete static_cast<CObject*>(list.GetNext(pos));
    }
    // The record belongs to the list from here on; records still listed at the end are deleted by
    // the destructor.
    void Add(const char* name, const char* value) {
        auto* param = new TExternalParam;
        param->m_strName = name;
        param->m_strValue = value;
        list.AddTail(static_cast<CObject*>(param));
    }
};

TEST(ExternalRules, KindsChoosePaneAndAreWritten) {
    // Outside Java, a stored kind of 0 or the default Apple event is shown as a library call, and
    // the kind itself is changed to match. A Java action keeps whatever kind is stored.
    const struct {
        bool java;
        uint32_t stored;
        int pane;
        uint32_t shown;
    } loads[] = {
        {false, kExternalLibraryCall, ed::kExternalDllPane, kExternalLibraryCall},
        {false, kExternalCommandLine, ed::kExternalCommandPane, kExternalCommandLine},
        {false, kExternalAppleEvent, ed::kExternalCommandPane, kExternalAppleEvent},
        {false, kExternalAppleEventDefault, ed::kExternalDllPane, kExternalLibraryCall},
        {false, 0, ed::kExternalDllPane, kExternalLibraryCall},
        {true, kExternalAppleEvent, ed::kExternalJavaPane, kExternalAppleEvent},
    };
    for (const auto& c : loads) {
        // A copy, because ExternalPaneOnLoad may rewrite the kind it is given.
        uint32_t kind = c.stored;
        EXPECT_EQ(ed::ExternalPaneOnLoad(c.java, kind), c.pane) << c.stored;
        EXPECT_EQ(kind, c.shown) << c.stored;
    }
    // Picking a pane replaces the kind, while pane -1, no pick, returns the kind passed in. Each
    // case starts from an Apple event so that this difference shows.
    const struct {
        int pane;
        uint32_t picked;
        uint32_t written;
    } picks[] = {
        {ed::kExternalDllPane, kExternalLibraryCall, kKindExternalDLL},
        {ed::kExternalCommandPane, kExternalCommandLine, kKindExternal},
        {ed::kExternalJavaPane, kExternalLibraryCall, kKindExternal},
        {-1, kExternalAppleEvent, kKindExternal},
    };
    for (const auto& c : picks) {
        EXPECT_EQ(ed::ExternalKindForPane(c.pane, kExternalAppleEvent), c.picked) << c.pane;
        // Only the library pane gives the DLL kind here. The Java pane gives the plain external
        // kind; a Java action's own kind comes from the action that WriteExternalCall creates.
        EXPECT_EQ(ed::ExternalActionKindWritten(c.pane), c.written) << c.pane;
    }
}

TEST(ExternalRules, AppleEventNamesAreCutAndEventCodesPadded) {
    EXPECT_EQ(ed::ExternalParamNameWritten("keyword", kExternalAppleEvent), "keyw");
    EXPECT_EQ(ed::ExternalParamNameWritten("abc", kExternalAppleEvent), "abc");
    EXPECT_EQ(ed::ExternalParamNameWritten("keyword", kExternalCommandLine), "keyword");
    EXPECT_EQ(ed::ExternalParamNameWritten("keyword", kExternalLibraryCall), "keyword");
    // The first character is the lowest byte: "ab\0d" shows as "ab  ".
    const struct {
        uint32_t word;
        uint32_t padded;
    } codes[] = {
        {0x3F3F3F3F, 0x3F3F3F3F}, {0x64006261, 0x20206261}, {0x00000061, 0x20202061},
        {0x00000000, 0x20202020}, {0x00646261, 0x20646261},
    };
    // A zero byte ends the text, so bytes above it become spaces even when they are set:
    // 0x64006261 keeps 0x61 and 0x62, and its 0x64 is replaced. 0x00646261 has only its top byte
    // padded.
    for (const auto& c : codes)
        EXPECT_EQ(ed::PaddedEventWord(c.word), c.padded) << std::hex << c.word;
}

// Loading from one pane's action and writing through another keeps target and parameters;
// the swap to and from Java keeps the common part of the action.
TEST(ExternalRules, ValuesCarryAcrossPanesAndTheActionKeepsItsCommonPart) {
    auto library = std::make_unique<TNTQuerySpecification>();
    library->SetName(CText("CallLibrary"));
    library->SetComments(CText("Calls a library function"));
    library->SetExternalKind(kExternalLibraryCall);
    library->SetTarget(CText("libshop.so"));
    CExternalParameterArray records;
    records.Append(CText("first"), CText("1"));
    records.Append(CText(""), CText("<@ARG b>"));
    library->SetParameters(records);

    Params params;
    // Present before the load to show that loading replaces the list rather than adding to it.
    params.Add("stale", "gone");
    ed::ExternalCall call;
    ASSERT_EQ(ed::LoadExternalCall(*library, call, params.list), ed::kExternalDllPane);
    EXPECT_EQ(ed::ExternalParamTexts(params.list), (Texts{{"first", "1"}, {"", "<@ARG b>"}}));
    EXPECT_EQ(std::string(call.target), "libshop.so");
    EXPECT_FALSE(call.java);

    // To Java: the values become the arguments, the names are lost.
    call.server = "localhost";
    call.port = "8100";
    call.bean = TRUE;
    // Receives the action that was replaced, or null when the write changed the action in place.
    TQuerySpecification* old = nullptr;
    TQuerySpecification* written =
        ed::WriteExternalCall(*library, call, params.list, ed::kExternalJavaPane, &old);
    EXPECT_EQ(old, library.get());
    std::unique_ptr<TQuerySpecification> javaOwner(written);
    // The old action may go only now, since the write took the name and comments from it. The
    // checks below then read a Java action that has to stand on its own.
    library.reset();
    auto* java = dynamic_cast<TJavaQuerySpecification*>(written);
    ASSERT_NE(java, nullptr);
    EXPECT_EQ(java->GetKind(), kKindJava);
    EXPECT_EQ(Text(java->GetName()), "CallLibrary");
    CText comments;
    java->GetComments(comments);
    EXPECT_EQ(Text(comments), "Calls a library function");
    EXPECT_EQ(java->type, kJavaTypeBean);
    EXPECT_EQ(Text(java->className), "libshop.so");
    EXPECT_EQ(Text(java->host), "localhost");
    EXPECT_EQ(Text(java->port), "8100");
    ASSERT_EQ(java->GetArgumentCount(), 2u);
    EXPECT_EQ(Text(java->GetArgument(0)), "1");
    EXPECT_EQ(Text(java->GetArgument(1)), "<@ARG b>");

    // In place while it stays Java; an empty list empties the arguments.
    Params none;
    // The same pointer comes back and old is null, so there is nothing new to own and nothing to
    // delete.
    EXPECT_EQ(ed::WriteExternalCall(*java, call, none.list, ed::kExternalJavaPane, &old), java);
    EXPECT_EQ(old, nullptr);
    EXPECT_EQ(java->GetArgumentCount(), 0u);

    // Loaded again, a type other than a bean is a class; back to a library call the
    // parameters have empty names.
    java->type = MakeKind("what");
    // The load resets both leftovers of the first round: call.bean was TRUE, and params still held
    // two records.
    ASSERT_EQ(ed::LoadExternalCall(*java, call, params.list), ed::kExternalJavaPane);
    EXPECT_FALSE(call.bean);
    EXPECT_EQ(ed::ExternalParamTexts(params.list), Texts{});
    params.Add("", "7");
    // The kind has to be set before the write, which takes it from call.
    call.externalKind = ed::ExternalKindForPane(ed::kExternalDllPane, call.externalKind);
    written = ed::WriteExternalCall(*java, call, params.list, ed::kExternalDllPane, &old);
    EXPECT_EQ(old, java);
    // Deletes the Java action, so java and old must not be used after this line. The owner holds a
    // library call from now on, despite its name.
    javaOwner.reset(written);
    auto* back = dynamic_cast<TNTQuerySpecification*>(written);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetKind(), kKindExternalDLL);
    EXPECT_EQ(back->GetExternalKind(), kExternalLibraryCall);
    EXPECT_EQ(Text(back->GetName()), "CallLibrary");
    EXPECT_EQ(Text(back->GetTarget()), "libshop.so");
    ASSERT_EQ(back->Parameters().GetCount(), 1u);
    EXPECT_EQ(Text(back->Parameters().GetRecord(0).first), "");
    EXPECT_EQ(Text(back->Parameters().GetRecord(0).second), "7");

    // Each non-Java write is a fresh action, again with the common part.
    written = ed::WriteExternalCall(*back, call, params.list, ed::kExternalDllPane, &old);
    EXPECT_EQ(old, back);
    // The pointers are compared while both actions exist; the reset below deletes back.
    EXPECT_NE(written, back);
    javaOwner.reset(written);
    EXPECT_EQ(Text(written->GetName()), "CallLibrary");
}

// An Apple event shown in the command-line pane stays one until the type is picked: its names
// are cut to 4 characters; picked as a command line, the names go as typed.
TEST(ExternalRules, AppleEventWritesKeywordsUntilMadeACommandLine) {
    // Lives on the stack, so the old pointer from the writes below must not be deleted.
    TUnixQuerySpecification event;
    event.SetExternalKind(kExternalAppleEvent);
    event.SetTarget(CText("/usr/bin/logger"));
    event.SetEventClass(0x61626364);
    event.SetEventCode(0x00003F3F);
    CExternalParameterArray records;
    records.Append(CText("message"), CText("hello"));
    event.SetParameters(records);
    Params params;
    ed::ExternalCall call;
    ASSERT_EQ(ed::LoadExternalCall(event, call, params.list), ed::kExternalCommandPane);
    // The code is carried as stored, with its two zero bytes, and not padded on loading.
    EXPECT_EQ(call.eventCode, 0x00003F3Fu);

    const struct {
        bool picked;
        uint32_t kind;
        const char* name;
    } cases[] = {{false, kExternalAppleEvent, "mess"}, {true, kExternalCommandLine, "message"}};
    for (const auto& c : cases) {
        // Each case edits its own copy, so picking the command line in one does not affect the
        // other.
        ed::ExternalCall edited = call;
        if (c.picked)
            edited.externalKind =
                ed::ExternalKindForPane(ed::kExternalCommandPane, call.externalKind);
        TQuerySpecification* old = nullptr;
        std::unique_ptr<TQuerySpecification> written(
            ed::WriteExternalCall(event, edited, params.list, ed::kExternalCommandPane, &old));
        auto* external = dynamic_cast<TUnixQuerySpecification*>(written.get());
        ASSERT_NE(external, nullptr);
        EXPECT_EQ(external->GetKind(), kKindExternal);
        EXPECT_EQ(external->GetExternalKind(), c.kind);
        // The event class survives even when the action becomes a command line.
        EXPECT_EQ(external->GetEventClass(), 0x61626364u);
        EXPECT_EQ(Text(external->GetTarget()), "/usr/bin/logger");
        ASSERT_EQ(external->Parameters().GetCount(), 1u);
        EXPECT_EQ(Text(external->Parameters().GetRecord(0).first), c.name);
        EXPECT_EQ(Text(external->Parameters().GetRecord(0).second), "hello");
    }
}

}  // namespace
