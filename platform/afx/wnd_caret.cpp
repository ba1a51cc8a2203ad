// CWnd's caret members.

#include "platform/afx/wnd.h"

void CWnd::CreateSolidCaret(int, int) {}
void CWnd::CreateGrayCaret(int, int) {}
void CWnd::CreateCaret(CBitmap*) {}
void CWnd::ShowCaret() {}
void CWnd::HideCaret() {}
void CWnd::SetCaretPos(POINT) {}
CPoint CWnd::GetCaretPos() {
    return CPoint(0, 0);
}
