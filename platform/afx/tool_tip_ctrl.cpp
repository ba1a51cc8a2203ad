/*
 * Wraps a tool tip window: most calls fill a TOOLINFO, send a TTM_ message to m_hWnd and convert
 * the result, so the tools, texts and times live in the control and not in this object.
 * FillInToolInfo builds the key that adding, changing and querying a tool share. Create must
 * succeed, or the object be attached to a control, before the other calls have a window to talk
 * to. Activity, the shown text and forced showing go through corvane::win functions instead of
 * messages.
 */
#include "platform/afx/tool_tip_ctrl.h"

#include <string>

IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

// Template-made controls of the class get this object.
namespace {
// The cast fixes the lambda's return type as CWnd*; without it the lambda would return
// CToolTipCtrl*.
const corvane::afx::ControlWrapperRegistrar kCToolTipCtrlWrapper(TOOLTIPS_CLASS, [] {
    return static_cast<CWnd*>(new CToolTipCtrl);
});
}  // namespace

namespace corvane::afx {

// A window that answers with empty text gives the same result as no answer, so callers cannot tell
// the two apart.
CString RequestToolText(HWND hwndAsk, HWND hwndFrom, UINT_PTR id, UINT flags) {
    std::string text;
    if (!corvane::win::AskToolText(hwndAsk, hwndFrom, id, flags, 0, &text))
        return CString();
    return CString(text.c_str());
}

}  // namespace corvane::afx

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle) {
    if (pParentWnd == nullptr)
        return FALSE;
    // The mask lets only the control's own style bits through: WS_VISIBLE | 0x02 becomes WS_CHILD
    // | 0x02. The window starts with no size.
    if (!CreateEx(0, TOOLTIPS_CLASS, nullptr, WS_CHILD | (dwStyle & 0xFFFF), 0, 0, 0, 0,
                  pParentWnd->GetSafeHwnd(), nullptr))
        return FALSE;
    SetOwner(pParentWnd);
    return TRUE;
}

// A tool is found again by the pair hwnd and uId, so later calls must pass the same window and id
// as AddTool did. The structure is cleared first, hence callers set rect and lpszText after this
// call.
void CToolTipCtrl::FillInToolInfo(TOOLINFO& ti, CWnd* pWnd, UINT_PTR nIDTool) const {
    ti = TOOLINFO{};
    ti.cbSize = sizeof(TOOLINFO);
    const HWND hwnd = pWnd != nullptr ? pWnd->GetSafeHwnd() : nullptr;
    ti.hwnd = hwnd;
    if (nIDTool == 0) {
        ti.uFlags = TTF_IDISHWND;
        ti.uId = reinterpret_cast<UINT_PTR>(hwnd);
    } else {
        ti.uId = nIDTool;
    }
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
    if (pWnd == nullptr || pWnd->GetSafeHwnd() == nullptr)
        return FALSE;
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    // A whole-window tool keeps the zeroed rectangle, and lpRectTool is ignored for it.
    if (nIDTool != 0) {
        if (lpRectTool != nullptr)
            ti.rect = *lpRectTool;
        else
            ::GetClientRect(ti.hwnd, &ti.rect);
    }
    // May be LPSTR_TEXTCALLBACK or a resource id instead of an address, so it must not be read as
    // a string here.
    ti.lpszText = const_cast<LPSTR>(lpszText);
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
    return AddTool(pWnd, MAKEINTRESOURCE(nIDText), lpRectTool, nIDTool);
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool) {
    if (pWnd == nullptr)
        return;
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    SendMessage(TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(LPCSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool) {
    if (pWnd == nullptr)
        return;
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    ti.lpszText = const_cast<LPSTR>(lpszText);
    SendMessage(TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool) {
    UpdateTipText(MAKEINTRESOURCE(nIDText), pWnd, nIDTool);
}

void CToolTipCtrl::SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect) {
    if (pWnd == nullptr || lpRect == nullptr)
        return;
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    ti.rect = *lpRect;
    SendMessage(TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&ti));
}

BOOL CToolTipCtrl::GetToolInfo(CToolInfo& ToolInfo, CWnd* pWnd, UINT_PTR nIDTool) const {
    if (pWnd == nullptr)
        return FALSE;
    FillInToolInfo(ToolInfo, pWnd, nIDTool);
    ToolInfo.szText[0] = '\0';
    // Points into ToolInfo itself, so a copy of the structure would still refer to the original's
    // buffer.
    ToolInfo.lpszText = ToolInfo.szText;
    return static_cast<BOOL>(
        ::SendMessage(m_hWnd, TTM_GETTOOLINFO, 0, reinterpret_cast<LPARAM>(&ToolInfo)));
}

// Sent as it stands: cbSize, hwnd and uId must already name the tool, as they do after
// GetToolInfo.
void CToolTipCtrl::SetToolInfo(LPTOOLINFO lpToolInfo) {
    SendMessage(TTM_SETTOOLINFO, 0, reinterpret_cast<LPARAM>(lpToolInfo));
}

BOOL CToolTipCtrl::HitTest(CWnd* pWnd, CPoint pt, LPTOOLINFO lpToolInfo) const {
    if (pWnd == nullptr)
        return FALSE;
    TTHITTESTINFO hit{};
    hit.hwnd = pWnd->GetSafeHwnd();
    hit.pt = pt;
    hit.ti.cbSize = sizeof(TOOLINFO);
    // Lends the caller's text buffer to the query, so lpszText must be null or valid on entry.
    if (lpToolInfo != nullptr)
        hit.ti.lpszText = lpToolInfo->lpszText;
    const BOOL found =
        static_cast<BOOL>(::SendMessage(m_hWnd, TTM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (found && lpToolInfo != nullptr) {
        // The copy below would replace the caller's cbSize with sizeof(TOOLINFO), so it is kept
        // and put back.
        const UINT size = lpToolInfo->cbSize;
        *lpToolInfo = hit.ti;
        lpToolInfo->cbSize = size;
    }
    return found;
}

void CToolTipCtrl::GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool) const {
    str.Empty();
    if (pWnd == nullptr)
        return;
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    // Zero-filled, so str stays empty if the control writes nothing.
    char buffer[1024] = {};
    ti.lpszText = buffer;
    ::SendMessage(m_hWnd, TTM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(&ti));
    str = buffer;
}

int CToolTipCtrl::GetToolCount() const {
    return static_cast<int>(::SendMessage(m_hWnd, TTM_GETTOOLCOUNT, 0, 0));
}

void CToolTipCtrl::Activate(BOOL bActivate) {
    SendMessage(TTM_ACTIVATE, static_cast<WPARAM>(bActivate));
}

BOOL CToolTipCtrl::IsActive() const {
    return corvane::win::ToolTipIsActive(m_hWnd) ? TRUE : FALSE;
}

void CToolTipCtrl::RelayEvent(LPMSG lpMsg) {
    SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(lpMsg));
}

void CToolTipCtrl::Pop() {
    SendMessage(TTM_POP);
}

void CToolTipCtrl::Update() {
    SendMessage(TTM_UPDATE);
}

int CToolTipCtrl::SetMaxTipWidth(int iWidth) {
    return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, iWidth));
}

int CToolTipCtrl::GetMaxTipWidth() const {
    return static_cast<int>(::SendMessage(m_hWnd, TTM_GETMAXTIPWIDTH, 0, 0));
}

void CToolTipCtrl::SetDelayTime(UINT nDelay) {
    // Only 16 bits of the delay fit in the low word: 70000 would arrive as 4464.
    SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, MAKELPARAM(nDelay, 0));
}

void CToolTipCtrl::SetDelayTime(DWORD dwDuration, int iTime) {
    SendMessage(TTM_SETDELAYTIME, dwDuration, MAKELPARAM(iTime, 0));
}

int CToolTipCtrl::GetDelayTime(DWORD dwDuration) const {
    return static_cast<int>(::SendMessage(m_hWnd, TTM_GETDELAYTIME, dwDuration, 0));
}

CString CToolTipCtrl::GetShownText() const {
    return CString(corvane::win::ToolTipShownText(m_hWnd).c_str());
}

BOOL CToolTipCtrl::ShowTipAt(CWnd* pWnd, CPoint point) {
    if (pWnd == nullptr)
        return FALSE;
    return corvane::win::ToolTipShowAt(m_hWnd, pWnd->GetSafeHwnd(), point) ? TRUE : FALSE;
}
