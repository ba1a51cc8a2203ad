#pragma once
// The dotted outline that follows the mouse while an item is dragged out of a list.
//
// The outline is drawn with the focus-rectangle call, which inverts: drawing it a second time
// at the same place removes it. So every operation erases the outline where it was before it
// draws it anew, and Begin / End leave the screen as it was.
//
// GUI thread only.

#include "platform/core/afx_geometry.h"

class CWnd;

// The rectangle is in the source window's client coordinates; the caller places and sizes it
// before the drag starts (40 x 16 at the origin until then).
class CDragFocusRect : public CRect {
public:
    CDragFocusRect();
    virtual ~CDragFocusRect();

    // Draws the outline once; nothing without a source window.
    void Draw();
    // An outline still shown from a drag that was never ended is removed first.
    void Begin(POINT point, CWnd* source);
    // Moves the outline by the mouse's move since the last point.
    void MoveTo(POINT point);
    void End();

    // Three outlines, each 3 pixels right of and 3 above the one before.
    BOOL m_bStacked = FALSE;
    // Draws in the application's main window (so the outline can leave the list's parent),
    // otherwise in the source's parent, or the source itself when it has none.
    BOOL m_bInMainWindow = TRUE;
    CPoint m_lastPoint;
    CWnd* m_pSource = nullptr;
};
