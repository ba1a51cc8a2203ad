#include "studio/workspace/new_static.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CNewStatic, CStatic)

// WM_CTLCOLOR* sent to the parent and reflected back here, one entry per kind.
#define NEW_STATIC_CTLCOLOR_REFLECT(msg)                                                          \
    {                                                                                             \
        WM_REFLECT_BASE + (msg), 0, 0, 0, nullptr,                                                \
            CORVANE_THUNK(                                                                        \
                _c.result = reinterpret_cast<LRESULT>(_self->CtlColor(                            \
                    CDC::FromHandle(reinterpret_cast<HDC>(_c.wParam)), (msg)-WM_CTLCOLORMSGBOX)); \
                return TRUE;)                                                                     \
    }                                                                                             \
    ,

BEGIN_MESSAGE_MAP(CNewStatic, CStatic)
NEW_STATIC_CTLCOLOR_REFLECT(WM_CTLCOLORMSGBOX)
NEW_STATIC_CTLCOLOR_REFLECT(WM_CTLCOLOREDIT)
NEW_STATIC_CTLCOLOR_REFLECT(WM_CTLCOLORLISTBOX)
NEW_STATIC_CTLCOLOR_REFLECT(WM_CTLCOLORBTN)
NEW_STATIC_CTLCOLOR_REFLECT(WM_CTLCOLORDLG)
NEW_STATIC_CTLCOLOR_REFLECT(WM_CTLCOLORSCROLLBAR)
NEW_STATIC_CTLCOLOR_REFLECT(WM_CTLCOLORSTATIC)
END_MESSAGE_MAP()

CNewStatic::CNewStatic() : textColour(::GetSysColor(COLOR_WINDOWTEXT)) {
    backgroundBrush.CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
    std::memset(&logFont, 0, sizeof logFont);
    if (::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof logFont, &logFont) != 0)
        font.CreateFontIndirect(&logFont);
}

CNewStatic::~CNewStatic() {
    font.DeleteObject();
    backgroundBrush.DeleteObject();
}

CNewStatic& CNewStatic::SetBold(BOOL bBold) {
    logFont.lfWeight = bBold ? FW_BOLD : FW_NORMAL;
    RemakeFont();
    return *this;
}

CNewStatic& CNewStatic::SetItalic(BOOL bItalic) {
    logFont.lfItalic = bItalic ? TRUE : FALSE;
    RemakeFont();
    return *this;
}

void CNewStatic::RemakeFont() {
    // A label whose stock font could not be read keeps drawing in the system's font.
    if (font.DeleteObject())
        font.CreateFontIndirect(&logFont);
    if (m_hWnd != nullptr)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

CNewStatic& CNewStatic::SetText(LPCSTR lpszText) {
    text = lpszText != nullptr ? lpszText : "";
    if (m_hWnd != nullptr)
        SetWindowText(text);
    return *this;
}

HBRUSH CNewStatic::CtlColor(CDC* pDC, UINT nCtlColor) {
    if (nCtlColor == CTLCOLOR_STATIC && pDC != nullptr) {
        if (font.m_hObject != nullptr)
            pDC->SelectObject(&font);
        pDC->SetTextColor(textColour);
        pDC->SetBkMode(TRANSPARENT);
        if (text.IsEmpty())
            GetWindowText(text);
    }
    return static_cast<HBRUSH>(backgroundBrush.GetSafeHandle());
}
