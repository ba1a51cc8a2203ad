// @ADDROWS and @DELROWS through the real expansion and the checked assignment.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scopes.h"
#include "engine/tag_helpers.h"
#include "engine/variable.h"
#include "support/page_harness.h"

namespace {

using corvane::test::ErrorList;
using corvane::test::PageHarness;
using corvane::test::Rows;

// Every cell, headers included: row 0 the column names, column 0 the row names.
Rows WholeArray(PageHarness& page, const char* scope, const char* name) {
    // The lookup hands over an object the caller must free, so it goes into a unique_ptr at once
    // and is released on each way out.
    std::unique_ptr<Variable> found(
        FindRequestVariable(&page.Request(), CText(name), CText(scope)));
    Rows rows;
    // A missing variable and one that is no array both give an empty list, so a comparison fails
    // cleanly and the cast below is reached for arrays only.
    if (!found || found->GetKind() != Variable::kKindArray) {
        return rows;
    }
    const auto& array = static_cast<const Array&>(*found);
    // Both loops run from 0 up to and including the count, because index 0 holds the names and the
    // data starts at 1. Five rows in one column thus give six rows of two cells.
    for (uint32_t r = 0; r <= array.GetRows(); ++r) {
        std::vector<std::string> row;
        for (uint32_t c = 0; c <= array.GetColumns(); ++c) {
            const char* data = array.GetElementData(r, c);
            row.emplace_back(data == nullptr ? ""
                                             : std::string(data, array.GetElementLength(r, c)));
        }
        rows.push_back(row);
    }
    return rows;
}

// A local array "a" of rows 1..5 in one column, named "n" with row names r1..r5.
void StoreFiveRows(PageHarness& page, uint32_t flags = 0) {
    Array array("a", "", nullptr, 5, 1);
    // Cell (0, 1) is the name of column 1. The last argument is the length of the text.
    array.SetElement(0, 1, "n", 1);
    for (uint32_t r = 1; r <= 5; ++r) {
        const std::string value = std::to_string(r);
        const std::string label = "r" + value;
        // The lengths are fixed at 1 and 2, which fits "1" to "5" and "r1" to "r5". From row 10 on
        // they would cut the texts short.
        array.SetElement(r, 1, value.data(), 1);
        array.SetElement(r, 0, label.data(), 2);
    }
    array.SetFlags(flags);
    // The key "LOC@1" is the one the pages below write as userref=LOC@1, so a reference to "a"
    // points at this array.
    page.server.local.Assign(nullptr, "a", "LOC@1", array);
}

struct RowCase {
    std::string page;
    Rows a;  // data cells of "a" afterwards
    ErrorList errors;
};

// A new row goes in after the row that POSITION names: 0 puts it first, 2 between rows 2 and 3. A
// position that is negative, past the end or too large for an integer appends. @DELROWS without
// POSITION works from the end, so NUM=2 removes rows 4 and 5, and a count past the end is cut
// back.
TEST(RowEditTags, InsertAndDeleteAtPositions) {
    const Rows five = {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}};
    const RowCase cases[] = {
        {"<@ADDROWS a x POSITION=0>", {{"x"}, {"1"}, {"2"}, {"3"}, {"4"}, {"5"}}, {}},
        {"<@ADDROWS ARRAY=a VALUE=x POSITION=2>", {{"1"}, {"2"}, {"x"}, {"3"}, {"4"}, {"5"}}, {}},
        {"<@ADDROWS a x POSITION=9>", {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}, {"x"}}, {}},
        {"<@ADDROWS a x POSITION=-4>", {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}, {"x"}}, {}},
        {"<@ADDROWS a x POSITION=99999999999999999999999>",
         {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}, {"x"}},
         {}},
        {"<@ADDROWS a x POSITION=' 1'>", {{"1"}, {"x"}, {"2"}, {"3"}, {"4"}, {"5"}}, {}},
        {"<@ADDROWS a <@ARRAY VALUE='p;q'> POSITION=1>",
         {{"1"}, {"p"}, {"q"}, {"2"}, {"3"}, {"4"}, {"5"}},
         {}},
        {"<@ADDROWS a>", five, {{-617, "@ADDROWS"}}},
        {"<@ADDROWS a <@ARRAY VALUE='p,q'>>", five, {{-615, "@ADDROWS"}}},
        {"<@ADDROWS a '<@__REF name=gone userref=LOC@1>'>", five, {{-614, "@ADDROWS"}}},
        {"<@DELROWS a>", {{"1"}, {"2"}, {"3"}, {"4"}}, {}},
        {"<@DELROWS a NUM=2>", {{"1"}, {"2"}, {"3"}}, {}},
        {"<@DELROWS a POSITION=2 NUM=10>", {{"1"}}, {}},
        {"<@DELROWS a POSITION=2 NUM=99999999999999999999999>", {{"1"}}, {}},
        {"<@DELROWS a POSITION=-99999999999999999999999>", {{"1"}, {"2"}, {"3"}, {"4"}}, {}},
        {"<@DELROWS a POSITION=0>", five, {}},
        {"<@DELROWS a POSITION=6>", five, {}},
        {"<@DELROWS a NUM=0>", five, {}},
        {"<@DELROWS a NUM=-3>", five, {}},
        {"<@DELROWS a NUM=many>", {{"1"}, {"2"}, {"3"}, {"4"}}, {}},
        {"<@DELROWS nosuch>", five, {{-614, "@DELROWS"}}},
        {"<@DELROWS s>", five, {{-614, "@DELROWS"}}},
        // The second lookup of a reference name finds no variable: nothing changes.
        {"<@DELROWS '<@__REF name=a userref=LOC@1>'>", five, {{-614, "@DELROWS"}}},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.page);
        PageHarness page;
        StoreFiveRows(page);
        // The scalar is there for the case that names "s": a variable that exists but is no array
        // gives the same error -614 as a missing one.
        page.SetVariable("local", "s", "scalar");
        EXPECT_EQ(page.Expand(c.page), "");
        // The array is compared in the failing cases too, since a refused tag must leave all five
        // rows as they were.
        EXPECT_EQ(page.Cells("local", "a"), c.a);
        EXPECT_EQ(page.Errors(), c.errors);
    }
}

TEST(RowEditTags, KeepColumnNamesAndRowNames) {
    PageHarness page;
    StoreFiveRows(page);
    // Adding after row 2 gives 1, 2, x, 3, 4, 5. Deleting two rows from position 4 then takes 3
    // and 4 away. The rows left keep their own names, so r5 stays with 5, and the new row has an
    // empty name.
    page.Expand("<@ADDROWS a x POSITION=2><@DELROWS a POSITION=4 NUM=2>");
    EXPECT_EQ(WholeArray(page, "local", "a"),
              (Rows{{"", "n"}, {"r1", "1"}, {"r2", "2"}, {"", "x"}, {"r5", "5"}}));
    EXPECT_TRUE(page.Errors().empty());
}

TEST(RowEditTags, AddRowsCreatesOrReplacesAnEmptyValue) {
    PageHarness page;
    page.SetVariable("local", "e", "");
    page.SetVariable("local", "s", "text");
    // A missing variable is created in the scope given, and an empty one is replaced by an array
    // of the new row. A variable that holds text is left alone and gives error -614, so its
    // content is not lost.
    page.Expand("<@ADDROWS ARRAY=fresh VALUE=one SCOPE=user><@ADDROWS e two><@ADDROWS s three>");
    EXPECT_EQ(page.Cells("user", "fresh"), (Rows{{"one"}}));
    EXPECT_EQ(page.Cells("local", "e"), (Rows{{"two"}}));
    EXPECT_EQ(page.Value("local", "s"), "text");
    EXPECT_EQ(page.Errors(), (ErrorList{{-614, "@ADDROWS"}}));
}

TEST(RowEditTags, DeletingEveryRowRemovesTheVariableWithAWarning) {
    PageHarness page;
    // The warning is written to the trace, which needs the logging level raised to 1 here.
    page.SetLoggingLevel(1);
    StoreFiveRows(page);
    page.Expand("<@DELROWS a POSITION=1 NUM=5>");
    // Removing all five rows does not leave an array without rows: the variable itself goes. That
    // counts as a warning in the trace, not as an error.
    EXPECT_FALSE(page.Exists("local", "a"));
    EXPECT_EQ(page.Trace(),
              std::vector<std::string>{"[Warning] @DELROWS exhausted all rows in array."});
}

TEST(RowEditTags, ReadOnlyArraysStayAsTheyAre) {
    const Rows five = {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}};
    for (const char* tag :
         {"<@DELROWS a>", "<@DELROWS a NUM=5>", "<@ADDROWS a x>", "<@ADDROWS a x POSITION=0>"}) {
        SCOPED_TRACE(tag);
        PageHarness page;
        // The flag is set on the array before it is stored, as the tags must find it read-only.
        // NUM=5 is among the tags because deleting every row would remove the variable, and the
        // flag has to prevent that as well.
        StoreFiveRows(page, Variable::kReadOnly);
        page.Expand(tag);
        EXPECT_EQ(page.Cells("local", "a"), five);
        EXPECT_EQ(page.Errors(), (ErrorList{{-621, "a"}}));
    }
}

TEST(RowEditTags, ResultsPastTheCellLimitChangeNothing) {
    PageHarness page;
    // The array's rows twice over pass the limit on the cells one tag may make.
    const uint32_t columns = 2048;
    // Whole-number division rounds down, so the added 1 makes sure twice the rows pass the limit.
    // Were the limit 8192, this would give 8192 / 2048 / 2 + 1 = 3 rows: 6144 cells fit, but the
    // doubled 12288 do not.
    const auto rows = static_cast<uint32_t>(kMaxTagCells / columns / 2 + 1);
    Array big("big", "", nullptr, rows, columns);
    page.server.local.Assign(nullptr, "big", "LOC@1", big);
    // The array is both the target and the value to add, so one large array is enough to ask for
    // twice its size.
    page.Expand("<@ADDROWS big '<@__REF name=big userref=LOC@1>'>");
    std::unique_ptr<Variable> found(
        FindRequestVariable(&page.Request(), CText("big"), CText("local")));
    // Asserted, because the next line follows the pointer.
    ASSERT_TRUE(found);
    EXPECT_EQ(static_cast<const Array&>(*found).GetRows(), rows);
    EXPECT_EQ(page.Errors(), (ErrorList{{-1, ""}}));
}

}  // namespace
