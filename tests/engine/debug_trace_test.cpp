// The request's debug trace (when lines reach the log, the pending record and the page's rows)
// and the request's output routines (display forms, rendered variables, the navigation form).

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/file_stack.h"
#include "engine/monotonic_clock.h"
#include "engine/object_pointer_text.h"
#include "engine/query_thread.h"
#include "engine/request_output.h"
#include "engine/server_string_table.h"
#include "engine/tag_iterator.h"
#include "engine/variable.h"
#include "support/child_process.h"
#include "support/corvane_home.h"
#include "support/test_server_context.h"
#include "xmltree/dom.h"

namespace debug_trace_test {
namespace {

using corvane::test::Str;
using corvane::test::TestRequest;
using corvane::test::TestServerContext;

// Clock reading that FakeTicks hands to the engine. It is global because FakeTicks takes no
// argument that could carry it, and SetUp puts it back to 1000 for each test.
std::atomic<uint64_t> gTicks{0};

uint64_t FakeTicks() {
    return gTicks.load();
}

struct DocumentDeleter {
    void operator()(dom::Document* document) const { delete document; }
};
using DocumentPtr = std::unique_ptr<dom::Document, DocumentDeleter>;

// Copies the text to get writable memory for the parser. The copy dies on return, so the document
// must not keep pointers into it. The caller owns the result and has to check it for null.
DocumentPtr Parse(const std::string& xml) {
    std::string buffer(xml);
    return DocumentPtr(dom::DOMImplementation::createDocument(buffer.data(), buffer.size()));
}

// The request as the server program runs it under a script path.
class ScriptRequest : public TestRequest {
public:
    using TestRequest::TestRequest;
    void GetScriptPath(CText* out) override { out->AssignString("/cgi-bin/corvane"); }
};

// A custom tag for the separators, which are expanded before use.
bool SeparatorTag(bool, CText* output, CTagIterator* tags, bool*, int32_t*, bool*, TQueryThread*,
                  CText*) {
    if (Str(tags->GetTagName()) != "@BAR") {
        return false;
    }
    output->AssignString("|");
    return true;
}

// Replaces two process-wide hooks, the tick source and the handler for unmapped tags, and
// registers documents as live. Since other tests in the same program see these too, SetUp keeps
// the earlier hooks, and TearDown puts them back and takes the documents off the register.
class TraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallServerStringTables();
        previousTicks_ = SetCoarseTickSource(FakeTicks);
        previousHandler_ = SetUnmappedTagHandler(SeparatorTag);
        // The fake clock must be installed and set before the timer starts, or ELAPSED would begin
        // at a reading of the earlier tick source.
        gTicks = 1000;
        request.StartTimer(CText("ELAPSED"));
    }
    void TearDown() override {
        SetUnmappedTagHandler(previousHandler_);
        SetCoarseTickSource(previousTicks_);
        // A test's DocumentPtr is gone before TearDown runs, so these pointers may name deleted
        // documents. They serve only as keys for the register and must not be followed.
        for (const void* object : live_) {
            UnregisterLiveObject(object);
        }
    }

    void PutScalar(const char* name, const std::string& value, uint32_t flags = 0) {
        server.local.SetScalar(nullptr, name, "LOC@1", value.data(),
                               static_cast<uint32_t>(value.size()), flags, nullptr);
    }
    // Files the document under the name as a live document variable.
    void PutDocument(const char* name, dom::Document* document) {
        // The variable stores the document's address as text, and the kDocument flag marks it as
        // such. Rendering needs the register entry too: an unregistered address is left
        // unrendered. The caller keeps ownership and must keep the document alive while it
        // renders.
        RegisterLiveObject(document);
        live_.push_back(document);
        CText pointer;
        FormatObjectPointerText(document, &pointer);
        PutScalar(name, Str(pointer), Variable::kDocument);
    }
    // RenderVariable of the local variable with the tag text (none when empty) and the
    // reference text on entry.
    std::string Render(const char* name, const std::string& entry, const char* tagText = "") {
        // This goes in as the reference and comes out as the rendering, or unchanged when nothing
        // could be rendered, so a caller can tell the two apart by comparing.
        CText text(entry.c_str());
        CText tagSource(tagText);
        CTagIterator tag(&tagSource);
        const bool haveTag = *tagText != '\0' && tag.Next();
        RenderVariable(&request, haveTag ? &tag : nullptr, CText(name), CText("local"), &text);
        return Str(text);
    }

    // server comes before request because request is built with its address and must be destroyed
    // first.
    TestServerContext server;
    ScriptRequest request{&server};

private:
    CoarseTickSource previousTicks_ = nullptr;
    CustomTagHandler previousHandler_ = nullptr;
    std::vector<const void*> live_;
};

// --- Trace ---

TEST_F(TraceTest, LevelRulesDecideWhereALineGoes) {
    // Three inputs are combined. debugMode ForceOn, or the file's flag unless ForceOff stands
    // against it, raises level 0 to 3 and turns rows on; logToResults turns rows on by itself. The
    // record is written out when the effective level is above 1. So level 1 with "TRUE" gives rows
    // and a waiting record, while level 2 with an empty setting gives a written record and no
    // rows.
    const struct {
        int32_t level;
        const char* debugMode;
        const char* logToResults;
        bool fileDebug;
        int32_t effectiveLevel;
        bool written;  // the pending record went to the server's log
        bool row;      // a row was added to the trace
    } cases[] = {
        {0, "", "", false, 0, false, false},           // callers test the level, not the writer
        {1, "", "false", false, 1, false, false},      // the record waits for the server
        {2, "", "", false, 2, true, false},            // above 1 the record is written out
        {4, "", "", false, 4, true, false},            // the highest level
        {1, "", "TRUE", false, 1, false, true},        // rows without writing the record
        {0, "ForceOn", "", false, 3, true, true},      // debugging is level 3 and rows
        {0, "forceon", "", false, 3, true, true},      // the setting ignores case
        {0, "", "", true, 3, true, true},              // the file's Debug flag
        {1, "FORCEOFF", "", true, 1, false, false},    // the setting beats the file's flag
        {2, "ForceOff", "true", true, 2, true, true},  // logToResults alone gives rows
        {1, "maybe", "yes", false, 1, false, false},   // only "true" puts rows in the results
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "level " << c.level << " debugMode '" << c.debugMode << "' logToResults '"
                     << c.logToResults << "' file " << c.fileDebug);
        TestServerContext context;
        TestRequest traced(&context);
        TFileStack stack;
        TFileStackRecord record;
        record.debugEnabled = c.fileDebug;
        stack.Push(record);
        traced.SetFileStack(&stack);
        context.loggingLevel = c.level;
        context.SetConfig("debugMode", c.debugMode);
        context.SetConfig("logToResults", c.logToResults);

        EXPECT_EQ(traced.GetLoggingLevel(), c.effectiveLevel);
        traced.WriteDebugLine(CText("first"));
        traced.WriteDebugLine(CText("second"));
        if (c.written) {
            ASSERT_EQ(context.log.size(), 2u);
            EXPECT_NE(context.log[1].find("\t\tsecond\n"), std::string::npos);
            EXPECT_TRUE(traced.GetPendingLog().IsEmpty());
        } else {
            EXPECT_TRUE(context.log.empty());
            const std::string pending = Str(traced.GetPendingLog());
            EXPECT_NE(pending.find("\t\tfirst\n"), std::string::npos);
            EXPECT_NE(pending.find("\t\tsecond\n"), std::string::npos) << "records accumulate";
        }
        const std::string trace = Str(traced.GetDebugTrace());
        EXPECT_EQ(trace.empty(), !c.row) << trace;
        if (c.row) {
            EXPECT_EQ(trace,
                      "<tr><td colspan=2><tt>first</tt></td></tr>\n"
                      "<tr><td colspan=2><tt>second</tt></td></tr>\n");
        }
        // stack is declared after traced and so destroyed before it; detaching keeps the request
        // from holding a dead pointer.
        traced.SetFileStack(nullptr);
    }
}

TEST_F(TraceTest, MissingArgumentsWarnOnlyAboveLevelTwo) {
    const struct {
        int32_t level;
        bool warned;
    } cases[] = {{0, false}, {2, false}, {3, true}, {4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        TestServerContext context;
        TestRequest traced(&context);
        context.loggingLevel = c.level;
        CText value("stale");
        EXPECT_EQ(traced.GetArg(CText("id"), &value), -1);
        EXPECT_TRUE(value.IsEmpty());
        EXPECT_EQ(traced.GetPostArg(CText("pid"), &value), -1);
        std::string all;
        // The warning lands in the server's log or in the pending record depending on the level,
        // so both are searched before its absence is believed.
        for (const std::string& line : context.log) {
            all += line;
        }
        all += Str(traced.GetPendingLog());
        EXPECT_EQ(all.find("[Warning] Missing argument: id") != std::string::npos, c.warned);
        EXPECT_EQ(all.find("[Warning] Missing post argument: pid") != std::string::npos, c.warned);
    }
}

TEST_F(TraceTest, RowsSplitTheCategoryAndEscapeTheLine) {
    // Cells between the category and the message. 1000 is the ELAPSED timer in milliseconds: the
    // clock stands 60 ticks past the timer's start, and 60 ticks make one second.
    const std::string timed =
        "</tt></td><td align=right valign=top><b><tt>[1000]</tt></b></td>"
        "<td valign=top><tt>";
    // A line is split only when it starts with [ and has a closing ]. The first ] ends the
    // category, so "[x] [y] z" keeps " [y] z" as its message, leading blank included. A lone blank
    // stays, while two in a row become non-breaking spaces. Other lines fill a single cell.
    const struct {
        const char* line;
        std::string row;
    } cases[] = {
        {"[Cron] ran", "<tr><td valign=top colspan=2><b><tt>[Cron]" + timed + " ran"},
        {"[Error]", "<tr><td valign=top colspan=2><b><tt>[Error]" + timed},
        {"[x] [y] z", "<tr><td valign=top colspan=2><b><tt>[x]" + timed + " [y] z"},
        {"[a  b\"]<i>",
         "<tr><td valign=top colspan=2><b><tt>[a&nbsp;&nbsp;b&quot;]" + timed + "&lt;i&gt;"},
        {"[open only", "<tr><td colspan=2><tt>[open only"},
        {" [Lead] blank", "<tr><td colspan=2><tt> [Lead] blank"},
        {"a & b]", "<tr><td colspan=2><tt>a &amp; b]"},
    };
    gTicks += 60;  // one second
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TestServerContext context;
        context.SetConfig("logToResults", "true");
        TestRequest traced(&context);
        traced.SetTimer(CText("ELAPSED"), gTicks - 60);
        traced.WriteDebugLine(CText(c.line));
        EXPECT_EQ(Str(traced.GetDebugTrace()), c.row + "</tt></td></tr>\n");
    }
}

TEST_F(TraceTest, LowMemoryKeepsASmallTrace) {
    server.SetConfig("logToResults", "true");
    server.memoryLow = true;
    request.WriteDebugLine(CText("kept"));
    request.WriteDebugLine(CText("also kept"));
    const std::string trace = Str(request.GetDebugTrace());
    EXPECT_NE(trace.find("<tt>kept</tt>"), std::string::npos);
    EXPECT_NE(trace.find("<tt>also kept</tt>"), std::string::npos);
    EXPECT_EQ(trace.find("Memory is low"), std::string::npos) << "only a long trace is dropped";
}

// --- Display forms ---

TEST_F(TraceTest, DisplayFormsByKindAndFlags) {
    const std::string pointer(16, 'A');
    // Flags are looked at in order: kDocument wins over kObjectReference, which wins over
    // kNullObject. So a value with the last two shows its pointer text, and only kNullObject
    // without kObjectReference gives the NULL marker. An unflagged value is shown byte for byte,
    // even with a zero inside.
    const struct {
        uint32_t flags;
        std::string bytes;
        std::string shown;
    } scalars[] = {
        {0, "plain", "plain"},
        {0, std::string("a\0b", 3), std::string("a\0b", 3)},
        {0, "", ""},
        {Variable::kDocument, pointer, "[DOM]"},
        {Variable::kDocument | Variable::kObjectReference, pointer, "[DOM]"},
        {Variable::kObjectReference, pointer, "[Object: " + pointer + "]"},
        {Variable::kObjectReference | Variable::kNullObject, pointer, "[Object: " + pointer + "]"},
        {Variable::kNullObject, "", "[Object: NULL]"},
        {Variable::kReadOnly, "ro", "ro"},
    };
    for (const auto& c : scalars) {
        SCOPED_TRACE(c.shown);
        Scalar scalar("v", "LOC@1", nullptr, c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        scalar.SetFlags(c.flags);
        CText out("old");
        EXPECT_TRUE(FormatVariableForDisplay(scalar, &out));
        EXPECT_EQ(Str(out), c.shown);
    }
    const struct {
        uint32_t rows;
        uint32_t columns;
        const char* shown;
    } arrays[] = {{3, 2, "[Array:3x2]"}, {0, 0, "[Array:0x0]"}, {1, 12, "[Array:1x12]"}};
    for (const auto& c : arrays) {
        Array array("a", "LOC@1", nullptr, c.rows, c.columns);
        CText out;
        EXPECT_TRUE(FormatVariableForDisplay(array, &out));
        EXPECT_EQ(Str(out), c.shown);
    }
}

// --- Rendered variables ---

TEST_F(TraceTest, ScalarsRenderTheirValueOrTheirMarker) {
    const std::string pointer(16, '0');
    PutScalar("plain", "a<b");
    PutScalar("empty", "");
    PutScalar("object", pointer, Variable::kObjectReference);
    // With both flags set the rendering is the NULL marker, whereas FormatVariableForDisplay shows
    // the pointer text for the same pair.
    PutScalar("nothing", pointer, Variable::kNullObject | Variable::kObjectReference);
    const struct {
        const char* name;
        const char* rendered;
    } cases[] = {
        {"plain", "a<b"},
        {"empty", ""},
        {"object", "[Object: 0000000000000000]"},
        {"nothing", "[Object: NULL]"},
        {"missing", "<@__REF name=missing>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same reference goes in for each name. Only the unknown one comes back with it
        // unchanged, and that is not counted as an error.
        EXPECT_EQ(Render(c.name, "<@__REF name=missing>"), c.rendered);
    }
    EXPECT_EQ(request.GetErrorCount(), 0);
}

TEST_F(TraceTest, ArraysTakeTheirSeparatorsFromDefaultsAndTheTag) {
    // Rows and columns count from 1, and row 0 holds the headings. Element (2,2) is left unset to
    // see an empty cell still get its prefix and suffix.
    Array array("grid", "LOC@1", nullptr, 2, 2);
    array.SetElement(0, 1, "HEAD", 4);  // headings are not output
    array.SetElement(1, 0, "ROW", 3);
    array.SetElement(1, 1, "a", 1);
    array.SetElement(1, 2, "b&c", 3);
    array.SetElement(2, 1, "<i>", 3);
    ASSERT_TRUE(server.local.InsertVariable(array));
    Array none("void", "LOC@1", nullptr, 0, 0);
    ASSERT_TRUE(server.local.InsertVariable(none));

    // Defaults for the six separators. An attribute in the tag replaces just its own, even when
    // written in lower case, and an empty one replaces the default with nothing.
    server.SetConfig("APREFIX", "<table>");
    server.SetConfig("ASUFFIX", "</table>");
    server.SetConfig("RPREFIX", "<tr>");
    server.SetConfig("RSUFFIX", "</tr>");
    server.SetConfig("CPREFIX", "<td>");
    server.SetConfig("CSUFFIX", "</td>");
    // A suffix follows the last cell and row too. With cell suffix ; the second row ends in two of
    // them, one for its first cell and one for the empty cell, and the blanks around ; in the
    // attribute are trimmed. With "|" for cells and "||" for rows, a row ends in three bars: one
    // from its last cell, two from the row.
    const struct {
        const char* name;
        const char* tag;
        const char* rendered;
    } cases[] = {
        {"grid", "",
         "<table><tr><td>a</td><td>b&amp;c</td></tr><tr><td>&lt;i&gt;</td><td></td></tr>"
         "</table>"},
        {"grid",
         "<@VAR grid APREFIX='' ASUFFIX=\"\" RPREFIX='[' RSUFFIX=']' CPREFIX=''"
         " CSUFFIX='  ;  '>",
         "[a;b&amp;c;][&lt;i&gt;;;]"},
        {"grid", "<@VAR grid CSUFFIX='<@BAR>' rsuffix=\"<@BAR><@BAR>\">",
         "<table><tr><td>a|<td>b&amp;c|||<tr><td>&lt;i&gt;|<td>|||</table>"},
        {"void", "", "<table></table>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(Render(c.name, "<@__REF name=x>", c.tag), c.rendered);
    }
}

// The rendered nodes and xmllint's selection of the same nodes, both canonicalised by xmllint
// with blank text dropped, so that only the nodes and their content are compared. The document
// has no mixed content: the writer ends every closing tag with a line break, which inside mixed
// content is text of its own.
class DocumentRenderTest : public TraceTest {
protected:
    static constexpr const char* kXmllint = "/usr/bin/xmllint";

    // The base set-up has to come first: googletest calls TearDown even after a skip, and it would
    // otherwise put null hooks in place of the real ones.
    void SetUp() override {
        TraceTest::SetUp();
        if (access(kXmllint, X_OK) != 0) {
            GTEST_SKIP() << "xmllint is not installed (scripts/install-deps.sh installs it)";
        }
        folder_ = corvane::test::MakeTempDir("render");
        documentPath_ = folder_ + "/doc.xml";
        ASSERT_TRUE(corvane::test::WriteFile(documentPath_, kDocument));
    }

    // A selection can be several nodes or none, while a file needs one root, hence the wrapper
    // element. Canonical form also evens out attribute order and writes an empty element as a
    // start and end tag, so differences in spelling do not count. The file is overwritten on each
    // call.
    std::string Canonical(const std::string& nodes) {
        const std::string path = folder_ + "/nodes.xml";
        EXPECT_TRUE(corvane::test::WriteFile(path, "<nodes>" + nodes + "</nodes>"));
        const auto outcome = corvane::test::RunChild(
            {kXmllint, "--nonet", "--noblanks", "--c14n", path}, corvane::test::Environment());
        EXPECT_TRUE(outcome.ExitedWith(0)) << outcome << "\n" << nodes;
        return outcome.out;
    }
    // xmllint's selection; exit code 10 is its "XPath set is empty".
    std::string Selected(const char* xpath) {
        const auto outcome = corvane::test::RunChild(
            {kXmllint, "--nonet", "--xpath", xpath, documentPath_}, corvane::test::Environment());
        EXPECT_TRUE(outcome.ExitedWith(0) || outcome.ExitedWith(10)) << outcome;
        return outcome.out;
    }

    static constexpr const char* kDocument =
        "<CATALOG version=\"2\">"
        "<ITEM ID=\"i1\" type=\"book\" n=\"1\"><TITLE>Fish &amp; Chips</TITLE><PRICE/></ITEM>"
        "<NOTE>free \"text\" &lt;here&gt;</NOTE>"
        "<ITEM ID=\"i2\" type=\"\" n=\"2\"><TITLE>Second</TITLE><TAGS><TAG>a</TAG><TAG/></TAGS>"
        "</ITEM>"
        "<ITEM ID=\"i3\" type=\"disc\" n=\"3\"><TRACK n=\"3.1\"/><TRACK n=\"3.2\">Two</TRACK>"
        "</ITEM>"
        "</CATALOG>";

    std::string folder_;
    std::string documentPath_;
};

TEST_F(DocumentRenderTest, SelectionsMatchXmllint) {
    DocumentPtr document = Parse(kDocument);
    ASSERT_NE(document, nullptr);
    PutDocument("doc", document.get());
    // Counting happens after the name and attribute filters: child(2,ITEM) is i2 although it is
    // the third child of the root, and child(1,ITEM,type,disc) is i3. The * for an attribute value
    // asks for a non-empty one, so i2 with its empty type drops out. child(9) lies past the four
    // children and selects nothing on either side.
    const struct {
        const char* element;  // the reference's ELEMENT selector; empty for none
        const char* xpath;
    } cases[] = {
        {"", "/*"},
        {"root()", "/*"},
        {"root().child(1)", "/*/*[1]"},
        {"root().child(2,ITEM)", "/*/ITEM[2]"},
        {"root().child(all,ITEM)", "/*/ITEM"},
        {"root().child(all)", "/*/*"},
        {"root().child(1,ITEM,type,disc)", "/*/ITEM[@type='disc'][1]"},
        {"root().descendant(all,#element,type,*)", "/*//*[@type!='']"},
        {"root().descendant(all,TRACK)", "/*//TRACK"},
        {"root().child(3,ITEM).child(2)", "/*/ITEM[3]/*[2]"},
        {"root().child(2,ITEM).child(1,TITLE)", "/*/ITEM[2]/TITLE[1]"},
        {"id(i2)", "//*[@ID='i2']"},
        {"root().child(1,NOTE)", "/*/NOTE[1]"},
        {"root().child(9)", "/*/*[9]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        std::string reference = "<@__REF name=doc userref=LOC@1";
        if (*c.element != '\0') {
            reference += std::string(" ELEMENT=\"") + c.element + "\"";
        }
        reference += ">";
        const std::string rendered = Render("doc", reference);
        EXPECT_EQ(Canonical(rendered), Canonical(Selected(c.xpath)));
        EXPECT_EQ(rendered.find("@__REF"), std::string::npos);
    }
    EXPECT_EQ(request.GetErrorCount(), 0);
}

TEST_F(DocumentRenderTest, AnUnreadableSelectorReportsAndKeepsTheText) {
    DocumentPtr document = Parse(kDocument);
    ASSERT_NE(document, nullptr);
    PutDocument("doc", document.get());
    for (const char* selector : {"child(0)", "root().bogus", "origin()"}) {
        SCOPED_TRACE(selector);
        // The request lives through the loop, so errors of the previous selector would spoil the
        // count of 1.
        request.ClearErrors();
        const std::string reference = std::string("<@__REF name=doc ELEMENT='") + selector + "'>";
        EXPECT_EQ(Render("doc", reference), reference);
        ASSERT_EQ(request.GetErrorCount(), 1);
        EXPECT_EQ(request.GetErrors().ElementAt(0)->number1, -903);
        EXPECT_EQ(Str(request.GetErrors().ElementAt(0)->message2), selector);
    }
}

TEST_F(DocumentRenderTest, ADocumentNoLongerLiveRendersNothingNew) {
    DocumentPtr document = Parse(kDocument);
    ASSERT_NE(document, nullptr);
    CText pointer;
    FormatObjectPointerText(document.get(), &pointer);
    PutScalar("gone", Str(pointer), Variable::kDocument);  // never registered
    EXPECT_EQ(Render("gone", "<@__REF name=gone>"), "<@__REF name=gone>");

    DocumentPtr empty(dom::DOMImplementation::createDocument());
    // A registered document without a root replaces the reference with nothing, unlike the
    // unregistered one, which leaves it standing.
    PutDocument("bare", empty.get());
    EXPECT_EQ(Render("bare", "<@__REF name=bare>"), "") << "a document without a root element";
}

// --- Navigation form ---

TEST_F(TraceTest, NavigationLabelsFillOneIntegerOnly) {
    // The first integer conversion takes the value and later ones stay as text: "%d%d" gives
    // "0%d". Conversions of other kinds are passed over without using it up, so "%s %d %n" gives
    // "%s 0 %n". A doubled percent sign becomes one and starts no conversion, hence "%%d" gives
    // "%d". Forms that call for a further argument, such as "%*d", and a width or precision of 100
    // are left as they stand.
    const struct {
        const char* format;
        const char* label;
    } cases[] = {
        {"Next", "Next"},
        {"Page %d", "Page 0"},
        {"%i|%u|%x", "0|%u|%x"},
        {"%d%d", "0%d"},
        {"%s", "%s"},
        {"%n", "%n"},
        {"%s %d %n", "%s 0 %n"},
        {"%%", "%"},
        {"100%% of %d", "100% of 0"},
        {"%%d", "%d"},
        {"50%", "50%"},
        {"%", "%"},
        {"%05d", "00000"},
        {"%-3d|", "0  |"},
        {"%+d", "+0"},
        {"%.2d", "00"},
        {"%#X", "0"},
        {"%ld %lld %hhd", "0 %lld %hhd"},
        {"%100d", "%100d"},
        {"%.100d", "%.100d"},
        {"%*d", "%*d"},
        {"%1$d", "%1$d"},
        {"%f", "%f"},
        {"%p", "%p"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        CText label;
        FormatNavigationLabel(CText(c.format), 0, &label);
        EXPECT_EQ(Str(label), c.label);
    }
    CText label;
    // %u is the first integer conversion and takes the value; -1 read as 32 unsigned bits is
    // 4294967295, which leaves nothing for %d.
    FormatNavigationLabel(CText("%u then %d"), -1, &label);
    EXPECT_EQ(Str(label), "4294967295 then %d");
}

TEST_F(TraceTest, NavigationFormPostsBackToTheRunningFile) {
    TFileStack stack;
    TFileStackRecord record;
    record.path.AssignString("/apps/shop.zaf");
    stack.Push(record);
    request.SetFileStack(&stack);
    // The extra parameters are joined with & only when there are some. An image turns the button
    // from SUBMIT into IMAGE but keeps the label as VALUE, and trailing text goes after the
    // button, inside the form.
    const struct {
        const char* label;
        const char* parameter;
        const char* extra;
        const char* trailing;
        const char* image;
        const char* form;
    } cases[] = {
        {"Next", "p", "", "", "",
         "<FORM METHOD=POST ACTION=\"/cgi-bin/corvane/apps/shop.zaf?p=2\">"
         "<INPUT TYPE=SUBMIT VALUE=\"Next\"></FORM>"},
        {"Back %d", "prev", "q=1&r=2", "<br>", "",
         "<FORM METHOD=POST ACTION=\"/cgi-bin/corvane/apps/shop.zaf?prev=2&q=1&r=2\">"
         "<INPUT TYPE=SUBMIT VALUE=\"Back 0\"><br></FORM>"},
        {"%s%n", "p", "", "", "/img/next.gif",
         "<FORM METHOD=POST ACTION=\"/cgi-bin/corvane/apps/shop.zaf?p=2\">"
         "<INPUT TYPE=IMAGE SRC=\"/img/next.gif\" VALUE=\"%s%n\"></FORM>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        CText out("old");
        BuildNavigationForm(&request, &out, CText(c.label), CText(c.parameter), CText(c.extra),
                            CText(c.trailing), CText(c.image));
        EXPECT_EQ(Str(out), c.form);
    }
    // request belongs to the fixture and outlives this local stack, so it must let go of it before
    // the test returns.
    request.SetFileStack(nullptr);
}

}  // namespace
}  // namespace debug_trace_test
