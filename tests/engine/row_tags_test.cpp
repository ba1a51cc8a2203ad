// The row loops and their read-outs (@ROWS, @FOR, @ERRORS, @COLS, @COL, @CURROW, @CURCOL,
// @NUMROWS, @NUMCOLS, @ABSROW) through the real expansion.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/query_thread.h"
#include "engine/vocabulary.h"
#include "support/page_harness.h"
#include "support/test_server_context.h"
#include "support/text_string.h"

namespace {

using corvane::test::CheckPage;
using corvane::test::ErrorList;
using corvane::test::PageCase;
using corvane::test::PageHarness;
using corvane::test::Str;

// All nine cells differ, so an output shows which row and column it came from: column 1 holds
// letters from a, column 2 digits and column 3 letters from x.
void ThreeRows(PageHarness& h) {
    h.SetArray("local", "t", {{"a", "1", "x"}, {"b", "2", "y"}, {"c", "3", "z"}});
}

// START and STOP are both included, and STEP=2 over three rows visits 1 and 3, which gives "xz". A
// step that leads away from STOP runs no pass. An array that is missing, unnamed or not an array
// gives an empty text without an error, and a loop without its end tag stays in the page as text.
TEST(RowLoopTags, RowsPagesGiveTheirOutputs) {
    const PageCase cases[] = {
        {.page = "<@ROWS ARRAY=t><@COL 1></@ROWS>", .setup = ThreeRows, .text = "abc"},
        {.page = "<@ROWS ARRAY=t START=3 STOP=1 STEP=-1><@CURROW></@ROWS>",
         .setup = ThreeRows,
         .text = "321"},
        {.page = "<@ROWS ARRAY=t START=2 STOP=2><@COL 2></@ROWS>", .setup = ThreeRows, .text = "2"},
        {.page = "<@ROWS ARRAY=t START=3 STOP=1 STEP=1>x</@ROWS>", .setup = ThreeRows, .text = ""},
        // The array's bound ends a loop whose STOP lies past it.
        {.page = "<@ROWS ARRAY=t STOP=10><@CURROW></@ROWS>", .setup = ThreeRows, .text = "123"},
        {.page = "<@ROWS ARRAY=t STEP=2><@COL 3></@ROWS>", .setup = ThreeRows, .text = "xz"},
        // Without ARRAY the loop walks the action's result set.
        {.page = "<@ROWS><@COL 1>;</@ROWS>",
         .setup =
             [](PageHarness& h) {
                 h.SetArray("local", "resultSet", {{"r1"}, {"r2"}});
             },
         .text = "r1;r2;"},
        {.page = "[<@ROWS ARRAY=missing>x</@ROWS>]", .text = "[]"},
        {.page = "[<@ROWS ARRAY=''>x</@ROWS>]", .setup = ThreeRows, .text = "[]"},
        {.page = "[<@ROWS ARRAY=s>x</@ROWS>]",
         .setup = [](PageHarness& h) { h.SetVariable("local", "s", "text"); },
         .text = "[]"},
        {.page = "<@ROWS ARRAY=t>x", .setup = ThreeRows, .text = "<@ROWS ARRAY=t>x"},
        // Column read-outs: out of range gives nothing and skips FORMAT.
        {.page = "<@ROWS ARRAY=t START=1 STOP=1>[<@COL 0>][<@COL 4 FORMAT='num:comma-integer'>]"
                 "</@ROWS>",
         .setup = ThreeRows,
         .text = "[][]"},
        {.page = "<@ROWS ARRAY=t STOP=1><@COL 2 FORMAT='num:comma-integer'></@ROWS>",
         .setup =
             [](PageHarness& h) {
                 // The number needs at least four digits, or the format would have no separator to
                 // add.
                 h.SetArray("local", "t", {{"a", "1234"}});
             },
         .text = "1,234"},
        // Cells are HTML-encoded in the passes.
        {.page = "<@ROWS ARRAY=t><@COL 1></@ROWS>",
         .setup = [](PageHarness& h) { h.SetArray("local", "t", {{"<b>"}}); },
         .text = "&lt;b&gt;"},
        // Nested loops: the read-outs see the innermost loop.
        {.page = "<@ROWS ARRAY=t STOP=2><@FOR START=1 STOP=2><@CURROW></@FOR><@COL 1>|</@ROWS>",
         .setup = ThreeRows,
         .text = "12a|12b|"},
        {.page = "<@ROWS ARRAY=t STOP=2><@ROWS ARRAY=u><@COL 1></@ROWS><@COL 1>.</@ROWS>",
         .setup =
             [](PageHarness& h) {
                 // The inner loop has its own array, so its @COL gives p and q. Once it ends, @COL
                 // reads the outer loop's row again, which gives "pqa" for the first row and "pqb"
                 // for the second.
                 ThreeRows(h);
                 h.SetArray("local", "u", {{"p"}, {"q"}});
             },
         .text = "pqa.pqb."},
        {.page = "[<@CURROW>][<@CURCOL>][<@ABSROW>]", .text = "[0][0][0]"},
        {.page = "<@ROWS ARRAY=t STOP=2><@ABSROW>,</@ROWS>", .setup = ThreeRows, .text = "1,2,"},
    };
    for (const PageCase& pageCase : cases) {
        CheckPage(pageCase);
    }
}

// @BREAK drops the rest of its pass and ends the loop, so the dot after 2 is missing: "1.2".
// @CONTINUE drops the rest of the pass alone, giving "1.23.". @EXIT ends the page too, so "after"
// is not written.
TEST(RowLoopTags, LoopControlAndForCounts) {
    const PageCase cases[] = {
        {.page = "[<@FOR>x</@FOR>]", .text = "[]"},
        {.page = "<@FOR START=1 STOP=3><@CURROW></@FOR>", .text = "123"},
        {.page = "<@FOR START=5 STOP=1 STEP=-2><@CURROW>,</@FOR>", .text = "5,3,1,"},
        {.page = "<@FOR START=0 STOP=0>once</@FOR>", .text = "once"},
        {.page = "<@FOR START=1 STOP=3>x", .text = "<@FOR START=1 STOP=3>x"},
        {.page = "<@FOR START=1 STOP=5><@CURROW><@IF EXPR='<@CURROW>=2'><@BREAK></@IF>.</@FOR>",
         .text = "1.2"},
        {.page = "<@FOR START=1 STOP=3><@CURROW><@IF EXPR='<@CURROW>=2'><@CONTINUE></@IF>.</@FOR>",
         .text = "1.23."},
        {.page = "a<@FOR START=1 STOP=3><@CURROW><@EXIT>b</@FOR>after", .text = "a1"},
        {.page = "<@ROWS ARRAY=t><@COL 1><@BREAK>x</@ROWS>y", .setup = ThreeRows, .text = "ay"},
        {.page = "<@FOR START=1 STOP=2><b></@FOR>", .text = "<b><b>"},
        // A pass that records an error ends @FOR after that pass.
        {.page = "<@FOR START=1 STOP=3><@CURROW><@COLS>x</@COLS></@FOR>tail",
         .text = "1<@COLS>x</@COLS>",
         .errors = {{-12, ""}}},
    };
    for (const PageCase& pageCase : cases) {
        CheckPage(pageCase);
    }
}

// @COL without a number reads the column @COLS has reached. @COLS needs a @ROWS loop around it:
// alone or inside @FOR, which has no row to walk, it reports -12 and its text stays in the page.
TEST(RowLoopTags, ColsWalksTheColumnsOfTheInnermostRowsLoop) {
    const PageCase cases[] = {
        {.page = "<@ROWS ARRAY=t STOP=1><@COLS>[<@CURCOL>=<@COL>]</@COLS></@ROWS>",
         .setup = ThreeRows,
         .text = "[1=a][2=1][3=x]"},
        {.page = "<@ROWS ARRAY=t STOP=1><@COLS><@COL><@BREAK>!</@COLS></@ROWS>",
         .setup = ThreeRows,
         .text = "a"},
        {.page =
             "<@ROWS ARRAY=t STOP=1><@COLS><@COL><@IF EXPR='<@CURCOL>=2'><@CONTINUE></@IF>.</@COLS>"
             "</@ROWS>",
         .setup = ThreeRows,
         .text = "a.1x."},
        {.page = "<@COLS>x</@COLS>", .text = "<@COLS>x</@COLS>", .errors = {{-12, ""}}},
        {.page = "<@FOR START=1 STOP=1><@COLS>x</@COLS></@FOR>",
         .text = "<@COLS>x</@COLS>",
         .errors = {{-12, ""}}},
    };
    for (const PageCase& pageCase : cases) {
        CheckPage(pageCase);
    }
}

// Without ARRAY the counts are those of the loop around the tag, or else of the result set, and 0
// when there is neither. An ARRAY that names no variable gives an empty text and not 0.
TEST(RowLoopTags, CountsOfArrays) {
    const PageCase cases[] = {
        {.page = "<@NUMROWS>/<@NUMCOLS>", .text = "0/0"},
        {.page = "<@NUMROWS ARRAY=t>/<@NUMCOLS ARRAY=t>", .setup = ThreeRows, .text = "3/3"},
        {.page = "[<@NUMROWS ARRAY=nothing>]", .text = "[]"},
        {.page = "<@NUMROWS>",
         .setup =
             [](PageHarness& h) {
                 h.SetArray("local", "resultSet", {{"1"}, {"2"}});
             },
         .text = "2"},
        {.page = "<@ROWS ARRAY=t STOP=1><@NUMROWS>x<@NUMCOLS></@ROWS>",
         .setup =
             [](PageHarness& h) {
                 h.SetArray("local", "t", {{"a", "b"}});
             },
         .text = "1x2"},
    };
    for (const PageCase& pageCase : cases) {
        CheckPage(pageCase);
    }
}

TEST(RowLoopTags, ErrorsWalksTheRecordsPresentWhenItStarts) {
    PageHarness page;
    page.Request().ReportError(-12);
    page.Request().ReportError(-21);
    page.Request().ReportError(-603, "detail");
    // @ERROR reads the oldest record, and the three outputs differ because each pass takes its own
    // record away. The list is therefore empty after the loop.
    EXPECT_EQ(page.Expand("<@ERRORS>[<@ERROR NUMBER1>]</@ERRORS>"), "[-12][-21][-603]");
    EXPECT_TRUE(page.Errors().empty());

    // A body that raises an error each pass ran for ever; now the new records stay for later.
    page.Request().ReportError(-12);
    page.Request().ReportError(-12);
    // Two records are present at the start, so there are two passes. Each uses up one record and
    // its @COLS adds a new -12, which leaves two records at the end.
    EXPECT_EQ(page.Expand("<@ERRORS><@ERROR NUMBER1><@COLS>x</@COLS>;</@ERRORS>"),
              "-12<@COLS>x</@COLS>;-12<@COLS>x</@COLS>;");
    EXPECT_EQ(page.Errors(), (ErrorList{{-12, ""}, {-12, ""}}));

    PageHarness empty;
    EXPECT_EQ(empty.Expand("[<@ERRORS>x</@ERRORS>]"), "[]");
}

TEST(RowLoopTags, EarlyPassExpandsLoopInvariantsOnce) {
    PageHarness page;
    ThreeRows(page);
    // @ERRORS runs in the loop's early pass, once: each pass then repeats what it made.
    page.Request().ReportError(-12);
    // Three rows share the one E made by the early pass, although the single record is gone by
    // then. @COL depends on the row, so it has to wait for the passes.
    EXPECT_EQ(page.Expand("<@ROWS ARRAY=t><@ERRORS>E</@ERRORS><@COL 1></@ROWS>"), "EaEbEc");
    EXPECT_TRUE(page.Errors().empty());
}

// A request that asks itself to stop after a number of loop passes, as the server's time-out
// does, and records what is streamed to the client.
class LimitedRequest : public corvane::test::TestRequest {
public:
    LimitedRequest(TServerContext* context, int limit) : TestRequest(context), limit_(limit) {}
    void OnLoopPass(int32_t) override {
        // The count goes up before the comparison, so a limit of 3 asks to stop on the third pass.
        // With >= the request is asked again on later passes too.
        if (++passes >= limit_) {
            AskToStop();
        }
    }
    // The pieces are kept in the order they are sent, so a test can check where the page was cut.
    void WriteToClient(const CText& text) override { pieces.push_back(Str(text)); }

    int passes = 0;
    std::vector<std::string> pieces;

private:
    int limit_;
};

class RowLoopTagsRequests : public ::testing::Test {
protected:
    // The vocabulary is set up before each test and freed after it, as these tests build their
    // requests directly and have no PageHarness.
    RowLoopTagsRequests() { ServerVocabulary(); }
    ~RowLoopTagsRequests() override { FreeServerVocabulary(); }

    // Returns what is left in the text after expansion. Pieces already streamed to the client are
    // not in it; they are found in the request's own list.
    std::string Expand(TQueryThread& request, const char* page) {
        CText text(page);
        request.ExpandMetaTags(&text, {.displayText = 1});
        return Str(text);
    }

    corvane::test::TestServerContext server;
};

TEST_F(RowLoopTagsRequests, RunawayCountEndsWithTimeoutAndKeepsItsOutput) {
    LimitedRequest request(&server, 3);
    // The loop stops after three passes, but the page goes on: the text made so far stays and "b"
    // still follows.
    EXPECT_EQ(Expand(request, "a<@FOR STOP=2000000000>x</@FOR>b"), "axxxb");
    EXPECT_EQ(request.passes, 3);
    // Asserted, because the next line reads the first record and needs one to be there.
    ASSERT_EQ(request.GetErrorCount(), 1);
    EXPECT_EQ(request.GetErrors().ElementAt(0)->number1, -21);

    // The hook also runs for a pass that a @BREAK ends.
    LimitedRequest breaking(&server, 100);
    EXPECT_EQ(Expand(breaking, "<@FOR START=1 STOP=5>x<@BREAK>y</@FOR>"), "x");
    EXPECT_EQ(breaking.passes, 1);
}

TEST_F(RowLoopTagsRequests, NestedLoopsEndTogetherAndReportOnce) {
    LimitedRequest request(&server, 2);
    // The two inner passes reach the limit. The inner loop ends, the outer pass still writes its
    // dot, and then the outer loop ends as well. Both stop for the same request, yet one error is
    // recorded.
    EXPECT_EQ(Expand(request, "<@FOR STOP=1000><@FOR STOP=1000>y</@FOR>.</@FOR>"), "yy.");
    EXPECT_EQ(request.GetErrorCount(), 1);
}

TEST_F(RowLoopTagsRequests, PushSendsThePageInPiecesWhileStreaming) {
    LimitedRequest request(&server, 1000);
    request.SetStreaming(true);
    // The header is held back until something is sent, so it must come out once, in front of the
    // first piece.
    request.SetPendingHeader(CText("H:"));
    // A piece goes out after every second pass: "top12" with the header after pass 2 and "34"
    // after pass 4. Pass 5 completes no pair, so "5end" stays in the text.
    EXPECT_EQ(Expand(request, "top<@FOR START=1 STOP=5 PUSH=2><@CURROW></@FOR>end"), "5end");
    EXPECT_EQ(request.pieces, (std::vector<std::string>{"H:top12", "34"}));
    EXPECT_TRUE(request.GetPendingHeader().IsEmpty());

    LimitedRequest quiet(&server, 1000);
    // Without streaming, PUSH changes nothing: the whole page stays in the text and no piece is
    // sent.
    EXPECT_EQ(Expand(quiet, "top<@FOR START=1 STOP=5 PUSH=2><@CURROW></@FOR>"), "top12345");
    EXPECT_TRUE(quiet.pieces.empty());
}

}  // namespace
