#pragma once
// Where the Select page puts its controls for each select type, and the column widths of its
// two grids, as sums over the page's client size and the sizes the controls keep. Pixels; the
// large dialog font widens margins and scales widths by 10/8 (rounding toward zero).
//
// No window here: the page measures its controls, asks for the places and moves them.

#include <array>
#include <optional>

#include "studio/dbeditors/core/select_rules.h"

namespace corvane::dbeditors {

struct SelectRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int Right() const { return left + width; }
    int Bottom() const { return top + height; }
    bool operator==(const SelectRect&) const = default;
};

struct SelectSize {
    int width = 0;
    int height = 0;
};

// The page's client size and the sizes of the controls that keep their own.
struct SelectPageSizes {
    int width = 0;
    int height = 0;
    bool largeFont = false;
    bool groupCriteriaShown = false;
    SelectSize typeLabel;       // "Select &Type:"
    SelectSize typeCombo;       // the select-type combo box
    SelectSize columnsLabel;    // "Select &Columns:"
    SelectSize orderLabel;      // "O&rder By Columns:"
    SelectSize groupLabel;      // "&Group By Columns:"
    SelectSize criteriaButton;  // "&Show Group Criteria >>"
    int criteriaGridHeight = 0;
};

// The places of the controls; a control the type does not lay out stays where it is (empty).
struct SelectPageLayout {
    SelectRect typeLabel;
    SelectRect typeCombo;
    SelectRect columnsLabel;
    SelectRect orderLabel;
    SelectRect criteriaGrid;
    std::optional<SelectRect> selectedColumns;
    std::optional<SelectRect> orderBy;
    std::optional<SelectRect> summaryGrid;
    std::optional<SelectRect> criteriaButton;
    std::optional<SelectRect> groupLabel;
    std::optional<SelectRect> groupBy;
};

// Which of the page's controls a select type shows, and what it asks of the others.
struct SelectControls {
    bool selectedColumns = false;  // the Normal type's list box
    bool orderLabel = false;
    bool orderBy = false;
    bool groupLabel = false;
    bool groupBy = false;
    bool criteriaButton = false;
    bool summaryGrid = false;
    bool criteriaGrid = false;  // below the page until the group criteria are shown
    // The summary grid offers NONE, so that a column may go without function.
    bool summaryOffersNone = false;
    // Open group criteria are closed first.
    bool closesGroupCriteria = false;
    bool operator==(const SelectControls&) const = default;
};
SelectControls ControlsOfSelectType(SelectType type);

// The margin: 9, or 11 with the large font.
int SelectPageMargin(bool largeFont);
// How much the group criteria add to the editor frame and its minimum height: 89, or 110.
int GroupCriteriaHeight(bool largeFont);

SelectPageLayout LayOutSelectPage(SelectType type, const SelectPageSizes& sizes);

// "Function" and "Column" of the summary-column grid on a page of that client width.
std::array<int, 2> SummaryGridColumnWidths(int pageWidth, bool largeFont);
// Conjunction, function, column, operator, value, include-empty and quote-value of the group
// criteria grid.
std::array<int, 7> GroupCriteriaColumnWidths(bool largeFont);

}  // namespace corvane::dbeditors
