/*
 * Turns window sizes and the font state into rectangles and column widths, without keeping any
 * state. Placement goes from the outside in: the sheet within the client area, the active page
 * below the tabs, then the controls of a page. The page functions take the sheet's rectangle in
 * page coordinates, so their tops count from the page's own top edge while left, right and bottom
 * follow the sheet.
 */
#include "studio/dbeditors/core/search_layout.h"

namespace corvane::dbeditors {

int PageMargin(bool largeFont) {
    return largeFont ? 11 : 9;
}

int ScaleForFont(int pixels, bool largeFont) {
    // Multiplying first matters, as 10 / 8 alone is 1 in integers; 467 gives 583.
    return largeFont ? pixels * 10 / 8 : pixels;
}

EditorFrameSizes SearchEditorFrameSizes(bool largeFont) {
    return {CSize(ScaleForFont(467, largeFont), ScaleForFont(250, largeFont)),
            CSize(ScaleForFont(311, largeFont), ScaleForFont(215, largeFont))};
}

CRect SheetRect(const CRect& client, bool largeFont) {
    return CRect(client.left + 2, client.top + (largeFont ? 6 : 5), client.right - 2,
                 client.bottom - 2);
}

CRect ActivePageRect(const CRect& sheetClient, int tabBottom) {
    const int left = sheetClient.left + 2;
    const int top = sheetClient.top + tabBottom + 2;
    // With a client of 300 x 200 at the origin and tabBottom 20, the page is (2, 22, 298, 198).
    return CRect(left, top, left + sheetClient.Width() - 4,
                 top + sheetClient.Height() - tabBottom - 4);
}

CriteriaPageLayout LayOutCriteriaPage(const CRect& sheet, int labelHeight, bool largeFont) {
    const int m = PageMargin(largeFont);
    const int left = sheet.left + m;
    const int width = sheet.Width() - 2 * m - 2;
    const int gridTop = labelHeight + m + (largeFont ? 6 : 5);
    return {CRect(left, m, left + width, m + labelHeight),
            CRect(left, gridTop, left + width, sheet.bottom - m - 2)};
}

ResultsPageLayout LayOutResultsPage(const CRect& sheet, const CRect& groupBox, const CRect& limit,
                                    const CRect& startRow, bool largeFont) {
    const int m = PageMargin(largeFont);
    // The group box ends at sheet.right - m - 2, so the edits stop one margin inside it.
    const int editRight = sheet.right - 2 * m - 2;
    ResultsPageLayout layout;
    layout.groupBox = CRect(sheet.left + m, m, sheet.right - m - 2, m + groupBox.Height());
    const int limitTop = 3 * m + 2;
    layout.limit = CRect(limit.left, limitTop, editRight, limitTop + limit.Height());
    const int startTop = layout.limit.bottom + 2 * m + 2;
    layout.startRow = CRect(startRow.left, startTop, editRight, startTop + startRow.Height());
    return layout;
}

CRect JoinsGridRect(const CRect& sheet, bool largeFont) {
    const int m = PageMargin(largeFont);
    return CRect(sheet.left + m, m, sheet.right - m - 2, sheet.bottom - m - 2);
}

std::array<int, 6> DefaultCriteriaColumnWidths(bool largeFont, int widestColumnText,
                                               int widestValueText) {
    const int boundaries[] = {PageMargin(largeFont), 62, 149, 213, 300, 365, 436};
    std::array<int, 6> widths{};
    // Seven boundaries give six widths, 53, 87, 64, 87, 65 and 71 in the normal font.
    for (size_t i = 0; i < widths.size(); ++i)
        widths[i] = ScaleForFont(boundaries[i + 1] - boundaries[i], largeFont);
    // A width of 87 grows to 120 for a text of 120, but only to 261 for one of 300.
    auto widen = [](int& width, int widest) {
        if (width < widest)
            width = 3 * width < widest ? 3 * width : widest;
    };
    widen(widths[1], widestColumnText);
    widen(widths[3], widestValueText);
    return widths;
}

std::array<int, 5> DefaultJoinsColumnWidths(int sheetClientWidth, bool largeFont) {
    const int column = (sheetClientWidth - 2 * PageMargin(largeFont) - 44) / 4;
    std::array<int, 5> widths = {column, column, 40, column, column};
    if (largeFont) {
        for (int& width : widths)
            width = static_cast<int>(ScaleForFont(width, true) * 0.9);
    }
    return widths;
}

}  // namespace corvane::dbeditors
