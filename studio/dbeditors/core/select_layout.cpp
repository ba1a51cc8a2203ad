/*
 * Decides which controls each select type shows and computes where they go, from sizes measured by
 * the caller. LayOutSelectPage places the labels common to the types first, then fills the rest by
 * type, each rectangle building on the edges of those before it. The two width functions supply
 * columns for the summary and group criteria grids. Nothing is kept between calls, so a change of
 * type, font or page size needs a new call.
 */
#include "studio/dbeditors/core/select_layout.h"

namespace corvane::dbeditors {

namespace {

// Truncates toward zero: 45 gives 56.
int Large(int width) {
    return width * 10 / 8;
}

SelectRect At(int left, int top, SelectSize size) {
    return {left, top, size.width, size.height};
}

}  // namespace

// Only kGroupSummaries shows the criteria grid; the other two types set closesGroupCriteria
// instead.
SelectControls ControlsOfSelectType(SelectType type) {
    SelectControls shown;
    switch (type) {
        case SelectType::kNormal:
            shown.selectedColumns = shown.orderLabel = shown.orderBy = true;
            shown.summaryOffersNone = shown.closesGroupCriteria = true;
            break;
        case SelectType::kGroupSummaries:
            shown.orderLabel = shown.orderBy = shown.groupLabel = shown.groupBy = true;
            shown.criteriaButton = shown.summaryGrid = shown.criteriaGrid = true;
            shown.summaryOffersNone = true;
            break;
        case SelectType::kTotalSummary:
            // Every column keeps a function, and ORDER BY is not stored.
            shown.summaryGrid = true;
            shown.closesGroupCriteria = true;
            break;
    }
    return shown;
}

int SelectPageMargin(bool largeFont) {
    return largeFont ? 11 : 9;
}

int GroupCriteriaHeight(bool largeFont) {
    return largeFont ? 110 : 89;
}

SelectPageLayout LayOutSelectPage(SelectType type, const SelectPageSizes& sizes) {
    const int m = SelectPageMargin(sizes.largeFont);
    const int s = sizes.largeFont ? 6 : 5;
    const int w = sizes.width;
    const int h = sizes.height;
    // Two columns share the width left by three margins: w 400 and m 9 give c 186 and x2 204. The
    // odd pixel of the division stays at the right edge.
    const int c = (w - 3 * m) / 2;
    const int x2 = m + c + m;

    SelectPageLayout layout;
    layout.typeLabel = At(m, m, sizes.typeLabel);
    layout.typeCombo = At(layout.typeLabel.Right(), sizes.largeFont ? 7 : 5, sizes.typeCombo);
    layout.columnsLabel = At(m, layout.typeLabel.Bottom() + 2 * m, sizes.columnsLabel);
    layout.orderLabel = At(x2, layout.columnsLabel.top, sizes.orderLabel);
    // Out of sight below the page unless the group criteria are shown.
    layout.criteriaGrid = {m, h + m, w - 2 * m, sizes.criteriaGridHeight};
    const int listTop = layout.columnsLabel.Bottom() + s;
    const int orderTop = layout.orderLabel.Bottom() + s;

    switch (type) {
        case SelectType::kNormal: {
            const SelectRect selected{m, listTop, c, h - m - listTop};
            layout.selectedColumns = selected;
            // A list of height 300 beside it gives an ORDER BY box of 200.
            layout.orderBy = SelectRect{x2, orderTop, c, selected.height * 2 / 3};
            break;
        }
        case SelectType::kTotalSummary:
            layout.summaryGrid = SelectRect{m, listTop, c, h - m - listTop};
            break;
        case SelectType::kGroupSummaries: {
            // Lower limit for everything above the group criteria, so all rectangles below must
            // use it instead of h. In the normal font with h 400 it drops to 311 when the criteria
            // are shown, and their grid starts at 320.
            int bottom = h;
            if (sizes.groupCriteriaShown) {
                bottom = h - GroupCriteriaHeight(sizes.largeFont);
                layout.criteriaGrid.top = bottom + m;
            }
            const SelectRect button = At(m, bottom - 40, sizes.criteriaButton);
            layout.criteriaButton = button;
            layout.summaryGrid = SelectRect{m, listTop, c, button.top - m - listTop};
            // With bottom 400 and orderTop 60 the box is 150 high and ends at 210. The GROUP BY
            // label follows a margin lower, and its list takes whatever height remains, so these
            // steps must keep their order.
            const SelectRect order{x2, orderTop, c, (bottom - orderTop - 40) / 2};
            layout.orderBy = order;
            const SelectRect label = At(x2, order.Bottom() + m, sizes.groupLabel);
            layout.groupLabel = label;
            const int groupTop = label.Bottom() + s;
            layout.groupBy = SelectRect{x2, groupTop, c, bottom - m - groupTop};
            break;
        }
    }
    return layout;
}

std::array<int, 2> SummaryGridColumnWidths(int pageWidth, bool largeFont) {
    const int m = SelectPageMargin(largeFont);
    // A page 400 wide gives 53 and 130, the two columns meeting at x = 62.
    if (!largeFont)
        return {62 - m, (pageWidth - 3 * m - 1) / 2 + 6 - 62};
    // The right boundary is reckoned in normal-font pixels, then both widths are scaled.
    const int right = m * 8 / 10 + ((pageWidth * 8 / 10 - m * 24 / 10) - 1) / 2 - 1;
    // For a page 500 wide, m is 11 and right is 8 + 186 - 1 = 193, so the widths are 63 and 163.
    return {Large(62 - m), Large(right - 62)};
}

std::array<int, 7> GroupCriteriaColumnWidths(bool largeFont) {
    // Eight boundaries make seven widths, and the loop reads one past i. The first boundary stays
    // 9 for both fonts, unlike the margin used in SummaryGridColumnWidths.
    const int boundaries[] = {9, 62, 107, 175, 239, 307, 372, 436};
    std::array<int, 7> widths{};
    for (size_t i = 0; i < widths.size(); ++i) {
        const int width = boundaries[i + 1] - boundaries[i];
        widths[i] = largeFont ? Large(width) : width;
    }
    return widths;
}

}  // namespace corvane::dbeditors
