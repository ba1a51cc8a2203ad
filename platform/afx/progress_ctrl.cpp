/*
 * Turns each call on a progress bar object into one message to its window and casts the reply back
 * to the caller's type, so range, position, step and colours live in the control alone. A
 * registrar built at static initialisation ties the window class to a function that makes a new
 * wrapper object for it.
 */
#include "platform/afx/progress_ctrl.h"

IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)

// Template-made controls of the class get this object.
namespace {
const corvane::afx::ControlWrapperRegistrar kCProgressCtrlWrapper(PROGRESS_CLASS, [] {
    return static_cast<CWnd*>(new CProgressCtrl);
});
}  // namespace

BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(PROGRESS_CLASS, nullptr, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

void CProgressCtrl::SetRange(short nLower, short nUpper) {
    // Both limits travel in one LPARAM, lower in the low word and upper in the high word: 0 and
    // 100 become 0x00640000.
    SendMessage(PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper));
}

void CProgressCtrl::SetRange32(int nLower, int nUpper) {
    SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(nLower), nUpper);
}

void CProgressCtrl::GetRange(int& nLower, int& nUpper) const {
    // The control fills both limits through the pointer; the FALSE only picks which limit the
    // message returns, and that return value is dropped.
    PBRANGE range{};
    ::SendMessage(m_hWnd, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    nLower = range.iLow;
    nUpper = range.iHigh;
}

int CProgressCtrl::SetPos(int nPos) {
    return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(nPos)));
}

int CProgressCtrl::GetPos() const {
    return static_cast<int>(::SendMessage(m_hWnd, PBM_GETPOS, 0, 0));
}

int CProgressCtrl::OffsetPos(int nPos) {
    // A negative offset survives the cast, since its low 32 bits still read as the same int.
    return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(nPos)));
}

int CProgressCtrl::SetStep(int nStep) {
    return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(nStep)));
}

int CProgressCtrl::GetStep() const {
    return static_cast<int>(::SendMessage(m_hWnd, PBM_GETSTEP, 0, 0));
}

int CProgressCtrl::StepIt() {
    return static_cast<int>(SendMessage(PBM_STEPIT));
}

COLORREF CProgressCtrl::SetBarColor(COLORREF clrBar) {
    return static_cast<COLORREF>(SendMessage(PBM_SETBARCOLOR, 0, static_cast<LPARAM>(clrBar)));
}

COLORREF CProgressCtrl::SetBkColor(COLORREF clrNew) {
    return static_cast<COLORREF>(SendMessage(PBM_SETBKCOLOR, 0, static_cast<LPARAM>(clrNew)));
}
