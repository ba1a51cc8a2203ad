// @CALC, @INCLUDE, the @IF family, @COMMENT, @DEBUG, @EXIT, @BREAK and @CONTINUE through the
// real expansion, and the loop counter and the row operations the loop and array tags share.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/calc_evaluator.h"
#include "engine/query_thread.h"
#include "engine/tag_helpers.h"
#include "engine/variable.h"
#include "support/page_harness.h"

namespace {

using corvane::test::CheckPage;
using corvane::test::PageCase;
using corvane::test::PageHarness;
using corvane::test::Str;
using corvane::test::TempFolder;

TEST(ControlTags, PagesGiveTheirOutputs) {
    // Several outputs fix a rule that is easy to miss. A line break right after a closing @IF is
    // swallowed, a block without its closing tag stays in the page as text, comments nest, and
    // @EXIT inside an @IF also drops the text after that @IF. @BREAK and @CONTINUE outside a loop
    // vanish without ending the text. The body of @DEBUG appears only when logToResults is on.
    const PageCase cases[] = {
        {.page = "<@CALC EXPR='1+2*3'>", .text = "7"},
        {.page = "<@CALC EXPR='10/4' PRECISION=2>", .text = "2.50"},
        {.page = "<@CALC EXPR=''>", .text = ""},
        {.page = "<@CALC EXPR='<@LENGTH abcd>*2'>", .text = "8"},
        {.page = "<@CALC EXPR='1234567' FORMAT='num:comma-integer'>", .text = "1,234,567"},
        {.page = "<@IF EXPR='1'>yes<@ELSE>no</@IF>", .text = "yes"},
        {.page = "<@IF EXPR='0'>yes<@ELSE>no</@IF>", .text = "no"},
        {.page = "<@IF 0>a<@ELSEIF 1>b<@ELSE>c</@IF>", .text = "b"},
        {.page = "<@IFEQUAL abc ABC>same<@ELSE>differ</@IFEQUAL>", .text = "same"},
        {.page = "<@IFEMPTY ''>empty</@IF>", .text = "empty"},
        {.page = "<@IF 1>x</@IF>\r\ny", .text = "xy"},
        {.page = "<@IF 1>x", .text = "<@IF 1>x"},
        {.page = "a<@COMMENT>hidden<@COMMENT>inner</@COMMENT>still</@COMMENT>b", .text = "ab"},
        {.page = "a<@COMMENT>open", .text = "a<@COMMENT>open"},
        {.page = "a<@DEBUG><@UPPER x></@DEBUG>b", .text = "ab"},
        {.page = "a<@DEBUG><@UPPER x></@DEBUG>b",
         .setup = [](PageHarness& h) { h.SetConfig("logToResults", "TRUE"); },
         .text = "aXb"},
        {.page = "a<@EXIT>b<@UPPER c>", .text = "a"},
        {.page = "a<@IF 1>b<@EXIT>c</@IF>d", .text = "ab"},
        {.page = "a<@BREAK>b", .text = "ab"},
        {.page = "a<@CONTINUE>b", .text = "ab"},
    };
    for (const PageCase& pageCase : cases) {
        CheckPage(pageCase);
    }
}

TEST(ControlTags, CalcErrorLeavesZeroAndSkipsFormat) {
    PageHarness page;
    EXPECT_EQ(page.Expand("<@CALC EXPR='1+' FORMAT='num:comma-integer'>"), "0");
    // Exactly one error may be listed, so the FORMAT after a failed expression must not add a
    // second.
    ASSERT_EQ(page.Errors().size(), 1u);
}

TEST(ControlTags, BreakAndContinueEndTheTextInsideALoop) {
    PageHarness page;
    // Without this flag the same page gives "ab", as the page table above shows.
    page.Request().SetInLoop(true);
    EXPECT_EQ(page.Expand("a<@BREAK>b"), "a");
    EXPECT_TRUE(page.Request().GetBreakFlag());
    // There is no loop here to clear the flag, so the test does it before the second page.
    page.Request().SetBreakFlag(false);
    // @CONTINUE has to end two levels of text: the rest of the @IF body ("e") and the rest of the
    // page ("f").
    EXPECT_EQ(page.Expand("c<@IF 1>d<@CONTINUE>e</@IF>f"), "cd");
    EXPECT_TRUE(page.Request().GetContinueFlag());
}

TEST(ControlTags, IncludeReadsFilesThroughTheIncludeCache) {
    TempFolder folder;
    const std::string part = folder.Write("part.zml", "<@UPPER STR=abc>!");
    // The file names itself, so its path is put together from the folder before Write can return
    // it.
    const std::string self =
        folder.Write("self.zml", "x<@INCLUDE FILE=" + folder.Path() + "/self.zml>");
    // Both paths are needed before either file is written, since the two files name each other.
    const std::string loopA = folder.Path() + "/a.zml";
    const std::string loopB = folder.Path() + "/b.zml";
    folder.Write("a.zml", "<@INCLUDE " + loopB + ">");
    folder.Write("b.zml", "<@INCLUDE " + loopA + ">");
    const std::string exits = folder.Write("exit.zml", "in<@EXIT>out");
    const std::string missing = folder.Path() + "/none.zml";
    // A missing file gives empty text and no error, and its warning is expected in the trace at
    // logging level 1. @EXIT in an included file ends the including page too, which is why "b" is
    // lost. Where the nesting bound is hit the whole output is empty: even the "x" that self.zml
    // holds before its @INCLUDE is gone, and one error -20 remains.
    const PageCase cases[] = {
        {.page = "[<@INCLUDE FILE=" + part + ">]", .text = "[ABC!]"},
        {.page = "[<@INCLUDE FILE=" + part + " LITERAL=TRUE>]", .text = "[<@UPPER STR=abc>!]"},
        {.page = "[<@INCLUDE FILE=''>]", .text = "[]"},
        {.page = "[<@INCLUDE FILE=" + missing + ">]", .text = "[]"},
        {.page = "[<@INCLUDE FILE=" + missing + ">]",
         .setup = [](PageHarness& h) { h.SetLoggingLevel(1); },
         .text = "[]",
         .trace = {"[Warning] Missing include file: " + missing}},
        {.page = "a<@INCLUDE " + exits + ">b", .text = "ain"},
        // A page that includes itself, directly or through another, ends at the nesting bound.
        {.page = "<@INCLUDE FILE=" + self + ">", .text = "", .errors = {{-20, ""}}},
        {.page = "<@INCLUDE FILE=" + loopA + ">", .text = "", .errors = {{-20, ""}}},
    };
    for (const PageCase& pageCase : cases) {
        CheckPage(pageCase);
    }
}

TEST(ControlTags, LoopCounterVisitsItsRange) {
    // Both ends belong to the range, and a step pointing away from the stop value gives no visit
    // at all. With equal ends the one value is visited whatever the sign of the step. In the last
    // case 2147483646 + 5 does not fit in 32 bits, so the counter has to end there instead of
    // wrapping round to a negative value that would still be below the stop.
    const struct {
        int32_t start, stop, step;
        std::vector<int32_t> visits;
    } cases[] = {
        {1, 5, 2, {1, 3, 5}},
        {5, 1, -1, {5, 4, 3, 2, 1}},
        {3, 3, 7, {3}},
        {3, 3, -7, {3}},
        {1, 5, -1, {}},
        {5, 1, 1, {}},
        {2147483646, 2147483647, 5, {2147483646}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.stop));
        TLoopRecord frame;
        LoopCounter counter;
        counter.Init(&frame, c.start, c.stop, c.step);
        std::vector<int32_t> seen;
        // The bound of 10 visits ends the test if a counter fails to stop; the longest expected
        // list has 5.
        for (; counter.InRange() && seen.size() < 10; counter.Advance()) {
            seen.push_back(frame.iteration);
        }
        EXPECT_EQ(seen, c.visits);
    }
}

TEST(ControlTags, LoopCounterStopsAtTheEndOfItsArray) {
    TLoopRecord frame;
    // The frame owns an array of 2 rows, which cuts the range 1..10 down to the visits 1 and 2.
    frame.array = std::make_unique<Array>("a", "", nullptr, 2, 1);
    LoopCounter counter;
    counter.Init(&frame, 1, 10, 1);
    std::vector<int32_t> seen;
    for (; counter.InRange(); counter.Advance()) {
        seen.push_back(frame.iteration);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2}));
}

// Builds a table named "t" whose headings go in row 0 and whose cells start at row 1, column 1.
// The width comes from the first row, or from the headings when there are no rows, so the other
// rows and the headings must not be wider than that.
Array MakeArray(const std::vector<std::vector<std::string>>& rows,
                const std::vector<std::string>& headings = {}) {
    Array array("t", "", nullptr, static_cast<uint32_t>(rows.size()),
                static_cast<uint32_t>(rows.empty() ? headings.size() : rows[0].size()));
    for (uint32_t c = 0; c < headings.size(); ++c) {
        array.SetElement(0, c + 1, headings[c].data(), static_cast<uint32_t>(headings[c].size()));
    }
    for (uint32_t r = 0; r < rows.size(); ++r) {
        for (uint32_t c = 0; c < rows[r].size(); ++c) {
            array.SetElement(r + 1, c + 1, rows[r][c].data(),
                             static_cast<uint32_t>(rows[r][c].size()));
        }
    }
    return array;
}

TEST(ControlTags, RewriteColumnReferencesNamesTheCells) {
    // A reference is "#" and a column number or heading, and it becomes a cell of the named array.
    // The row passed in counts from 0 while the cells count from 1, so row 4 gives "@@t[5,2]". It
    // is not checked against the array, which has a single row here. An unknown heading returns
    // false and leaves the text as it was. In the last case 12 characters grow to 48.
    const Array array = MakeArray({{"1", "2"}}, {"id", "price"});
    const struct {
        const char* expression;
        uint32_t row;
        bool ok;
        std::string result;
    } cases[] = {
        {"#2 > 1", 0, true, "@@t[1,2] > 1"},
        {"#price*#id", 4, true, "@@t[5,2]*@@t[5,1]"},
        {"#nosuch", 0, false, "#nosuch"},
        {"no refs", 0, true, "no refs"},
        // Many short references make a text far longer than twice the expression.
        {"#1#1#1#1#1#1", 0, true, "@@t[1,1]@@t[1,1]@@t[1,1]@@t[1,1]@@t[1,1]@@t[1,1]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        CText expression(c.expression);
        EXPECT_EQ(RewriteColumnReferences(&expression, array, c.row, CText("t")), c.ok);
        EXPECT_EQ(Str(expression), c.result);
    }
}

TEST(ControlTags, SampleColumnTypeReadsFirstLastAndMiddle) {
    PageHarness page;
    TCalcEvaluator calculator(page.Request().GetCalcServices(), CText("."), CText(""), CText(""));
    // Five rows are sampled at 1, 3 and 5, which hold "1", "2" and "3", so the texts in rows 2 and
    // 4 go unnoticed and the column counts as numeric.
    EXPECT_EQ(SampleColumnType(MakeArray({{"1"}, {"x"}, {"2"}, {"y"}, {"3"}}), 1, calculator),
              kCompareNum);
    // The last row is a sample and holds a text, which is enough to make the column DICT. A column
    // without rows gets DICT as well.
    EXPECT_EQ(SampleColumnType(MakeArray({{"1"}, {"2"}, {"x"}}), 1, calculator), kCompareDict);
    EXPECT_EQ(SampleColumnType(MakeArray({}, {"a"}), 1, calculator), kCompareDict);
}

TEST(ControlTags, RowPredicatesOrderByTheirKeys) {
    PageHarness page;
    TCalcEvaluator calculator(page.Request().GetCalcServices(), CText("."), CText(""), CText(""));
    const Array array = MakeArray({{"b", "10"}, {"B", "9"}, {"ab", "10"}, {"a", "10"}});
    // A key is a column counted from 1, a flag for descending order and the way to compare. Later
    // keys decide between rows that earlier ones leave equal, as the second key of numDown does.
    const std::vector<RowKey> alpha = {{1, false, kCompareAlpha}};
    const std::vector<RowKey> dict = {{1, false, kCompareDict}};
    const std::vector<RowKey> numDown = {{2, true, kCompareNum}, {1, false, kCompareAlpha}};
    auto row = [&](uint32_t r, const std::vector<RowKey>& keys) {
        // A reference holds plain pointers to the array, the keys and the evaluator, so these have
        // to outlive it.
        return RowReference{&array, r, &keys, &calculator};
    };
    EXPECT_TRUE(RowLessPredicate(row(2, alpha), row(1, alpha)));  // "B" < "b" by bytes
    EXPECT_TRUE(RowLessPredicate(row(4, alpha), row(3, alpha)));  // a proper prefix first
    EXPECT_TRUE(RowEqualPredicate(row(1, dict), row(2, dict)));   // b and B alike
    EXPECT_FALSE(RowLessPredicate(row(1, dict), row(1, dict)));
    EXPECT_TRUE(RowLessPredicate(row(4, numDown), row(2, numDown)));  // 10 before 9 descending
    EXPECT_TRUE(RowLessPredicate(row(4, numDown), row(3, numDown)));  // tie: "a" < "ab"
}

// NUM keys order rows as the sort tags do: empty cells, then numbers by value, then other texts
// with a-z read as A-Z. Numbers against texts and trailing "*" wildcards must not make the order
// circular, or a sort through it may read outside the rows.
TEST(ControlTags, NumRowOrderIsAStrictWeakOrder) {
    PageHarness page;
    TCalcEvaluator calculator(page.Request().GetCalcServices(), CText("."), CText(""), CText(""));
    // Chosen to provoke circles. By number 9 is before 10, yet as texts "10" < "1x" < "9", so
    // comparing the mixed pairs as texts would lead back to the start. If "a*" matched as a
    // wildcard, it would be alike to both "ab" and "AC", which differ from each other.
    const std::vector<std::string> cells = {"10", "9", "1x", "", "a*", "ab", "AC", "-2.5", "b"};
    std::vector<std::vector<std::string>> rows;
    for (const std::string& cell : cells)
        rows.push_back({cell});
    const Array array = MakeArray(rows);
    const std::vector<RowKey> num = {{1, false, kCompareNum}};
    // Row numbers count from 1, so row a holds cells[a - 1].
    auto less = [&](uint32_t a, uint32_t b) {
        return RowLessPredicate(RowReference{&array, a, &num, &calculator},
                                RowReference{&array, b, &num, &calculator});
    };
    const uint32_t n = static_cast<uint32_t>(cells.size());
    // Tries the 9 x 9 x 9 = 729 ordered triples, since one circular triple is enough to break a
    // sort.
    for (uint32_t a = 1; a <= n; ++a) {
        EXPECT_FALSE(less(a, a)) << cells[a - 1];
        for (uint32_t b = 1; b <= n; ++b) {
            for (uint32_t c = 1; c <= n; ++c) {
                const std::string triple =
                    cells[a - 1] + " | " + cells[b - 1] + " | " + cells[c - 1];
                if (less(a, b) && less(b, c)) {
                    EXPECT_TRUE(less(a, c)) << "not transitive: " << triple;
                }
                // Neither before the other: alike, and alike must be transitive too.
                if (!less(a, b) && !less(b, a) && !less(b, c) && !less(c, b)) {
                    EXPECT_TRUE(!less(a, c) && !less(c, a)) << "alike not transitive: " << triple;
                }
            }
        }
    }
    std::vector<uint32_t> order;
    for (uint32_t r = 1; r <= n; ++r)
        order.push_back(r);
    // Standard sorts require a strict weak order of their predicate, the property the loops above
    // check.
    std::stable_sort(order.begin(), order.end(), less);
    std::vector<std::string> sorted;
    for (uint32_t r : order)
        sorted.push_back(cells[r - 1]);
    // "a*" lies before "ab" because the star is compared as a plain character, which is smaller
    // than a letter. "AC" lies between "ab" and "b" because case is ignored.
    EXPECT_EQ(sorted,
              (std::vector<std::string>{"", "-2.5", "9", "10", "1x", "a*", "ab", "AC", "b"}));
}

}  // namespace
