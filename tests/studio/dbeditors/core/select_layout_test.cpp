/*
 * Tests the geometry of a SELECT page and which controls each select type shows. Every layout is
 * computed from one fixed set of page and control sizes, so the expected rectangles differ only
 * through the type, the font flag and whether the group criteria are open. An empty rectangle
 * stands for a control that gets no place.
 */
#include "studio/dbeditors/core/select_layout.h"

#include <gtest/gtest.h>

namespace corvane::dbeditors {

// Found by the test framework beside the type, so failures show the rectangles.
void PrintTo(const SelectRect& r, std::ostream* os);
// Has to stay outside the unnamed namespace: lookup through the argument's type searches
// corvane::dbeditors itself, not the unnamed namespace inside it.
void PrintTo(const SelectRect& r, std::ostream* os) {
    *os << "(" << r.left << ", " << r.top << ", " << r.width << " x " << r.height << ")";
}

namespace {

using Rect = std::optional<SelectRect>;

// The label and button sizes are the same for both fonts, so a large-font row shows the effect of
// the flag alone.
SelectPageSizes Page(bool largeFont, bool shown) {
    SelectPageSizes sizes;
    sizes.width = 440;
    sizes.height = 300;
    sizes.largeFont = largeFont;
    sizes.groupCriteriaShown = shown;
    sizes.typeLabel = {60, 13};
    sizes.typeCombo = {150, 100};
    sizes.columnsLabel = {70, 13};
    sizes.orderLabel = {80, 13};
    sizes.groupLabel = {80, 13};
    sizes.criteriaButton = {120, 23};
    sizes.criteriaGridHeight = 80;
    return sizes;
}

TEST(SelectLayout, EachSelectTypePlacesItsLists) {
    // With margin 9 the two lists share 440 - 3 * 9 = 413, which gives 206 each, the second
    // starting at 9 + 206 + 9 = 224. Lists end at 291, one margin above the bottom. Closed
    // criteria lie below the page at 300 + 9 = 309; opening them moves the grid up by 89 to 220,
    // and the button with it from 260 to 171. In the large font the same step is 110, from 311 to
    // 201.
    const struct {
        const char* label;
        SelectType type;
        bool large, shown;
        Rect selected, order, summary, button, groupLabel, group;
        int criteriaTop;
    } cases[] = {
        {"normal",
         SelectType::kNormal,
         false,
         false,
         SelectRect{9, 58, 206, 233},
         SelectRect{224, 58, 206, 155},
         {},
         {},
         {},
         {},
         309},
        {"normal, large font",
         SelectType::kNormal,
         true,
         false,
         SelectRect{11, 65, 203, 224},
         SelectRect{225, 65, 203, 149},
         {},
         {},
         {},
         {},
         311},
        {"all rows",
         SelectType::kTotalSummary,
         false,
         false,
         {},
         {},
         SelectRect{9, 58, 206, 233},
         {},
         {},
         {},
         309},
        {"groups",
         SelectType::kGroupSummaries,
         false,
         false,
         {},
         SelectRect{224, 58, 206, 101},
         SelectRect{9, 58, 206, 193},
         SelectRect{9, 260, 120, 23},
         SelectRect{224, 168, 80, 13},
         SelectRect{224, 186, 206, 105},
         309},
        {"groups with criteria",
         SelectType::kGroupSummaries,
         false,
         true,
         {},
         SelectRect{224, 58, 206, 56},
         SelectRect{9, 58, 206, 104},
         SelectRect{9, 171, 120, 23},
         SelectRect{224, 123, 80, 13},
         SelectRect{224, 141, 206, 61},
         220},
        {"groups with criteria, large font",
         SelectType::kGroupSummaries,
         true,
         true,
         {},
         SelectRect{225, 65, 203, 42},
         SelectRect{11, 65, 203, 74},
         SelectRect{11, 150, 120, 23},
         SelectRect{225, 118, 80, 13},
         SelectRect{225, 137, 203, 42},
         201},
    };
    for (const auto& c : cases) {
        const SelectPageLayout layout = LayOutSelectPage(c.type, Page(c.large, c.shown));
        EXPECT_EQ(layout.selectedColumns, c.selected) << c.label;
        EXPECT_EQ(layout.orderBy, c.order) << c.label;
        EXPECT_EQ(layout.summaryGrid, c.summary) << c.label;
        EXPECT_EQ(layout.criteriaButton, c.button) << c.label;
        EXPECT_EQ(layout.groupLabel, c.groupLabel) << c.label;
        EXPECT_EQ(layout.groupBy, c.group) << c.label;
        EXPECT_EQ(layout.criteriaGrid.top, c.criteriaTop) << c.label;
        EXPECT_EQ(layout.criteriaGrid.width, 440 - 2 * SelectPageMargin(c.large)) << c.label;
    }
    const SelectPageLayout large = LayOutSelectPage(SelectType::kNormal, Page(true, false));
    // The combo starts at 71, the 60 of its label plus the margin of 11. The label above ORDER BY
    // shares the list's left edge, 225, and ends 6 above its top: 46 + 13 + 6 = 65.
    EXPECT_EQ(large.typeCombo, (SelectRect{71, 7, 150, 100}));
    EXPECT_EQ(large.orderLabel, (SelectRect{225, 46, 80, 13}));
}

TEST(SelectLayout, EachSelectTypeShowsItsControls) {
    // Flags not set here keep their defaults, and comparing the whole struct checks them too, so a
    // control shown by mistake fails as well as a missing one.
    SelectControls normal;
    normal.selectedColumns = normal.orderLabel = normal.orderBy = true;
    normal.summaryOffersNone = normal.closesGroupCriteria = true;
    SelectControls groups;
    groups.orderLabel = groups.orderBy = groups.groupLabel = groups.groupBy = true;
    groups.criteriaButton = groups.summaryGrid = groups.criteriaGrid = true;
    groups.summaryOffersNone = true;
    SelectControls allRows;
    allRows.summaryGrid = allRows.closesGroupCriteria = true;
    EXPECT_EQ(ControlsOfSelectType(SelectType::kNormal), normal);
    EXPECT_EQ(ControlsOfSelectType(SelectType::kGroupSummaries), groups);
    EXPECT_EQ(ControlsOfSelectType(SelectType::kTotalSummary), allRows);
    // An index that belongs to none of the types falls back to kNormal.
    EXPECT_EQ(SelectTypeOfIndex(7), SelectType::kNormal);
}

// The large font widens the criteria columns by a quarter, rounded down: 53 becomes 66 and 65
// becomes 81. The summary grid instead widens its first column and narrows the second, and the
// sums, 203 and 196, stay within the list widths of 206 and 203.
TEST(SelectLayout, GroupCriteriaAndGridColumnSums) {
    EXPECT_EQ(GroupCriteriaHeight(false), 89);
    EXPECT_EQ(GroupCriteriaHeight(true), 110);
    EXPECT_EQ(SummaryGridColumnWidths(440, false), (std::array<int, 2>{53, 150}));
    EXPECT_EQ(SummaryGridColumnWidths(440, true), (std::array<int, 2>{63, 133}));
    EXPECT_EQ(GroupCriteriaColumnWidths(false), (std::array<int, 7>{53, 45, 68, 64, 68, 65, 64}));
    EXPECT_EQ(GroupCriteriaColumnWidths(true), (std::array<int, 7>{66, 56, 85, 80, 85, 81, 80}));
}

}  // namespace
}  // namespace corvane::dbeditors
