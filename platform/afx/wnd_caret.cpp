// CWnd's caret members over the caret calls (platform/win32/caret.h).

#include "platform/afx/gdi_objects.h"
#include "platform/afx/wnd.h"
#include "platform/win32/caret.h"

void CWnd::CreateSolidCaret(int nWidth, int nHeight) {
    ::CreateCaret(m_hWnd, nullptr, nWidth, nHeight);
}

// The handle value 1 is no real bitmap: Win32 reserves it to ask CreateCaret for a gray caret, so
// it must never be dereferenced or freed.
void CWnd::CreateGrayCaret(int nWidth, int nHeight) {
    ::CreateCaret(m_hWnd, reinterpret_cast<HBITMAP>(1), nWidth, nHeight);
}

// Width and height are zero because a bitmap brings its own size; a null pBitmap becomes a null
// handle, which asks for a solid caret.
void CWnd::CreateCaret(CBitmap* pBitmap) {
    ::CreateCaret(m_hWnd, pBitmap != nullptr ? static_cast<HBITMAP>(*pBitmap) : nullptr, 0, 0);
}

void CWnd::ShowCaret() {
    ::ShowCaret(m_hWnd);
}

void CWnd::HideCaret() {
    ::HideCaret(m_hWnd);
}

void CWnd::SetCaretPos(POINT point) {
    ::SetCaretPos(point.x, point.y);
}

CPoint CWnd::GetCaretPos() {
    POINT point{0, 0};
    ::GetCaretPos(&point);
    return CPoint(point);
}
