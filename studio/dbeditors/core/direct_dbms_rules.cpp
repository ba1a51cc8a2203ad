/*
 * Works out the editor's rectangles by plain arithmetic on those passed in, with PageMargin for
 * the font as the common inset, and finds the text index under a dragged point. Nothing is kept
 * between calls. CaretFromPoint reaches the edit only through ICaretTextLayout, and each
 * measurement there also moves the real caret, so it ends with the caret at the index it returns.
 */
#include "studio/dbeditors/core/direct_dbms_rules.h"

#include <algorithm>
#include <cstdlib>

namespace corvane::dbeditors {

EditorFrameSizes DirectDbmsEditorFrameSizes() {
    return {CSize(360, 220), CSize(300, 165)};
}

CRect DirectDbmsSheetRect(const CRect& client, int topMargin) {
    return CRect(client.left + 2, client.top + topMargin, client.right - 2, client.bottom - 2);
}

CRect SqlTextEditRect(const CRect& page, bool largeFont) {
    const int m = PageMargin(largeFont);
    return CRect(page.left + m, page.top + m, page.right - m, page.bottom - m);
}

ResultsPageLayout LayOutSqlResultsPage(const CRect& page, const CRect& groupBox, const CRect& limit,
                                       const CRect& startRow, bool largeFont) {
    const int m = PageMargin(largeFont);
    const int editRight = page.right - 2 * m;
    ResultsPageLayout layout;
    // On a page too narrow for the margins, the right edge stops at the left one: the width
    // becomes zero, not negative.
    layout.groupBox = CRect(groupBox.left, groupBox.top,
                            std::max(groupBox.left, page.right - m - 2), groupBox.bottom);
    layout.limit = CRect(limit.left, limit.top, std::max(limit.left, editRight), limit.bottom);
    layout.startRow =
        CRect(startRow.left, startRow.top, std::max(startRow.left, editRight), startRow.bottom);
    return layout;
}

OutputPageLayout LayOutOutputPage(const CRect& sheet, const CRect& name, const CRect& scopeLabel,
                                  const CRect& scope, bool largeFont) {
    const int m = PageMargin(largeFont);
    OutputPageLayout layout;
    layout.groupBox = CRect(sheet.left + m, sheet.top + m, sheet.right - m, sheet.bottom - m);
    // For a group box from 7 to 207 the middle is 107, so the name ends at 97 and the label starts
    // at 117.
    const int middle = layout.groupBox.left + layout.groupBox.Width() / 2;
    layout.name = CRect(name.left, name.top, std::max(name.left, middle - 10), name.bottom);
    layout.scopeLabel =
        CRect(middle + 10, scopeLabel.top, middle + 10 + scopeLabel.Width(), scopeLabel.bottom);
    const int scopeLeft = layout.scopeLabel.right + 5;
    layout.scope = CRect(scopeLeft, scope.top, scopeLeft + scope.Width(), scope.bottom);
    return layout;
}

int CaretFromPoint(ICaretTextLayout& layout, CPoint point, int lineHeight, int charWidth) {
    // Both sizes are divisors below and the tolerances of the two walks, so a zero from a failed
    // font measurement must not get through.
    lineHeight = std::max(lineHeight, 1);
    charWidth = std::max(charWidth, 1);
    const int lastLine = std::max(layout.LineCount() - 1, 0);
    int line = std::clamp(layout.FirstVisibleLine() + point.y / lineHeight, 0, lastLine);
    int column = std::max(point.x / charWidth, 0);

    // Placing the caret may scroll the text, so its position is read anew after each step, never
    // carried over.
    CPoint caret = layout.PlaceCaret(layout.LineStart(line));
    // A step that turns back would only swing between two lines (or characters) of unusual
    // size: the walk ends where it turned.
    int lastStep = 0;
    while (std::abs(caret.y - point.y) > lineHeight) {
        const int step = point.y > caret.y ? (line < lastLine ? 1 : 0) : (line > 0 ? -1 : 0);
        if (step == 0 || step == -lastStep)
            break;
        line += step;
        lastStep = step;
        caret = layout.PlaceCaret(layout.LineStart(line));
    }

    const int start = layout.LineStart(line);
    const int length = layout.LineLength(line);
    // Past the end of the line the caret stays at its end, where typed text would go.
    column = std::min(column, length);
    caret = layout.PlaceCaret(start + column);
    // The last vertical step must not count as a turn in the horizontal walk.
    lastStep = 0;
    while (std::abs(caret.x - point.x) > charWidth) {
        const int step = point.x > caret.x ? (column < length ? 1 : 0) : (column > 0 ? -1 : 0);
        if (step == 0 || step == -lastStep)
            break;
        column += step;
        lastStep = step;
        caret = layout.PlaceCaret(start + column);
    }
    // Within a character of the point, the neighbour toward it may still be nearer.
    const int toward = point.x > caret.x ? 1 : point.x < caret.x ? -1 : 0;
    // With the caret at 100, the point at 106 and the next character at 108, the neighbour wins by
    // 2 against 6. A tie keeps the present column.
    if (toward != 0 && column + toward >= 0 && column + toward <= length) {
        const CPoint next = layout.PlaceCaret(start + column + toward);
        if (std::abs(next.x - point.x) < std::abs(caret.x - point.x))
            return start + column + toward;
        // Measuring the neighbour moved the caret, so it is put back to match the returned index.
        layout.PlaceCaret(start + column);
    }
    return start + column;
}

}  // namespace corvane::dbeditors
