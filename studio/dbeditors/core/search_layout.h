#pragma once
// Where the Search action editor puts its frame, sheet, pages and grid columns, as sums over the
// rectangles a window gives: the windows call these with their real sizes and the large-font
// state, so the numbers can be checked without a window.
//
// Pixels throughout; "large font" is the dialog font whose horizontal base unit exceeds 8.

#include <array>

#include "platform/core/afx_geometry.h"

namespace corvane::dbeditors {

// The margin the pages keep from the sheet's edges: 9, or 11 with a large font.
int PageMargin(bool largeFont);
// A size given for the normal font: times 10, divided by 8 (toward zero) for a large font.
int ScaleForFont(int pixels, bool largeFont);

// The editor frame: the size it opens with (467 x 250) and the least it may be dragged to
// (311 x 215), both scaled for a large font; no maximum.
struct EditorFrameSizes {
    CSize initial;
    CSize minimum;
};
EditorFrameSizes SearchEditorFrameSizes(bool largeFont);

// The sheet inside the editor's client rectangle: 2 pixels in at the left, right and bottom, 5
// (6 with a large font) at the top.
CRect SheetRect(const CRect& client, bool largeFont);
// The active page inside the sheet's client rectangle, below the row of tabs (tabBottom is the
// bottom of tab 0) with a 2-pixel margin.
CRect ActivePageRect(const CRect& sheetClient, int tabBottom);

// The Criteria page: the label keeps its height, the grid fills the rest. sheet is the sheet's
// window rectangle in the page's client coordinates.
struct CriteriaPageLayout {
    CRect label;
    CRect grid;
};
CriteriaPageLayout LayOutCriteriaPage(const CRect& sheet, int labelHeight, bool largeFont);

// The Results page: the group box keeps its height, the two edits their left edge and height.
struct ResultsPageLayout {
    CRect groupBox;
    CRect limit;
    CRect startRow;
};
ResultsPageLayout LayOutResultsPage(const CRect& sheet, const CRect& groupBox, const CRect& limit,
                                    const CRect& startRow, bool largeFont);

// The Joins page's grid.
CRect JoinsGridRect(const CRect& sheet, bool largeFont);

// The criteria grid's six column widths when the action item keeps none: from the fixed column
// boundaries, then the Column and Value columns widened toward the widest text of the loaded
// criteria (tripled at most).
std::array<int, 6> DefaultCriteriaColumnWidths(bool largeFont, int widestColumnText,
                                               int widestValueText);
// The joins grid's five column widths when the action item keeps none, for the sheet's client
// width: four equal columns around a 40-pixel "Oper." column.
std::array<int, 5> DefaultJoinsColumnWidths(int sheetClientWidth, bool largeFont);

}  // namespace corvane::dbeditors
