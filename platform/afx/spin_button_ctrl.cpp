/*
 * Turns each call into one message to the up-down control and unpacks the answer. Range, position,
 * buddy and base live in the control, so its window must exist before any call but Create. The
 * 16-bit calls pack two values into one parameter, while the 32-bit ones pass them whole.
 */
#include "platform/afx/spin_button_ctrl.h"

IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)

// Template-made controls of the class get this object.
namespace {
// Registered during static initialization; each call of the lambda makes a new object.
const corvane::afx::ControlWrapperRegistrar kCSpinButtonCtrlWrapper(UPDOWN_CLASS, [] {
    return static_cast<CWnd*>(new CSpinButtonCtrl);
});
}  // namespace

BOOL CSpinButtonCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(UPDOWN_CLASS, nullptr, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

void CSpinButtonCtrl::SetRange(short nLower, short nUpper) {
    // The upper end goes in the low word: SetRange(0, 100) sends 100 low and 0 high.
    SendMessage(UDM_SETRANGE, 0, MAKELPARAM(nUpper, nLower));
}

void CSpinButtonCtrl::SetRange32(int nLower, int nUpper) {
    SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(nLower), nUpper);
}

void CSpinButtonCtrl::GetRange(int& lower, int& upper) const {
    const auto range = static_cast<DWORD>(::SendMessage(m_hWnd, UDM_GETRANGE, 0, 0));
    // The SHORT cast brings back the sign: -5 travels as 65531 and would otherwise stay so.
    lower = static_cast<SHORT>(HIWORD(range));
    upper = static_cast<SHORT>(LOWORD(range));
}

void CSpinButtonCtrl::GetRange32(int& lower, int& upper) const {
    ::SendMessage(m_hWnd, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower),
                  reinterpret_cast<LPARAM>(&upper));
}

int CSpinButtonCtrl::SetPos(int nPos) {
    // Only the low 16 bits of nPos are sent; SetPos32 takes larger positions.
    return static_cast<SHORT>(SendMessage(UDM_SETPOS, 0, MAKELPARAM(nPos, 0)));
}

int CSpinButtonCtrl::SetPos32(int nPos) {
    return static_cast<int>(SendMessage(UDM_SETPOS32, 0, nPos));
}

int CSpinButtonCtrl::GetPos() const {
    // Unlike SetPos, this returns both words: position 5 with the error word set to 1 reads as
    // 65541.
    return static_cast<int>(::SendMessage(m_hWnd, UDM_GETPOS, 0, 0));
}

int CSpinButtonCtrl::GetPos32(LPBOOL lpbError) const {
    return static_cast<int>(
        ::SendMessage(m_hWnd, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(lpbError)));
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* pWndBuddy) {
    // A null pWndBuddy sends a null handle.
    const LRESULT old = SendMessage(
        UDM_SETBUDDY, reinterpret_cast<WPARAM>(pWndBuddy ? pWndBuddy->GetSafeHwnd() : nullptr));
    return CWnd::FromHandle(reinterpret_cast<HWND>(old));
}

CWnd* CSpinButtonCtrl::GetBuddy() const {
    return CWnd::FromHandle(reinterpret_cast<HWND>(::SendMessage(m_hWnd, UDM_GETBUDDY, 0, 0)));
}

BOOL CSpinButtonCtrl::SetAccel(int nAccel, UDACCEL* pAccel) {
    // nAccel is the number of entries at pAccel.
    return static_cast<BOOL>(
        SendMessage(UDM_SETACCEL, static_cast<WPARAM>(nAccel), reinterpret_cast<LPARAM>(pAccel)));
}

UINT CSpinButtonCtrl::GetAccel(int nAccel, UDACCEL* pAccel) const {
    return static_cast<UINT>(::SendMessage(m_hWnd, UDM_GETACCEL, static_cast<WPARAM>(nAccel),
                                           reinterpret_cast<LPARAM>(pAccel)));
}

int CSpinButtonCtrl::SetBase(int nBase) {
    return static_cast<int>(SendMessage(UDM_SETBASE, static_cast<WPARAM>(nBase)));
}

UINT CSpinButtonCtrl::GetBase() const {
    return static_cast<UINT>(::SendMessage(m_hWnd, UDM_GETBASE, 0, 0));
}
