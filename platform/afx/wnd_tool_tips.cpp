// CWnd's tool tips for areas of a window.

#include "platform/afx/wnd.h"

BOOL CWnd::EnableToolTips(BOOL) {
    return FALSE;
}

INT_PTR CWnd::OnToolHitTest(CPoint, TOOLINFO*) const {
    return -1;
}

void CWnd::CancelToolTips(BOOL) {}
