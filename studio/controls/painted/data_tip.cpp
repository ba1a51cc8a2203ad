/*
 * Times, sizes, places and paints a small pop-up of text lines. SetAnchor notes the wanted spot
 * and the cursor position and starts the show timer; when that fires, OnTimer calls Show only if
 * the cursor has hardly moved. Show measures the lines, takes the mouse capture and makes this the
 * current tip, so that OnMouseMove can hide it once the pointer strays and PreTranslateMessage can
 * pass clicks to the owner. Create must succeed first, because SetAnchor, Show and Hide give up
 * while m_bReady is false. The tips share one font, brush and window class.
 */
#include "studio/controls/painted/data_tip.h"

#include <algorithm>

#include "platform/afx/dc.h"
#include "platform/afx/gdi_objects.h"
#include "platform/core/afx_exception.h"
#include "platform/win32/gdi.h"
#include "platform/win32/resources.h"
#include "platform/win32/system_metrics.h"

namespace {
constexpr char kClassName[] = "TFXDataTip";
constexpr UINT kNcMButtonDblClk = 0x00A9;
}  // namespace

namespace corvane::studio {

// The centre itself is accepted first because a zero surround makes an empty rectangle, which
// contains no point. With the centre at 10 and a surround of 2, columns 8 to 11 count as near and
// 12 does not.
bool IsNearPoint(POINT point, POINT centre, SIZE surround) {
    if (point.x == centre.x && point.y == centre.y)
        return true;
    const CRect area(centre.x - surround.cx, centre.y - surround.cy, centre.x + surround.cx,
                     centre.y + surround.cy);
    return area.PtInRect(point) != FALSE;
}

// For anchor (100, 50) and text 80 by 16, the margins give (96, 48, 184, 68) and the offset (108,
// 60, 196, 80). On a screen 190 wide the right edge is too far, so the box moves left by its width
// of 88 to (20, 60, 108, 80).
CRect DataTipRect(POINT anchor, SIZE textSize, int screenWidth) {
    CRect rc(anchor.x, anchor.y, anchor.x + textSize.cx, anchor.y + textSize.cy);
    rc.InflateRect(4, 2);
    rc.OffsetRect(12, 12);
    if (rc.right > screenWidth)
        rc.OffsetRect(-rc.Width(), 0);
    return rc;
}

}  // namespace corvane::studio

unsigned short TFXDataTip::s_nRefCount = 0;
CFont* TFXDataTip::s_font = nullptr;
CBrush* TFXDataTip::s_pBrush = nullptr;
BOOL TFXDataTip::s_bRegistered = FALSE;
HHOOK TFXDataTip::s_hHook = nullptr;
TFXDataTip* TFXDataTip::s_pCurrent = nullptr;
unsigned short TFXDataTip::s_nDelay = TFXDataTip::kShowDelay;

BEGIN_MESSAGE_MAP(TFXDataTip, CWnd)
ON_WM_PAINT()
ON_WM_MOUSEMOVE()
ON_WM_TIMER()
END_MESSAGE_MAP()

TFXDataTip::TFXDataTip() {
    // Kept until the process exits, shared by every tip.
    if (s_font == nullptr) {
        s_font = new CFont;
        LOGFONT lf{};
        ::GetObject(::GetStockObject(ANSI_VAR_FONT), sizeof(lf), &lf);
        s_font->CreateFontIndirect(&lf);
        s_pBrush = new CBrush;
        s_pBrush->CreateSolidBrush(GetSysColor(COLOR_INFOBK));
    }
    if (!s_bRegistered) {
        WNDCLASS wc{};
        wc.style = CS_SAVEBITS | CS_DBLCLKS;
        wc.lpfnWndProc = ::DefWindowProc;
        wc.hInstance = AfxGetInstanceHandle();
        wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
        // The window class keeps this brush handle for erasing, so the brush must live as long as
        // the class does.
        wc.hbrBackground =
            s_pBrush != nullptr ? static_cast<HBRUSH>(s_pBrush->GetSafeHandle()) : nullptr;
        wc.lpszClassName = kClassName;
        if (!AfxRegisterClass(&wc))
            AfxThrowNotSupportedException();  // the layer has no resource exception
        s_bRegistered = TRUE;
    }
    if (s_hHook == nullptr)
        s_hHook = ::SetWindowsHookEx(WH_KEYBOARD, &TFXDataTip::KeyboardHook, nullptr, 0);
    // Counted last: if registration throws, the destructor does not run, and an earlier count
    // would never be taken back.
    ++s_nRefCount;
}

TFXDataTip::~TFXDataTip() {
    // A tip destroyed while on screen must not stay the current one: the next key or the next
    // tip shown would reach freed memory. DestroyWindow lets go of it (and of the capture).
    if (::IsWindow(m_hWnd))
        DestroyWindow();
    if (s_pCurrent == this)
        s_pCurrent = nullptr;
    if (--s_nRefCount == 0 && s_hHook != nullptr) {
        ::UnhookWindowsHookEx(s_hHook);
        s_hHook = nullptr;
    }
}

BOOL TFXDataTip::Create(CWnd* pParentWnd) {
    // Kept as a bare pointer that SetAnchor and the click forwarding use later, so the owner must
    // outlive that use.
    m_pParent = pParentWnd;
    m_bReady =
        CreateEx(WS_EX_TOOLWINDOW, kClassName, nullptr, WS_POPUP | WS_BORDER | WS_CLIPSIBLINGS, 0,
                 0, 10, 10, pParentWnd != nullptr ? pParentWnd->GetSafeHwnd() : nullptr, nullptr);
    return m_bReady;
}

void TFXDataTip::StopTimers() {
    if (m_nShowTimer != 0)
        KillTimer(m_nShowTimer);
    if (m_nHideTimer != 0)
        KillTimer(m_nHideTimer);
    m_nShowTimer = 0;
    m_nHideTimer = 0;
}

BOOL TFXDataTip::DestroyWindow() {
    if (s_pCurrent == this) {
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        s_pCurrent = nullptr;
    }
    // The timers belong to the window, so they are stopped while its handle is still valid.
    if (::IsWindow(m_hWnd))
        StopTimers();
    m_bReady = FALSE;
    return CWnd::DestroyWindow();
}

void TFXDataTip::Clear() {
    m_ptTip = CPoint(0, 0);
    m_lines.RemoveAll();
}

UINT_PTR TFXDataTip::SetAnchor(CPoint point) {
    // Tips start switched off, so On(TRUE) is needed as well as a successful Create.
    if (!m_bOn || m_pParent == nullptr || !m_bReady)
        return 0;
    CRect client;
    m_pParent->GetClientRect(&client);
    if (!client.PtInRect(point))
        return 0;
    m_ptTip = point;
    m_pParent->ClientToScreen(&m_ptTip);
    ::GetCursorPos(&m_ptCursor);
    if (m_nShowTimer != 0)
        KillTimer(m_nShowTimer);
    m_nShowTimer = SetTimer(kShowTimerEvent, s_nDelay, nullptr);
    return m_nShowTimer;
}

void TFXDataTip::Show() {
    if (!m_bReady)
        return;
    // Done before the empty check, so a tip without lines still clears the one on screen.
    if (s_pCurrent != nullptr)
        s_pCurrent->Hide();
    if (m_lines.IsEmpty())
        return;

    CClientDC dc(this);
    // The same font as in OnPaint, or the box would not fit the text. Lines of 40 by 13 and 60 by
    // 13 give a size of 60 by 26.
    CFont* oldFont = dc.SelectObject(s_font);
    CSize size(0, 0);
    for (POSITION pos = m_lines.GetHeadPosition(); pos != nullptr;) {
        const CSize line = dc.GetTextExtent(m_lines.GetNext(pos));
        size.cx = std::max<LONG>(size.cx, line.cx);
        size.cy += line.cy;
    }
    dc.SelectObject(oldFont);

    // The tip lies beside the pointer, so without the capture OnMouseMove would not see the
    // pointer move over the owner.
    SetCapture();
    // The screen's width: a window's device context here measures only that window.
    const CRect rc = corvane::studio::DataTipRect(m_ptTip, size, ::GetSystemMetrics(SM_CXSCREEN));
    // Shown before it is placed: a tip never shown has no frame yet, and a size given then
    // would grow by the frame when it appears.
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, rc.left, rc.top, rc.Width(), rc.Height(),
                   SWP_SHOWWINDOW | SWP_NOACTIVATE);
    s_pCurrent = this;
}

BOOL TFXDataTip::Hide() {
    if (!m_bReady)
        return FALSE;
    const BOOL result = ShowWindow(SW_HIDE);
    // This cancels a show that is still waiting, too.
    StopTimers();
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    s_pCurrent = nullptr;
    return result;
}

void TFXDataTip::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == m_nHideTimer && m_nHideTimer != 0) {
        KillTimer(m_nHideTimer);
        m_nHideTimer = 0;
        Hide();
        return;
    }
    if (nIDEvent == m_nShowTimer && m_nShowTimer != 0) {
        // Window timers repeat until killed, so each is stopped on its first tick.
        KillTimer(m_nShowTimer);
        m_nShowTimer = 0;
        CPoint cursor;
        if (::GetCursorPos(&cursor) &&
            corvane::studio::IsNearPoint(cursor, m_ptCursor, m_sizeSurround))
            Show();
        return;
    }
    CWnd::OnTimer(nIDEvent);
}

void TFXDataTip::OnMouseMove(UINT nFlags, CPoint point) {
    CWnd::OnMouseMove(nFlags, point);
    // m_ptCursor is in screen coordinates, so the point must be converted before the comparison.
    ClientToScreen(&point);
    if (!corvane::studio::IsNearPoint(point, m_ptCursor, m_sizeSurround))
        Hide();
}

BOOL TFXDataTip::PreTranslateMessage(MSG* pMsg) {
    const MSG msg = *pMsg;
    const bool click = msg.message == WM_CANCELMODE ||
                       (msg.message >= WM_NCLBUTTONDOWN && msg.message <= kNcMButtonDblClk) ||
                       (msg.message >= WM_LBUTTONDOWN && msg.message <= WM_MBUTTONDBLCLK);
    if (click && m_pParent != nullptr && ::IsWindow(m_pParent->GetSafeHwnd())) {
        // With the capture held, a click left of or above the tip has negative coordinates. The
        // cast to short keeps the sign: 0xFFF6 becomes -10, not 65526.
        CPoint pt(static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam)));
        ClientToScreen(&pt);
        m_pParent->ScreenToClient(&pt);
        // The owner's handler finishes before this returns and may destroy the tip, hence the
        // window test that follows. A hide timer already running is not extended by further
        // clicks.
        m_pParent->SendMessage(msg.message, msg.wParam, MAKELPARAM(pt.x, pt.y));
        // Late enough for the second click of a double-click to reach the owner too.
        if (m_nHideTimer == 0 && ::IsWindow(m_hWnd))
            m_nHideTimer = SetTimer(kHideTimerEvent, ::GetDoubleClickTime() + 100, nullptr);
    }
    return CWnd::PreTranslateMessage(pMsg);
}

void TFXDataTip::OnPaint() {
    CPaintDC dc(this);
    CFont* oldFont = dc.SelectObject(s_font);
    dc.SetBkColor(GetSysColor(COLOR_INFOBK));
    dc.SetTextColor(GetSysColor(COLOR_INFOTEXT));
    dc.SetTextAlign(TA_CENTER);
    CRect client;
    GetClientRect(&client);
    int y = 1;
    for (POSITION pos = m_lines.GetHeadPosition(); pos != nullptr;) {
        const CString& line = m_lines.GetNext(pos);
        // Centred alignment makes x the middle of the line, hence half the client width.
        dc.TextOut(client.Width() / 2, y, line);
        y += dc.GetTextExtent(line).cy;
    }
    dc.SelectObject(oldFont);
}

LRESULT TFXDataTip::KeyboardHook(int nCode, WPARAM wParam, LPARAM lParam) {
    if (nCode >= 0 && s_pCurrent != nullptr)
        s_pCurrent->Hide();
    return ::CallNextHookEx(s_hHook, nCode, wParam, lParam);
}
