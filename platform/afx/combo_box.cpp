/*
 * Turns calls on a combo box object into window messages and hands the owner-draw messages that
 * come back to virtual methods. The items, selection and drop-down state live in the control, so a
 * window has to be attached, by Create or otherwise, before the other calls have anything to
 * address. Const methods send through the global function with m_hWnd, the rest through the member
 * SendMessage. Results are narrowed from LRESULT to int, which keeps CB_ERR at -1. In the other
 * direction OnChildNotify receives a message, casts its LPARAM to the matching structure and calls
 * the virtual.
 */
#include "platform/afx/combo_box.h"

IMPLEMENT_DYNAMIC(CComboBox, CWnd)

// Template-made controls of the class get this object.
namespace {
// Constructing this object does the registration, so no start-up code has to call it. The text is
// the same window class name that Create passes.
const corvane::afx::ControlWrapperRegistrar kCComboBoxWrapper("ComboBox", [] {
    return static_cast<CWnd*>(new CComboBox);
});
}  // namespace

BEGIN_MESSAGE_MAP(CComboBox, CWnd)
END_MESSAGE_MAP()

namespace {

// Widens with the sign: -1 becomes a WPARAM with every bit set, which still reads as -1 in the
// control. A detour through UINT would give 0xFFFFFFFF in a 64-bit build, a large positive index.
WPARAM W(int value) {
    return static_cast<WPARAM>(static_cast<intptr_t>(value));
}

// The control gets the bare address. SendMessage returns only after the message is handled, so the
// text has to live no longer than the call.
LPARAM L(LPCSTR text) {
    return reinterpret_cast<LPARAM>(text);
}

}  // namespace

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // WS_CHILD is added whatever the caller passes, so nID serves as a child id.
    return CWnd::Create("ComboBox", nullptr, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

int CComboBox::AddString(LPCSTR lpszString) {
    return static_cast<int>(SendMessage(CB_ADDSTRING, 0, L(lpszString)));
}

int CComboBox::InsertString(int nIndex, LPCSTR lpszString) {
    return static_cast<int>(SendMessage(CB_INSERTSTRING, W(nIndex), L(lpszString)));
}

int CComboBox::DeleteString(UINT nIndex) {
    return static_cast<int>(SendMessage(CB_DELETESTRING, nIndex));
}

void CComboBox::ResetContent() {
    SendMessage(CB_RESETCONTENT);
}

int CComboBox::InitStorage(int nItems, UINT nBytes) {
    return static_cast<int>(SendMessage(CB_INITSTORAGE, W(nItems), nBytes));
}

int CComboBox::GetCount() const {
    return static_cast<int>(::SendMessage(m_hWnd, CB_GETCOUNT, 0, 0));
}

// No buffer size travels with the message: lpszText must have room for GetLBTextLen(nIndex)
// characters and the NUL.
int CComboBox::GetLBText(int nIndex, LPSTR lpszText) const {
    return static_cast<int>(
        ::SendMessage(m_hWnd, CB_GETLBTEXT, W(nIndex), reinterpret_cast<LPARAM>(lpszText)));
}

void CComboBox::GetLBText(int nIndex, CString& rString) const {
    // The length is asked for first because it sizes the buffer; a bad index ends here with an
    // empty string.
    const int length = GetLBTextLen(nIndex);
    if (length == CB_ERR) {
        rString.Empty();
        return;
    }
    const int got = GetLBText(nIndex, rString.GetBuffer(length + 1));
    // -1 makes CString find the new length from the NUL the control wrote. After a failure the
    // buffer may hold no such text, so the length is set to 0 instead.
    rString.ReleaseBuffer(got == CB_ERR ? 0 : -1);
}

int CComboBox::GetLBTextLen(int nIndex) const {
    return static_cast<int>(::SendMessage(m_hWnd, CB_GETLBTEXTLEN, W(nIndex), 0));
}

// A failure is CB_ERR widened to DWORD_PTR, the same value as item data of -1.
DWORD_PTR CComboBox::GetItemData(int nIndex) const {
    return static_cast<DWORD_PTR>(::SendMessage(m_hWnd, CB_GETITEMDATA, W(nIndex), 0));
}

void* CComboBox::GetItemDataPtr(int nIndex) const {
    return reinterpret_cast<void*>(GetItemData(nIndex));
}

int CComboBox::SetItemData(int nIndex, DWORD_PTR dwItemData) {
    return static_cast<int>(
        SendMessage(CB_SETITEMDATA, W(nIndex), static_cast<LPARAM>(dwItemData)));
}

int CComboBox::SetItemDataPtr(int nIndex, void* pData) {
    return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pData));
}

int CComboBox::GetCurSel() const {
    return static_cast<int>(::SendMessage(m_hWnd, CB_GETCURSEL, 0, 0));
}

int CComboBox::SetCurSel(int nSelect) {
    return static_cast<int>(SendMessage(CB_SETCURSEL, W(nSelect)));
}

int CComboBox::FindString(int nStartAfter, LPCSTR lpszString) const {
    return static_cast<int>(::SendMessage(m_hWnd, CB_FINDSTRING, W(nStartAfter), L(lpszString)));
}

int CComboBox::FindStringExact(int nIndexStart, LPCSTR lpszFind) const {
    return static_cast<int>(::SendMessage(m_hWnd, CB_FINDSTRINGEXACT, W(nIndexStart), L(lpszFind)));
}

int CComboBox::SelectString(int nStartAfter, LPCSTR lpszString) {
    return static_cast<int>(SendMessage(CB_SELECTSTRING, W(nStartAfter), L(lpszString)));
}

DWORD CComboBox::GetEditSel() const {
    return static_cast<DWORD>(::SendMessage(m_hWnd, CB_GETEDITSEL, 0, 0));
}

// Both ends share one LPARAM, start in the low word, so each must fit a SHORT. Characters 2 to 5
// give 0x00050002, and (0, -1) gives 0xFFFF0000, where the 0xFFFF is still -1 as a SHORT.
BOOL CComboBox::SetEditSel(int nStartChar, int nEndChar) {
    return static_cast<BOOL>(
        SendMessage(CB_SETEDITSEL, 0,
                    MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(nStartChar)),
                               static_cast<WORD>(static_cast<SHORT>(nEndChar)))));
}

BOOL CComboBox::LimitText(int nMaxChars) {
    return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, W(nMaxChars)));
}

void CComboBox::ShowDropDown(BOOL bShowIt) {
    SendMessage(CB_SHOWDROPDOWN, bShowIt ? TRUE : FALSE);
}

BOOL CComboBox::GetDroppedState() const {
    return static_cast<BOOL>(::SendMessage(m_hWnd, CB_GETDROPPEDSTATE, 0, 0));
}

void CComboBox::GetDroppedControlRect(LPRECT lprect) const {
    ::SendMessage(m_hWnd, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(lprect));
}

int CComboBox::GetDroppedWidth() const {
    return static_cast<int>(::SendMessage(m_hWnd, CB_GETDROPPEDWIDTH, 0, 0));
}

int CComboBox::SetDroppedWidth(UINT nWidth) {
    return static_cast<int>(SendMessage(CB_SETDROPPEDWIDTH, nWidth));
}

int CComboBox::GetItemHeight(int nIndex) const {
    return static_cast<int>(::SendMessage(m_hWnd, CB_GETITEMHEIGHT, W(nIndex), 0));
}

int CComboBox::SetItemHeight(int nIndex, UINT cyItemHeight) {
    return static_cast<int>(SendMessage(CB_SETITEMHEIGHT, W(nIndex), cyItemHeight));
}

// The owner-draw defaults do nothing; a subclass for an owner-drawn combo box overrides those it
// needs.
void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}

void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}

int CComboBox::CompareItem(LPCOMPAREITEMSTRUCT) {
    // Zero means equal, so without an override no item sorts before another.
    return 0;
}

void CComboBox::DeleteItem(LPDELETEITEMSTRUCT) {}

// TRUE reports the message as handled. Messages other than the four owner-draw ones keep the base
// class's answer.
BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    switch (message) {
        case WM_DRAWITEM:
            DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
            break;
        case WM_MEASUREITEM:
            MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
            break;
        case WM_COMPAREITEM: {
            const int order = CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam));
            // The order is the message's result and the control sorts by it; a caller may pass
            // null when it wants no result.
            if (pResult != nullptr)
                *pResult = order;
            break;
        }
        case WM_DELETEITEM:
            DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam));
            break;
        default:
            return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    }
    return TRUE;
}
