#pragma once
// The window-free rules of the Direct DBMS editor: its frame and sheet sizes, the Output page's
// layout, and the steps that put the SQL edit's caret at the character nearest a point while a
// catalogue item is dragged over it.
//
// Pixels throughout. GUI thread only (like the editor that uses them); no window here.

#include "platform/core/afx_geometry.h"
#include "studio/dbeditors/core/search_layout.h"

namespace corvane::dbeditors {

// The editor frame opens at 360 x 220 and may be dragged down to 300 x 165 (the base scales
// both for a large dialog font); no maximum.
EditorFrameSizes DirectDbmsEditorFrameSizes();

// The sheet inside the editor's client rectangle: 2 pixels in at the left, right and bottom, and
// topMargin at the top (5 when the editor is first laid out, 4 on every later size change).
CRect DirectDbmsSheetRect(const CRect& client, int topMargin);

// The SQL page's edit fills the page less the margin on every side.
CRect SqlTextEditRect(const CRect& page, bool largeFont);

// The Results page (page in its own client coordinates): the group box keeps its left, top and
// height and ends m + 2 pixels in from the page's right edge; both boxes keep their left edge,
// top and height and end 2m pixels in.
ResultsPageLayout LayOutSqlResultsPage(const CRect& page, const CRect& groupBox, const CRect& limit,
                                       const CRect& startRow, bool largeFont);

// The Output page: the group box fills the sheet less the margin on each side (sheet in the
// page's client coordinates); the name box keeps its left, top and height and ends 10 pixels left
// of the group box's middle; the "&Scope:" label begins 10 pixels right of the middle, keeping
// its width, and "Request" follows it 5 pixels further right.
struct OutputPageLayout {
    CRect groupBox;
    CRect name;
    CRect scopeLabel;
    CRect scope;
};
OutputPageLayout LayOutOutputPage(const CRect& sheet, const CRect& name, const CRect& scopeLabel,
                                  const CRect& scope, bool largeFont);

// The edit as the caret steps see it: measured, not computed, so proportional fonts and scrolled
// text are followed as the control really shows them.
class ICaretTextLayout {
public:
    virtual ~ICaretTextLayout() = default;
    virtual int FirstVisibleLine() = 0;
    virtual int LineCount() = 0;
    // The character index where the line starts, and its length without the line break.
    virtual int LineStart(int line) = 0;
    virtual int LineLength(int line) = 0;
    // Puts an empty selection at the index, scrolls it into view and answers where the caret
    // shows, in client coordinates.
    virtual CPoint PlaceCaret(int index) = 0;
};

// Moves the caret to the character nearest the client point, from the font's line height and
// average character width: a first guess from the sizes, then line by line and character by
// character while the caret is more than one line or one character away, and last the nearer of
// the caret and its neighbour toward the point. Below the last line
// gives the last line, left of the text the line's first character, right of a line's end the
// end of the line. Answers the caret's index.
int CaretFromPoint(ICaretTextLayout& layout, CPoint point, int lineHeight, int charWidth);

}  // namespace corvane::dbeditors
