// @MAP and @FILTER through the real expansion and calculator.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/scopes.h"
#include "engine/variable.h"
#include "support/page_harness.h"

namespace {

using corvane::test::ErrorList;
using corvane::test::PageHarness;
using corvane::test::Rows;

// A local array "t" with the columns name and qty.
void StoreTable(PageHarness& page, const Rows& rows, const char* scope = "local") {
    // Row 0 of an array holds the column names and the data starts at row 1, so the cells go to r
    // + 1. Each entry of rows must have two strings.
    Array array("t", "", nullptr, static_cast<uint32_t>(rows.size()), 2);
    array.SetElement(0, 1, "name", 4);
    array.SetElement(0, 2, "qty", 3);
    for (uint32_t r = 0; r < rows.size(); ++r) {
        for (uint32_t c = 0; c < 2; ++c) {
            array.SetElement(r + 1, c + 1, rows[r][c].data(),
                             static_cast<uint32_t>(rows[r][c].size()));
        }
    }
    page.server.StoreVariable(&page.Request(), CText("t"), CText(scope), &array, nullptr);
}

struct MapCase {
    std::string page;
    Rows result;
    ErrorList errors;
};

TEST(MapFilterTags, MapAndFilterRowsByColumnReferences) {
    const Rows table = {{"apple", "12"}, {"pear", "3"}, {"fig", "40"}};
    // A column reference picks a cell of the current row by name, in either case, or by number.
    // @FILTER keeps a row when its expression is not zero: #qty - 3 gives 9, 0 and 37, so pear
    // goes. #qty < 5 compares numbers, since as text 12 and 40 would also come before 5.
    const MapCase cases[] = {
        {"<@MAP t '#name:#2'>", {{"apple:12"}, {"pear:3"}, {"fig:40"}}, {}},
        {"<@MAP ARRAY=t VALUE='<@UPPER #NAME>'>", {{"APPLE"}, {"PEAR"}, {"FIG"}}, {}},
        {"<@FILTER t '#2 > 10'>", {{"apple", "12"}, {"fig", "40"}}, {}},
        {"<@FILTER ARRAY=t EXPR='#qty - 3'>", {{"apple", "12"}, {"fig", "40"}}, {}},
        {"<@FILTER t '#qty < 5'>", {{"pear", "3"}}, {}},
        {"<@MAP t ''>", {}, {{-604, "Invalid or missing VALUE expression"}}},
        {"<@MAP t '#price'>", {}, {{-619, "Invalid column name."}}},
        {"<@FILTER t '#price > 1'>", {}, {{-619, "Invalid column name."}}},
        {"<@MAP nosuch '#1'>", {}, {{-614, "In @MAP, ARRAY attribute."}}},
        {"<@FILTER s '#1'>", {}, {{-614, "In @FILTER, ARRAY attribute."}}},
    };
    for (const MapCase& c : cases) {
        SCOPED_TRACE(c.page);
        PageHarness page;
        StoreTable(page, table);
        page.SetVariable("local", "s", "scalar");
        // A tag that works prints a reference to its result array, which ReferencedCells looks up.
        // After an error the output is the tag itself, so no cells are expected.
        const std::string output = page.ExpandValue(c.page);
        EXPECT_EQ(page.ReferencedCells(output), c.result);
        EXPECT_EQ(page.Errors(), c.errors);
        if (!c.errors.empty()) {
            EXPECT_EQ(output, c.page);  // the tag stays
        }
    }
}

TEST(MapFilterTags, FilterKeepsTheColumnNamesAndEmptyArraysGiveEmptyResults) {
    PageHarness page;
    StoreTable(page, {{"a", "1"}, {"b", "20"}});
    // The unique_ptr takes ownership of the resolved variable, and its kind is checked before the
    // cast to Array.
    std::unique_ptr<Variable> kept(ResolveObjectReference(
        &page.Request(), CText(page.ExpandValue("<@FILTER t '#2 > 10'>").c_str())));
    ASSERT_TRUE(kept && kept->GetKind() == Variable::kKindArray);
    const auto& array = static_cast<const Array&>(*kept);
    // The name is read from the header row, which GetRows does not count, so the one row left is b
    // with 20.
    EXPECT_EQ(std::string(array.GetElementData(0, 2), 3), "qty");
    EXPECT_EQ(array.GetRows(), 1u);

    PageHarness empty;
    StoreTable(empty, {});
    // The same empty VALUE gives error -604 on an array with rows, but without rows the result is
    // an empty array and no error.
    const std::string reference = empty.ExpandValue("<@MAP t ''>");
    EXPECT_NE(reference.find("@__REF"), std::string::npos);
    EXPECT_EQ(empty.ReferencedCells(reference), Rows{});
    EXPECT_TRUE(empty.Errors().empty());
}

TEST(MapFilterTags, ScopeAndPrefixesReachTheArray) {
    PageHarness page;
    StoreTable(page, {{"u", "1"}}, "user");
    StoreTable(page, {{"l", "2"}});
    EXPECT_EQ(page.ReferencedCells(page.ExpandValue("<@MAP t '#1' SCOPE=user>")), (Rows{{"u"}}));
    EXPECT_EQ(page.ReferencedCells(page.ExpandValue("<@MAP t '#1' SCOPE=local>")), (Rows{{"l"}}));
    // The user$ prefix wins over the SCOPE attribute. In the nested call below, plain t finds the
    // local array: its 2 passes #2 > 1, whereas the 1 in the user array would not.
    EXPECT_EQ(page.ReferencedCells(page.ExpandValue("<@MAP user$t '#1' SCOPE=local>")),
              (Rows{{"u"}}));
    // A reference to a result of another tag is walked like a named array.
    EXPECT_EQ(page.ReferencedCells(page.ExpandValue("<@MAP <@FILTER t '#2 > 1'> '#1'>")),
              (Rows{{"l"}}));
    EXPECT_TRUE(page.Errors().empty());
}

TEST(MapFilterTags, CellsAreNeverRunAsTags) {
    PageHarness page;
    StoreTable(page,
               {{"<@ASSIGN NAME=hit VALUE=1 SCOPE=local>", "1"}, {"<@PURGE SCOPE=local>", "2"}});
    // If a cell were run as a tag, the first would create hit and the second would remove keep, so
    // the two checks at the end cover both.
    page.SetVariable("local", "keep", "yes");
    const std::string mapped = page.ExpandValue("<@MAP t '#1'>");
    EXPECT_EQ(page.ReferencedCells(mapped),
              (Rows{{"<@ASSIGN NAME=hit VALUE=1 SCOPE=local>"}, {"<@PURGE SCOPE=local>"}}));
    page.ExpandValue("<@FILTER t '#1 != \"\"'>");
    page.ExpandValue("<@SORT t COLS='1 DESC'>");
    EXPECT_FALSE(page.Exists("local", "hit"));
    EXPECT_EQ(page.Value("local", "keep"), "yes");
}

TEST(MapFilterTags, DisplayTextLaysTheResultOut) {
    PageHarness page;
    StoreTable(page, {{"a", "1"}, {"b", "2"}});
    // APREFIX and ASUFFIX go once around the whole result, while RSUFFIX follows each row, which
    // gives "a;" and "b;" inside the brackets.
    EXPECT_EQ(page.Expand("<@MAP t '#1' APREFIX='[' ASUFFIX=']' RPREFIX='' RSUFFIX=';' "
                          "CPREFIX='' CSUFFIX=''>"),
              "[a;b;]");
}

}  // namespace
