/*
 * Checks the pixel arithmetic of the Search editor's frame, pages and grid columns for the small
 * and the large font. The layout functions take rectangles and sizes as plain numbers, so no
 * window is needed.
 */
#include "studio/dbeditors/core/search_layout.h"

#include <gtest/gtest.h>

namespace corvane::dbeditors {
namespace {

// Compares edge by edge, so a failure names the edge that is off.
void ExpectRect(const CRect& actual, const CRect& expected) {
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.right, expected.right);
    EXPECT_EQ(actual.bottom, expected.bottom);
}

TEST(SearchLayout, FrameSheetAndPagesByFont) {
    const struct {
        bool large;
        CSize initial;
        CSize minimum;
        CRect sheet;
        CRect criteriaLabel;
        CRect criteriaGrid;
        CRect joinsGrid;
    } cases[] = {
        {false, CSize(467, 250), CSize(311, 215), CRect(2, 5, 398, 298), CRect(9, 9, 389, 22),
         CRect(9, 27, 389, 289), CRect(9, 9, 389, 289)},
        {true, CSize(583, 312), CSize(388, 268), CRect(2, 6, 398, 298), CRect(11, 11, 387, 24),
         CRect(11, 30, 387, 287), CRect(11, 11, 387, 287)},
    };
    // In this 400 by 300 area the pages keep a margin of 9 pixels at the left and top in the small
    // font and of 11 in the large one.
    const CRect client(0, 0, 400, 300);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.large);
        const EditorFrameSizes frame = SearchEditorFrameSizes(c.large);
        EXPECT_EQ(frame.initial, c.initial);
        EXPECT_EQ(frame.minimum, c.minimum);
        ExpectRect(SheetRect(client, c.large), c.sheet);
        const CriteriaPageLayout criteria = LayOutCriteriaPage(client, 13, c.large);
        ExpectRect(criteria.label, c.criteriaLabel);
        ExpectRect(criteria.grid, c.criteriaGrid);
        ExpectRect(JoinsGridRect(client, c.large), c.joinsGrid);
    }
    // The page fills the tab body below the tabs with a 2-pixel margin.
    ExpectRect(ActivePageRect(CRect(0, 0, 400, 300), 21), CRect(2, 23, 398, 298));
}

TEST(SearchLayout, ResultsPageEdits) {
    // Both edits keep their left edge and height (20 and 22 pixels) and stretch to 380, 9 pixels
    // inside the right edge of the group box.
    const ResultsPageLayout layout =
        LayOutResultsPage(CRect(0, 0, 400, 300), CRect(5, 5, 200, 105), CRect(120, 0, 180, 20),
                          CRect(220, 70, 260, 92), false);
    ExpectRect(layout.groupBox, CRect(9, 9, 389, 109));
    ExpectRect(layout.limit, CRect(120, 29, 380, 49));
    ExpectRect(layout.startRow, CRect(220, 69, 380, 91));
}

TEST(SearchLayout, DefaultColumnWidths) {
    const struct {
        bool large;
        int widestColumn;
        int widestValue;
        std::array<int, 6> widths;
    } criteria[] = {
        {false, 0, 0, {53, 87, 64, 87, 65, 71}},
        {false, 200, 300, {53, 200, 64, 261, 65, 71}},  // widened, tripled at most
        {false, 87, 80, {53, 87, 64, 87, 65, 71}},
        {true, 0, 0, {63, 108, 80, 108, 81, 88}},
    };
    // A text narrower than the default changes nothing: 80 leaves Value at 87. A wider one is
    // taken whole up to three times the default, so 200 stays 200 but 300 is cut to 3 * 87 = 261.
    for (const auto& c : criteria)
        EXPECT_EQ(DefaultCriteriaColumnWidths(c.large, c.widestColumn, c.widestValue), c.widths);
    EXPECT_EQ(DefaultJoinsColumnWidths(450, false), (std::array<int, 5>{97, 97, 40, 97, 97}));
    EXPECT_EQ(DefaultJoinsColumnWidths(450, true), (std::array<int, 5>{108, 108, 45, 108, 108}));
}

}  // namespace
}  // namespace corvane::dbeditors
