/*
 * Exercises one request from expanding tags in a page through errors, tracing, arguments, scope
 * keys and paths to object references and the transaction lock. The fixture gives each test a test
 * server and a request bound to it, and swaps in a small tag handler whose outputs make encoding
 * and rescanning visible. Settings made on the server are read back by the request, so tests
 * change behaviour through the server and observe it on the request. Tests that attach a local
 * file stack must detach it before returning, because the request outlives the stack.
 */
#include "engine/query_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/file_stack.h"
#include "engine/monotonic_clock.h"
#include "engine/object_pointer_text.h"
#include "engine/server_string_table.h"
#include "engine/tag_iterator.h"
#include "model/query_specification.h"
#include "support/corvane_home.h"
#include "support/fake_clock.h"
#include "support/test_server_context.h"

namespace {

using corvane::test::Str;
using corvane::test::TestRequest;
using corvane::test::TestServerContext;

using corvane::test::FakeClock;

// The custom-tag fallback of these tests: a few tags whose outputs exercise the expansion.
bool TestTags(bool early, CText* output, CTagIterator* tags, bool* html, int32_t* display,
              bool* sql, TQueryThread* request, CText*) {
    // The return value decides what becomes of the tag: true replaces it with the output, even if
    // that is empty, and false leaves its text in the page. Adding a branch here must not reuse
    // @UNKNOWN, which the tests need to stay unhandled.
    const std::string name = Str(tags->GetTagName());
    // Packs the arguments into a short text such as e1h0s1d6: early, HTML, SQL and the display
    // value.
    if (name == "@SEEN") {
        // What the handler was handed; the display value then changes for the tags after it.
        const std::string seen = "e" + std::to_string(early) + "h" + std::to_string(*html) + "s" +
                                 std::to_string(*sql) + "d" + std::to_string(*display);
        output->AssignString(seen.c_str());
        ++*display;
        return true;
    }
    if (name == "@RESEEN") {
        // The output is itself a tag. It stays plain text unless the tag asks for METAHTML, which
        // makes it possible to see the options of a second expansion.
        output->AssignString("<@SEEN>");
        return true;
    }
    if (name == "@ECHO") {
        tags->GetAttribute("VALUE", 0, output, true);
        return true;
    }
    if (name == "@NL") {
        // Holds one character that HTML escapes and one line break, so that the encodings that
        // treat them differently can be told apart.
        output->AssignString("a<b\nc");
        return true;
    }
    if (name == "@QUOTE") {
        output->AssignString("O'Neil");
        return true;
    }
    if (name == "@MIXED") {
        // Holds a quote and a tag, to show which of SQL quoting and HTML escaping was applied when
        // both are requested.
        output->AssignString("O'N<b>");
        return true;
    }
    if (name == "@NESTED") {
        output->AssignString("<@ECHO VALUE=x>");
        return true;
    }
    if (name == "@FAIL") {
        // Reports an error and still returns output, so the tests can tell an expansion that goes
        // on after an error from one that gives up.
        request->ReportError(-2);
        output->AssignString("fail");
        return true;
    }
    if (name == "@EMPTY") {
        // Handled but without output, so the tag vanishes from the page. That differs from the
        // false at the end, which would leave it standing.
        return true;
    }
    // Handlers that read or change the text around their tag.
    if (name == "@PEEK") {
        // The three characters after the tag, as the page has them.
        const CText& text = *tags->GetText();
        // Position plus length is the index of the first character after the tag. The count is
        // limited to what remains, so a tag near the end of the page yields fewer than three
        // characters and does not read past the text.
        const uint32_t after = tags->GetPosition() + tags->GetTagLength();
        output->AssignBytes(text.GetString() + after, std::min(3u, text.GetCharCount() - after));
        return true;
    }
    if (name == "@CUT") {
        // Drops the text after the tag, tags included, so the output ends the page: a1b followed
        // by this tag gives a1bend.
        tags->TruncateAfterTag();
        output->AssignString("end");
        return true;
    }
    if (name == "@DROP") {
        // Drops the text before the tag, including output of tags already replaced. The text after
        // the tag is still expanded.
        tags->DiscardBefore();
        output->AssignString("D");
        return true;
    }
    if (name == "@BLOCK") {
        CText content;
        // Takes the text up to the closing tag. Tags inside it are returned as written, and the
        // closing tag disappears together with the block.
        tags->GetBlockContent(&content);
        output->AssignString("[");
        output->AppendText(content);
        output->AppendString("]");
        return true;
    }
    return false;
}

// Differs from the plain specification just in calling itself a container, which is what the
// recording of error positions asks about.
class ContainerAction : public TQuerySpecification {
public:
    bool IsContainer() override { return true; }
};

class RequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Error messages come from these tables, so they have to be in place before a test reports
        // an error and compares its text.
        InstallServerStringTables();
        // The handler is set outside the request, so the previous one is kept here and put back in
        // TearDown. Otherwise later tests in the same program would run with these tags.
        previousHandler_ = SetUnmappedTagHandler(TestTags);
    }
    void TearDown() override { SetUnmappedTagHandler(previousHandler_); }

    // Expands a copy of the text and returns it, with a display value of 1. The two flags are the
    // page's default encodings, which apply to tags that name no encoding of their own.
    std::string Expand(const char* text, bool html = false, bool sql = false,
                       uint32_t limit = kNoExpandLimit) {
        CText value(text);
        request.ExpandMetaTags(
            &value, {.limit = limit, .encodeHtml = html, .encodeSql = sql, .displayText = 1});
        return Str(value);
    }

    // The request holds a pointer to the server, so the server is declared first. Members are
    // destroyed in reverse order, which lets the request go before the server it points to.
    TestServerContext server;
    TestRequest request{&server};

private:
    CustomTagHandler previousHandler_ = nullptr;
};

// The rows pair the page defaults with the ENCODING attribute. Given a<b, a newline and c,
// MULTILINE escapes the bracket and turns the newline into a br tag, while MULTILINEHTML does the
// second step alone. NONE switches off the page default, and encoding names are accepted in either
// case of letters.
TEST_F(RequestTest, ExpansionReplacesTagsAndEncodesTheirOutput) {
    const struct {
        const char* text;
        bool html;
        bool sql;
        const char* expected;
    } cases[] = {
        {"no tags at all", false, false, "no tags at all"},
        {"", false, false, ""},
        {"x<@ECHO VALUE=1>y", false, false, "x1y"},
        {"<@UNKNOWN a=1> stays", false, false, "<@UNKNOWN a=1> stays"},
        {"[<@EMPTY ENCODING=URL>]", false, false, "[]"},
        {"<@NL ENCODING=MULTILINE>", false, false, "a&lt;b<br>c"},
        {"<@NL ENCODING=MULTILINEHTML>", false, false, "a<b<br>c"},
        {"<@NL>", true, false, "a&lt;b\nc"},
        {"<@NL ENCODING=NONE>", true, false, "a<b\nc"},
        {"<@QUOTE>", false, true, "O''Neil"},
        {"<@QUOTE ENCODING=NONE>", false, true, "O'Neil"},
        {"<@QUOTE ENCODING=SQL>", false, false, "O''Neil"},
        {"<@QUOTE ENCODING=url>", false, false, "O%27Neil"},
        // Both defaults on: the SQL quoting is the encoding, also for a name other than the
        // ones listed; an encoding that names its own escaping applies only that.
        {"<@MIXED>", true, true, "O''N<b>"},
        {"<@MIXED ENCODING=HTML>", true, true, "O''N<b>"},
        {"<@MIXED ENCODING=MULTILINE>", true, true, "O'N&lt;b&gt;"},
        {"<@NESTED>", false, false, "<@ECHO VALUE=x>"},
        {"<@NESTED ENCODING=METAHTML>", false, false, "x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Expand(c.text, c.html, c.sql), c.expected) << c.text;
    }
}

// The handler sees the page as it stands at its turn: earlier tags are replaced, later ones are
// not. In the third row the peeking tag reads the first three characters of the next tag, and that
// tag is still found and replaced afterwards, giving 1, then <@E, then 2.
TEST_F(RequestTest, HandlersSeeAndChangeTheTextAfterTheirTag) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"a<@ECHO VALUE=1>b<@ECHO VALUE=2>c", "a1b2c"},
        {"<@PEEK>xyz<@ECHO VALUE=1>", "xyzxyz1"},
        {"<@ECHO VALUE=1><@PEEK><@ECHO VALUE=2>", "1<@E2"},
        {"a<@ECHO VALUE=1>b<@CUT>c<@ECHO VALUE=2>", "a1bend"},
        {"a<@ECHO VALUE=1>b<@DROP>c<@ECHO VALUE=2>", "Dc2"},
        {"x<@BLOCK><@ECHO VALUE=1></@BLOCK>y<@ECHO VALUE=2>", "x[<@ECHO VALUE=1>]y2"},
        {"<@UNKNOWN><@ECHO VALUE=1><@UNKNOWN>", "<@UNKNOWN>1<@UNKNOWN>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Expand(c.text), c.expected) << c.text;
    }

    // Many tags in one page: each is replaced once, in order.
    std::string page;
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        // The output is shorter than the tag it replaces, so positions in the text shift with
        // every step. A slip in the bookkeeping would show as a lost or repeated number.
        page += "<p><@ECHO VALUE=" + std::to_string(i) + "></p>";
        expected += "<p>" + std::to_string(i) + "</p>";
    }
    EXPECT_EQ(Expand(page.c_str()), expected);
}

// The first tag takes 15 characters, so the second starts at 15. Replacing the first with one
// character pulls both the second tag and the limit back by 14. A limit of 15 becomes 1, exactly
// where the second tag now starts, so it stays. A limit of 16 becomes 2, and the tag is expanded
// although it ends well beyond the limit.
TEST_F(RequestTest, ExpansionLimitMovesWithEachReplacement) {
    const std::string text = "<@ECHO VALUE=a><@ECHO VALUE=b>";
    EXPECT_EQ(Expand(text.c_str(), false, false, 15), "a<@ECHO VALUE=b>")
        << "a tag starting at the limit stays";
    EXPECT_EQ(Expand(text.c_str(), false, false, 16), "ab");
    EXPECT_EQ(Expand(text.c_str(), false, false, 0), text);

    CText seam(text.c_str());
    // The same expansion through the interface the actions use. No limit is given, and both tags
    // are replaced.
    static_cast<IActionRequest&>(request).ExpandMetaTags(seam, {.displayText = 1});
    EXPECT_EQ(Str(seam), "ab");
}

// The options reach the handlers through the actions' seam, the display value is shared by the
// tags of one expansion, and an output expanded again (METAHTML) keeps the early flag, the SQL
// flag and the display value of its tag but not the HTML default.
TEST_F(RequestTest, ExpansionOptionsReachTheHandlers) {
    // The first tag sees 5 and raises the display value to 6. The nested expansion starts from 6
    // and raises its own copy, so the last tag still sees 6 and not 7.
    CText text("<@SEEN>|<@RESEEN ENCODING=METAHTML>|<@SEEN>");
    IActionRequest& seam = request;
    seam.ExpandMetaTags(text,
                        {.early = true, .encodeHtml = true, .encodeSql = true, .displayText = 5});
    EXPECT_EQ(Str(text), "e1h1s1d5|e1h0s1d6|e1h1s1d6");

    // Options left out count as off or 0, which is why all four parts read zero here.
    CText plain("<@SEEN>");
    seam.ExpandMetaTags(plain, {});
    EXPECT_EQ(Str(plain), "e0h0s0d0");
}

// The same page is expanded twice. Without the switch the handler's output and the rest of the
// page are kept; with it, one reported error empties the whole text. Clearing the errors in
// between makes the final count of 1 belong to the second run.
TEST_F(RequestTest, StopOnErrorEmptiesTheText) {
    EXPECT_EQ(Expand("<@FAIL> and the rest"), "fail and the rest");
    request.ClearErrors();
    request.SetStopOnError(true);
    EXPECT_EQ(Expand("<@FAIL> and the rest"), "");
    EXPECT_EQ(request.GetErrorCount(), 1);
}

// Covers the ways to report an error and the reading of the list afterwards. Without extra text
// the second message is a single blank and not an empty string, which code that prints the message
// has to allow for.
TEST_F(RequestTest, ReportErrorUsesTheTableAndTheExtraText) {
    request.ReportError(-10);
    CText extra("x");
    request.ReportError(-10, &extra);
    request.ReportError(-10, "y");
    request.ReportErrorRecord(kErrorClassSQL, 1045, 7, "driver says no", "");
    ASSERT_EQ(request.GetErrorCount(), 4);
    const CErrorArray& errors = request.GetErrors();
    EXPECT_EQ(Str(errors.ElementAt(0)->message1), "Invalid or empty variable name.");
    EXPECT_EQ(Str(errors.ElementAt(0)->message2), " ");
    EXPECT_EQ(Str(errors.ElementAt(1)->message2), "x");
    EXPECT_EQ(Str(errors.ElementAt(2)->message2), "y");
    EXPECT_EQ(errors.ElementAt(3)->errorClass, kErrorClassSQL);
    EXPECT_EQ(errors.ElementAt(3)->number2, 7);

    CText field;
    // Field names are matched without regard to case, as Number1, class and MESSAGE1 show. A name
    // that is not known empties the output and does not leave the earlier value in it.
    request.GetFirstErrorField("Number1", &field);
    EXPECT_EQ(Str(field), "-10");
    request.GetFirstErrorField("class", &field);
    EXPECT_EQ(Str(field), "Internal");
    request.GetFirstErrorField("nosuch", &field);
    EXPECT_EQ(Str(field), "");

    TErrorRecord first;
    // Popping copies the oldest record out and removes it. Of four errors three remain, and that
    // is the number ClearErrors then returns.
    EXPECT_TRUE(request.PopFirstError(&first));
    EXPECT_EQ(first.number1, -10);
    EXPECT_EQ(request.ClearErrors(), 3);
    EXPECT_TRUE(request.errorsClearedFlag);
    EXPECT_FALSE(request.PopFirstError(&first));
    request.GetFirstErrorField("MESSAGE1", &field);
    EXPECT_EQ(Str(field), "") << "no record: empty";
}

// The field starts with old text, so the empty result shows that it was overwritten and not merely
// left alone. No class name exists for 9.
TEST_F(RequestTest, ErrorFieldsOfAnUnknownClassAreEmpty) {
    request.ReportErrorRecord(9, -1, 0, "m", "n");
    CText field("old");
    request.GetFirstErrorField("CLASS", &field);
    EXPECT_EQ(Str(field), "");
}

// Errors take their place from the top of the request's file stack at the moment they are
// reported. The earlier record stays empty after a stack is attached.
TEST_F(RequestTest, ErrorsRecordWhereTheyHappened) {
    request.ReportError(-2);
    const TErrorRecord* bare = request.GetErrors().ElementAt(0);
    EXPECT_EQ(Str(bare->appFileName), "");
    EXPECT_EQ(Str(bare->appFilePath), "");
    EXPECT_EQ(Str(bare->position), "") << "no file on the stack";

    TNullSpecification action;
    action.SetName(CText("Show cart"));
    TFileStack stack;
    TFileStackRecord record;
    // The file name is the part of the path after the last slash, so this gives cart.zaf. The
    // folder is taken from its own field, and the position is the name of the current action.
    record.path = "/apps/shop/cart.zaf";
    record.folder = "/apps/shop/";
    record.action = &action;
    stack.Push(record);
    request.SetFileStack(&stack);
    request.ReportError(-2);
    const TErrorRecord* placed = request.GetErrors().ElementAt(1);
    EXPECT_EQ(Str(placed->appFileName), "cart.zaf");
    EXPECT_EQ(Str(placed->appFilePath), "/apps/shop/");
    EXPECT_EQ(Str(placed->position), "Show cart");

    ContainerAction container;
    stack.SetCurrentAction(&container);
    request.ReportError(-2);
    EXPECT_EQ(Str(request.GetErrors().ElementAt(2)->position), "") << "containers have no place";
    // The stack is a local variable and the request belongs to the fixture, so the pointer must be
    // cleared before the test returns.
    request.SetFileStack(nullptr);
}

// Error -1 empties the include cache before it is recorded, while another error, here -2, leaves
// the cache alone. Checking both shows that the code decides and not the reporting as such.
TEST_F(RequestTest, OutOfMemoryFlushesTheCachesFirst) {
    const std::string folder = corvane::test::MakeTempDir("oom-flush");
    corvane::test::WriteFile(folder + "/part.htm", "<p>part</p>");
    server.cachingEnabled = true;
    server.includeCachingEnabled = true;
    CText path((folder + "/part.htm").c_str());
    CText text;
    // Reading the file once puts it into the cache. Without the entry checked on the next line,
    // the final count of 0 would prove nothing.
    ASSERT_EQ(server.GetIncludeFile(&path, &text, &request), 0);
    ASSERT_EQ(server.CountCachedIncludes(), 1u);
    request.ReportError(-2);
    EXPECT_EQ(server.CountCachedIncludes(), 1u);
    request.ReportError(-1);
    EXPECT_EQ(server.CountCachedIncludes(), 0u);
}

// At level 2 an error goes straight to the server log. With no extra text the second message is
// one blank, and it is still written, so it is among the three blanks before the line end.
TEST_F(RequestTest, ErrorTraceLineCountsTheBlankDetail) {
    server.loggingLevel = 2;
    request.ReportError(-2);
    ASSERT_EQ(server.log.size(), 1u);
    const std::string& record = server.log[0];
    const std::string line = "\t\t[Error] -2 The specified object was not found.   \n";
    // The record begins with fields that vary, such as date and time, so just its tail is
    // compared. The size check keeps the subtraction below from wrapping around when the record is
    // too short.
    ASSERT_GE(record.size(), line.size());
    EXPECT_EQ(record.substr(record.size() - line.size()), line);
    EXPECT_TRUE(request.GetPendingLog().IsEmpty()) << "written out at level 2";

    server.loggingLevel = 0;
    request.ReportError(-2);
    EXPECT_EQ(server.log.size(), 1u) << "no trace at level 0";
}

// A line that starts with a bracketed label becomes a row with the label in bold, the elapsed time
// and the rest. Other lines fill one cell. Blanks in the label become non-breaking, a < is
// escaped, and the empty line adds no row, so five calls give four rows.
TEST_F(RequestTest, DebugTraceRowsFollowTheLineForm) {
    FakeClock clock(5000);
    request.StartTimer(CText("ELAPSED"));
    server.SetConfig("logToResults", "TRUE");
    // The timer was started at 5000 and the clock moves on by 94. The rows show 1566, which is 94
    // * 1000 / 60 with the fraction cut off.
    clock.Advance(94);
    request.WriteDebugLine(CText("[Warning] Missing argument: id"));
    request.WriteDebugLine(CText("no bracket"));
    request.WriteDebugLine(CText("[a b]c"));
    request.WriteDebugLine(CText("x < y"));
    request.WriteDebugLine(CText(""));
    const std::string trace = Str(request.GetDebugTrace());
    const std::string expected =
        "<tr><td valign=top colspan=2><b><tt>[Warning]</tt></td><td align=right valign=top>"
        "<b><tt>[1566]</tt></b></td><td valign=top><tt> Missing argument: id</tt></td></tr>\n"
        "<tr><td colspan=2><tt>no bracket</tt></td></tr>\n"
        "<tr><td valign=top colspan=2><b><tt>[a&nbsp;b]</tt></td><td align=right valign=top>"
        "<b><tt>[1566]</tt></b></td><td valign=top><tt>c</tt></td></tr>\n"
        "<tr><td colspan=2><tt>x &lt; y</tt></td></tr>\n";
    EXPECT_EQ(trace, expected);
}

// At level 1 the line is formatted and kept as pending on the request. Neither the server log nor
// the debug trace receives it.
TEST_F(RequestTest, LowLevelTracingOnlyKeepsTheLogRecord) {
    server.loggingLevel = 1;
    request.WriteDebugLine(CText("quiet"));
    EXPECT_TRUE(server.log.empty());
    EXPECT_TRUE(request.GetDebugTrace().IsEmpty());
    const std::string pending = Str(request.GetPendingLog());
    EXPECT_NE(pending.find("\t\tquiet\n"), std::string::npos);
}

// Once memory is low, the trace collected so far is thrown away for a warning, and the line that
// triggered the check is not added either.
TEST_F(RequestTest, LowMemoryDropsTheTraceForAWarning) {
    server.SetConfig("logToResults", "true");
    request.WriteDebugLine(CText(std::string(1100, 'z').c_str()));
    server.memoryLow = true;
    request.WriteDebugLine(CText("next"));
    const std::string trace = Str(request.GetDebugTrace());
    EXPECT_EQ(trace.find("zzz"), std::string::npos);
    EXPECT_NE(trace.find("<b>Memory is low!</b>  Debugging information will be truncated."),
              std::string::npos);
    EXPECT_EQ(trace.find("next"), std::string::npos);
}

// The setting has the last word: forced on, the request debugs without a file and its logging
// level becomes 3; forced off, it does not, even if the file asks for it. With an empty setting
// the file's own flag decides.
TEST_F(RequestTest, DebugModeSettingDecidesDebugging) {
    EXPECT_FALSE(request.IsDebugging());
    EXPECT_EQ(request.GetLoggingLevel(), 0);
    server.SetConfig("debugMode", "forceon");
    EXPECT_TRUE(request.IsDebugging());
    EXPECT_EQ(request.GetLoggingLevel(), 3);

    server.SetConfig("debugMode", "");
    TFileStack stack;
    TFileStackRecord record;
    record.debugEnabled = true;
    stack.Push(record);
    request.SetFileStack(&stack);
    EXPECT_TRUE(request.IsDebugging()) << "the file's Debug flag";
    server.SetConfig("debugMode", "ForceOff");
    EXPECT_FALSE(request.IsDebugging());
    request.SetFileStack(nullptr);
}

// Repeated names keep their values in order, and a lookup gives the first, so id is 7 and not 8.
// Post and plain arguments return 0 when found and -1 when missing; a missing search argument
// empties the output.
TEST_F(RequestTest, ArgumentsGiveTheirFirstValueAndWarnWhenMissing) {
    request.AddPostArg(CText("id"), CText("7"));
    request.AddPostArg(CText("id"), CText("8"));
    request.AddArg(CText("a"), CText("1"));
    request.AddSearchArg(CText("q"), CText("find"));
    CText value;
    EXPECT_EQ(request.GetPostArg(CText("id"), &value), 0);
    EXPECT_EQ(Str(value), "7");
    EXPECT_EQ(request.GetArg(CText("a"), &value), 0);
    request.GetSearchArg(CText("q"), &value);
    EXPECT_EQ(Str(value), "find");
    request.GetSearchArg(CText("none"), &value);
    EXPECT_EQ(Str(value), "");

    // The warnings about missing arguments are looked for in the debug trace, so debugging and the
    // output to the results are both switched on first.
    server.SetConfig("debugMode", "ForceOn");
    server.SetConfig("logToResults", "true");
    EXPECT_EQ(request.GetPostArg(CText("gone"), &value), -1);
    EXPECT_EQ(request.GetArg(CText("also"), &value), -1);
    const std::string trace = Str(request.GetDebugTrace());
    EXPECT_NE(trace.find("Missing post argument: gone"), std::string::npos);
    EXPECT_NE(trace.find("Missing argument: also"), std::string::npos);
}

// The client address is stored under its constant and read back as index 17, so the two must stay
// equal. Index 24 lies outside the table: storing there is ignored, and reading it, or -1, gives
// an empty text. Lookup by name ignores case.
TEST_F(RequestTest, CgiValuesByIndexAndName) {
    request.SetCgiVariable(kCgiClientIp, CText("10.0.0.9"));
    request.SetCgiVariable(kCgiHttpCookie, CText("a=b"));
    request.SetCgiVariable(24, CText("ignored"));
    CText value;
    request.GetCgiVariable(17, &value);
    EXPECT_EQ(Str(value), "10.0.0.9");
    request.GetCgiVariable(24, &value);
    EXPECT_EQ(Str(value), "");
    request.GetCgiVariable(-1, &value);
    EXPECT_EQ(Str(value), "");
    request.GetCgiVariableByName("client_ip", &value);
    EXPECT_EQ(Str(value), "10.0.0.9");
    request.GetCgiVariableByName("NOSUCH", &value);
    EXPECT_EQ(Str(value), "");
    request.GetCookieHeader(&value);
    EXPECT_EQ(Str(value), "a=b");
}

// Walks through small pieces of state in their initial condition and after a change. Generated
// names count up from 0, and the start row is 1 until set, returning to 1 when set to an empty
// text.
TEST_F(RequestTest, SmallStateOperations) {
    CText text;
    request.NextGeneratedName(&text);
    EXPECT_EQ(Str(text), "__t0");
    request.NextGeneratedName(&text);
    EXPECT_EQ(Str(text), "__t1");

    request.GetStartRowText(&text);
    EXPECT_EQ(Str(text), "1");
    request.SetStartRowText(CText("21"));
    request.GetStartRowText(&text);
    EXPECT_EQ(Str(text), "21");
    request.SetStartRowText(CText(""));
    request.GetStartRowText(&text);
    EXPECT_EQ(Str(text), "1");

    // With no file stack attached the name is the word NULL, while the file and action themselves
    // are null pointers.
    request.GetCurrentActionName(&text);
    EXPECT_EQ(Str(text), "NULL");
    EXPECT_EQ(request.GetCurrentFile(), nullptr);
    EXPECT_EQ(request.GetCurrentAction(), nullptr);

    EXPECT_EQ(request.GetCurrentItemNumber(), 0);
    TLoopRecord outer;
    outer.iteration = 3;
    TLoopRecord inner;
    inner.iteration = 7;
    // The innermost loop gives the item number, and popping it brings back the outer one. The
    // records belong to the caller and are passed by address, so they must live until they are
    // popped.
    request.PushLoop(&outer);
    request.PushLoop(&inner);
    EXPECT_EQ(request.GetCurrentItemNumber(), 7);
    request.PopLoop();
    EXPECT_EQ(request.GetCurrentItemNumber(), 3);
    request.PopLoop();
    // One pop more than there were pushes. It must be tolerated, and the number falls back to 0.
    request.PopLoop();
    EXPECT_EQ(request.GetCurrentItemNumber(), 0);

    uint64_t start = 0;
    // This timer exists although the test never started one, and its name is found in lower case
    // too.
    EXPECT_TRUE(request.GetTimer(CText("elapsed"), &start));
    EXPECT_FALSE(request.GetTimer(CText("other"), &start));
}

// EndWait returns true when no wait is open, in which case the counter of the test request does
// not move. It returns false when it has just closed one, so the result does not mean success.
TEST_F(RequestTest, WaitsPairUp) {
    EXPECT_TRUE(request.EndWait()) << "no wait open: nothing called";
    EXPECT_EQ(request.endWaits, 0);
    request.BeginWait();
    EXPECT_EQ(request.beginWaits, 1);
    EXPECT_FALSE(request.EndWait());
    EXPECT_EQ(request.endWaits, 1);
    EXPECT_TRUE(request.EndWait());
}

// The header text comes from the server's settings and is expanded like a page, which turns the
// tag at its end into an exclamation mark. The second call finds the header already sent and adds
// nothing.
TEST_F(RequestTest, HeaderIsSentOnce) {
    server.SetConfig("httpHeader", "Content-Type: text/plain<@ECHO VALUE=!>");
    request.SendHttpHeaderOnce();
    request.SendHttpHeaderOnce();
    ASSERT_EQ(request.headers.size(), 1u);
    EXPECT_EQ(request.headers[0], "Content-Type: text/plain!");
    EXPECT_TRUE(request.IsHeaderSent());
}

// The first expression that gives a text makes the key, with USR@ put in front. Here the first is
// empty and the second gives abc. An empty result, as in the call before the expressions were set,
// is not kept and does not block a later key.
TEST_F(RequestTest, UserKeyFallsBackAndIsKeptOnceMade) {
    CText key;
    request.GetUserKey(&key);
    EXPECT_EQ(Str(key), "") << "both expressions empty";

    request.SetUserKeyExpressions(CText("<@EMPTY>"), CText("<@ECHO VALUE=abc>"));
    request.GetUserKey(&key);
    EXPECT_EQ(Str(key), "USR@abc");
    request.SetScopeKey(kScopeDomain, CText("DOM@x"));
    // The scope is found by comparing with the request's keys without regard to case. An empty key
    // belongs to no scope, although some scopes have an empty key themselves.
    EXPECT_EQ(request.GetScopeIdOfKey(CText("usr@ABC")), kScopeUser);
    EXPECT_EQ(request.GetScopeIdOfKey(CText("LOC@1")), kScopeLocal);
    EXPECT_EQ(request.GetScopeIdOfKey(CText("dom@X")), kScopeDomain);
    EXPECT_EQ(request.GetScopeIdOfKey(CText("")), kScopeUnknown);
    EXPECT_EQ(request.GetScopeIdOfKey(CText("nope")), kScopeUnknown);

    // System and immediate scopes have no key. The old text shows that the output is emptied for
    // them.
    CText scopeKey("old");
    request.GetScopeKey(kScopeSystem, &scopeKey);
    EXPECT_EQ(Str(scopeKey), "");
    request.GetScopeKey(kScopeImmediate, &scopeKey);
    EXPECT_EQ(Str(scopeKey), "");
    request.GetScopeKey(kScopeUser, &scopeKey);
    EXPECT_EQ(Str(scopeKey), "USR@abc");
}

// The system setting comes first: unless it is on, it is the answer, whatever the application
// says. When it is on, a value set by the application replaces it. An application can therefore
// switch a feature off for itself but not on against the server.
TEST_F(RequestTest, FeatureSwitchesReadSystemThenApplication) {
    const struct {
        const char* system;
        const char* application;
        const char* expected;
    } cases[] = {
        {"off", "on", "off"},
        {"ON", "off", "off"},
        {"on", "", "on"},
        {"", "on", ""},
    };
    request.SetScopeKey(kScopeApplication, CText("APP@1"));
    for (const auto& c : cases) {
        server.SetConfig("javaSwitch", c.system);
        server.SetApplicationValue("APP@1", "javaSwitch", c.application);
        CText value;
        request.GetFeatureSwitch("javaSwitch", value);
        EXPECT_EQ(Str(value), c.expected) << c.system << "/" << c.application;
    }
    // A request without an application key has nothing to look up in the second step, so the
    // system value stands.
    TestRequest noApp(&server);
    server.SetConfig("javaSwitch", "on");
    CText value;
    noApp.GetFeatureSwitch("javaSwitch", value);
    EXPECT_EQ(Str(value), "on");
}

TEST_F(RequestTest, FormatsTheCurrentTime) {
    char year[8];
    // The expected year is taken from local time, since that is how the request formats the
    // current time.
    const std::time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    std::strftime(year, sizeof year, "%Y", &local);

    CText out;
    request.FormatNowDate(&out, CText("'%Y'"), CText(""));
    EXPECT_EQ(Str(out), year) << "the format is unquoted";
    // A suffix is added after one blank and then expanded as page text, so the tag contributes x.
    request.FormatNowDate(&out, CText("%Y"), CText("<@ECHO VALUE=x>"));
    EXPECT_EQ(Str(out), std::string(year) + " x") << "suffix added and expanded";
    request.FormatNowTime(&out, CText("%Z%Y%Z"), CText(""));
    EXPECT_EQ(Str(out), year) << "%Z is removed";

    // With an empty format the one from the settings is used. The suffix is then left out, as the
    // expected text shows.
    server.SetConfig("dateFormat", "Y%Y");
    request.FormatNowDate(&out, CText(""), CText("ignored"));
    EXPECT_EQ(Str(out), std::string("Y") + year);
    request.FormatNowTimestamp(&out, CText(""), CText(""));
    EXPECT_EQ(out.GetCharCount(), 19u) << "the server's default timestamp format";
    request.FormatNowDate(&out, CText(std::string(200, 'A').c_str()), CText(""));
    EXPECT_EQ(Str(out), "") << "too long for the 128-byte buffer";
}

// Results are stored under the action's name with two underscores in front, so asking for find
// reads __find. Columns count from 1, and the value is taken from row 1.
TEST_F(RequestTest, ActionResultColumnReadsRowOne) {
    Array result("__find", "LOC@1", &server.local, 2, 2);
    result.SetElement(1, 2, "second", 6);
    server.local.Assign(nullptr, "__find", "LOC@1", result);
    server.local.SetScalar(nullptr, "__plain", "LOC@1", "s", 1, 0, nullptr);
    CText out("old");
    request.GetActionResultColumn(CText("find"), 2, &out);
    EXPECT_EQ(Str(out), "second");
    const struct {
        const char* action;
        int32_t column;
    } empties[] = {{"find", 0}, {"find", 3}, {"missing", 1}, {"plain", 1}};
    // Columns 0 and 3 lie outside the two-column result, one action has no result, and one name
    // holds a plain value and not an array. In each case the old text must be replaced by an empty
    // one.
    for (const auto& c : empties) {
        out.AssignString("old");
        request.GetActionResultColumn(CText(c.action), c.column, &out);
        EXPECT_EQ(Str(out), "") << c.action << " " << c.column;
    }
}

// The path prefix is cut off before the server resolves the path, so /virtual/inc/part.htm is
// looked up as /inc/part.htm. The preparation step is counted even though the file does not exist.
TEST_F(RequestTest, IncludesAndPaths) {
    request.SetPathPrefix(CText("/virtual"));
    CText path("/virtual/inc/part.htm");
    CText text;
    EXPECT_EQ(request.IncludeFile(&path, &text), -2) << "no such file";
    EXPECT_EQ(request.includePreparations, 1);
    ASSERT_EQ(server.resolvedPaths.size(), 1u);
    EXPECT_EQ(server.resolvedPaths[0], "/inc/part.htm");
    server.resolvedPaths.clear();

    const struct {
        const char* path;
        const char* resolved;
        const char* folder;
    } cases[] = {
        {"a/b/c.htm", "/a/b/c.htm", "/a/b"}, {"/top.htm", "/top.htm", "/"},
        {"plain.htm", "/plain.htm", "/"},    {"", "/", "/"},
        {"<@ECHO VALUE=d>/e", "/d/e", "/d"},
    };
    // Paths are expanded first and then given a leading slash. The folder comes without a trailing
    // slash except for the root, so a/b/c.htm gives /a/b and plain.htm gives a single slash.
    for (const auto& c : cases) {
        CText resolved(c.path);
        CText folder;
        EXPECT_EQ(request.ResolveVirtualPath(&resolved, &folder), 0);
        EXPECT_EQ(Str(resolved), c.resolved) << c.path;
        EXPECT_EQ(Str(folder), c.folder) << c.path;
    }
}

// The record is a line of nine fields separated by tabs, in a fixed order that readers of the log
// depend on. The clock is faked so that the elapsed field can be compared exactly.
TEST_F(RequestTest, LogRecordHoldsTheRequestsFields) {
    FakeClock clock(10000);
    request.SetRequestNumber(12);
    request.SetCgiVariable(kCgiClientIp, CText("10.1.2.3"));
    request.SetUserKeyExpressions(CText("u"), CText(""));
    server.block[3] = 3;
    // The timer starts 250 before the faked time, and 250 * 1000 / 60 gives the 4166 expected
    // below, with the fraction cut off.
    request.SetTimer(CText("ELAPSED"), 10000 - 250);
    CText record;
    server.FormatLogLine(&record, CText("message"), CText("fallback"), &request);
    std::vector<std::string> fields;
    std::stringstream stream(Str(record));
    std::string field;
    // Splitting at tabs keeps empty fields between two tabs, so the positions stay fixed. The line
    // end is not a separator here and remains in the last field.
    while (std::getline(stream, field, '\t')) {
        fields.push_back(field);
    }
    ASSERT_EQ(fields.size(), 9u);
    EXPECT_EQ(fields[0].size(), 10u) << "dd/mm/yyyy";
    EXPECT_EQ(fields[1].size(), 8u) << "hh:mm:ss";
    EXPECT_EQ(fields[2], "10.1.2.3");
    EXPECT_EQ(fields[3], "USR@u");
    EXPECT_EQ(fields[4], "12");
    EXPECT_EQ(fields[5], "3");
    EXPECT_EQ(fields[6], "4166");
    EXPECT_EQ(fields[7], "");
    EXPECT_EQ(fields[8], "message\n");

    CText bare;
    server.FormatLogLine(&bare, CText("m"), CText("fallback"), nullptr);
    const std::string text = Str(bare);
    // Date, tab, time and tab take the first 20 characters. Without a request the address, number
    // and elapsed time are empty, and the fallback text stands where the user key would be.
    EXPECT_EQ(text.substr(20), "\tfallback\t\t3\t\t\tm\n") << "empty fields keep their tabs";
}

// A reference text alone is not enough to reach an object. The variable must be flagged as a
// reference, must not be flagged as null, and the address must be registered as live at the time
// of the call.
TEST_F(RequestTest, ObjectVariablesHoldCheckedReferenceTexts) {
    int facade = 0;  // stands for an object facade: only its address matters here
    CText reference;
    FormatObjectPointerText(&facade, &reference);
    auto store = [this](const char* name, const CText& text, uint32_t flags) {
        server.local.SetScalar(nullptr, name, "system", text.GetString(), text.GetCharCount(),
                               flags, nullptr);
    };
    store("obj", reference, Variable::kObjectReference | Variable::kHasReleaseCallback);
    store("plain", reference, 0);
    store("nil", CText("(nil)"), Variable::kObjectReference);
    // This one holds a valid text and the reference flag, so nothing but the null flag can be the
    // reason for its empty answer.
    store("nullobj", reference, Variable::kObjectReference | Variable::kNullObject);

    auto* expected = reinterpret_cast<MetaObj::CMetaObject*>(&facade);
    EXPECT_EQ(request.GetObjectFromVariable(CText("obj"), CText("")), nullptr)
        << "an object nobody registered is never handed out";
    // The same variable that gave nothing a moment ago now gives the object, so registration is
    // checked at each lookup and not when the variable is stored.
    RegisterLiveObject(&facade);
    EXPECT_EQ(request.GetObjectFromVariable(CText("obj"), CText("")), expected);
    EXPECT_EQ(request.GetObjectFromVariable(CText("plain"), CText("")), nullptr);
    EXPECT_EQ(request.GetObjectFromVariable(CText("nil"), CText("")), nullptr);
    EXPECT_EQ(request.GetObjectFromVariable(CText("nullobj"), CText("")), nullptr);
    EXPECT_EQ(request.GetObjectFromVariable(CText("missing"), CText("")), nullptr);
    // The text in the variable has not changed, yet it must stop working as soon as the address is
    // withdrawn, since the memory behind it may be gone or reused.
    UnregisterLiveObject(&facade);
    EXPECT_EQ(request.GetObjectFromVariable(CText("obj"), CText("")), nullptr)
        << "released objects are not found through old texts";
}

TEST_F(RequestTest, ServicesTheActionsAskFor) {
    IActionRequest& seam = request;
    CText out;
    EXPECT_EQ(seam.GetVariableText(CText(""), CText(""), out), -10);
    EXPECT_EQ(request.GetErrorCount(), 1) << "an empty name is reported";
    // A name that is not found returns -2 but reports nothing, which the count of 2 further down
    // confirms.
    EXPECT_EQ(seam.GetVariableText(CText("nothing"), CText(""), out), -2);
    seam.AssignVariable(CText("x"), CText("local"), CText("42"));
    EXPECT_EQ(seam.GetVariableText(CText("x"), CText("local"), out), 0);
    EXPECT_EQ(Str(out), "42");
    seam.AssignVariable(CText(""), CText("local"), CText("1"));
    EXPECT_EQ(request.GetErrorCount(), 2);

    CText expression("1 + 2 * 3");
    seam.PrepareCalcExpression(expression);
    // The result replaces the expression in the same text object. Multiplication binds tighter
    // than addition, so 1 + 2 * 3 gives 7 and not 9.
    EXPECT_EQ(seam.EvaluateCalc(CText("."), CText(""), CText(""), expression), 0);
    EXPECT_EQ(Str(expression), "7");
    EXPECT_GT(seam.CompareCalc(CText("."), CText(""), CText(""), CText("10"), CText("9")), 0)
        << "numbers compare as numbers";
    CText broken("1 +");
    // A failed calculation still leaves a usable number in the text, so callers have to look at
    // the status to tell it from a real 0.
    EXPECT_NE(seam.EvaluateCalc(CText("."), CText(""), CText(""), broken), 0);
    EXPECT_EQ(Str(broken), "0");
    EXPECT_EQ(request.GetErrorCount(), 3) << "the calculator reports on the request";

    EXPECT_EQ(seam.MapObjectStatusToError(0xFFFF), -821);
    seam.SetInLoop(true);
    EXPECT_TRUE(request.IsInLoop());
    seam.StoreItemInVariable(nullptr, CText("item"), CText("local"));
    EXPECT_EQ(server.storedItems, (std::vector<std::string>{"item"}));

    server.serviceValue = 9;
    uint32_t value = 0;
    EXPECT_TRUE(seam.GetServerServiceValue(value));
    EXPECT_EQ(value, 9u);

    // The path is built from the prefix, the folder of the file on top of the stack and the given
    // path, which makes /srv, /apps/shop/ and data/list.txt into one.
    server.SetConfig("absolutePathPrefix", "/srv");
    TFileStack stack;
    TFileStackRecord record;
    record.folder = "/apps/shop/";
    stack.Push(record);
    request.SetFileStack(&stack);
    CText path("data/list.txt");
    seam.ResolveAppFilePath(path);
    EXPECT_EQ(Str(path), "/srv/apps/shop/data/list.txt");
    CText absolute("/etc/list.txt");
    seam.ResolveAppFilePath(absolute);
    EXPECT_EQ(Str(absolute), "/srv/etc/list.txt") << "an absolute path stays below the prefix";
    // The first two steps up leave shop and apps, and the third would leave the prefix itself, so
    // the whole path is dropped and not shortened to something inside.
    CText climbing("../../../etc/passwd");
    seam.ResolveAppFilePath(climbing);
    EXPECT_EQ(Str(climbing), "") << "a path that climbs out of the prefix names no file";
    request.SetFileStack(nullptr);

    request.SetDecimalChar(CText(","));
    seam.GetDecimalChar(out);
    EXPECT_EQ(Str(out), ",");
}

// While one request has a transaction open on a blocking server, a second request on another
// thread has to wait. The lock knows its holder by thread, which is why a real second thread is
// needed.
TEST_F(RequestTest, TransactionLockSerialisesRequests) {
    server.transactionBlocking = true;
    request.SetTransactionOpen(true);
    EXPECT_TRUE(request.IsInTransaction());
    EXPECT_TRUE(IsTransactionLockHeldByCurrentThread());

    std::promise<void> started;
    // The launch policy is given so that the work starts on its own thread at once. A deferred
    // start would run it on this thread when the result is fetched.
    auto second = std::async(std::launch::async, [&] {
        TestRequest other(&server);
        started.set_value();
        other.SetTransactionOpen(true);  // waits for the first transaction to end
        const bool held = IsTransactionLockHeldByCurrentThread();
        other.SetTransactionOpen(false);
        return held;
    });
    // Waiting for the signal makes sure the second thread is running before the 50 milliseconds
    // are measured. The timeout then means that it is held up by the lock and not merely slow to
    // start.
    started.get_future().wait();
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    // The first transaction has to end before the result is fetched. The other way round both
    // threads would wait for each other.
    request.SetTransactionOpen(false);
    EXPECT_TRUE(second.get());
    EXPECT_FALSE(request.IsInTransaction());
    EXPECT_EQ(request.GetTransactionSource(), nullptr);
    EXPECT_FALSE(IsTransactionLockHeld());

    // With blocking switched off a transaction can still be opened, but the lock stays free. The
    // request closes it again so that no open transaction is left for the end of the fixture.
    server.transactionBlocking = false;
    request.SetTransactionOpen(true);
    EXPECT_FALSE(IsTransactionLockHeld()) << "only a serialising server takes the lock";
    request.SetTransactionOpen(false);
}

}  // namespace
