/*
 * Turns member calls on a list box object into LB_ and LBM_ window messages and converts the
 * answers, and in the other direction turns owner-draw notifications into virtual calls. Non-const
 * members send through the object's own SendMessage, const ones straight to m_hWnd, so a window
 * must be attached first. OnChildNotify takes the item structure out of lParam and picks the
 * virtual for it. The check list puts a stage of its own in that path: it draws the box and
 * narrows the row before DrawItem, and raises the height to a minimum after MeasureItem.
 */
#include "platform/afx/list_box.h"

#include <algorithm>

#include "platform/afx/dc.h"
#include "platform/win32/gdi.h"

IMPLEMENT_DYNAMIC(CListBox, CWnd)

// Template-made controls of the class get this object.
namespace {
const corvane::afx::ControlWrapperRegistrar kCListBoxWrapper("ListBox", [] {
    return static_cast<CWnd*>(new CListBox);
});
}  // namespace
IMPLEMENT_DYNAMIC(CCheckListBox, CListBox)

BEGIN_MESSAGE_MAP(CListBox, CWnd)
END_MESSAGE_MAP()

namespace {

// Widens an index with its sign, so -1 arrives as an all-ones WPARAM and reads back as -1. Several
// messages give -1 a meaning of its own: LB_INSERTSTRING appends, LB_SETCURSEL clears the
// selection and the searches start at the first item.
WPARAM W(int value) {
    return static_cast<WPARAM>(static_cast<intptr_t>(value));
}

LPARAM L(LPCSTR text) {
    return reinterpret_cast<LPARAM>(text);
}

}  // namespace

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // WS_CHILD is added whatever the caller passes, because nID is a control identifier only for a
    // child window.
    return CWnd::Create("ListBox", nullptr, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

int CListBox::AddString(LPCSTR lpszItem) {
    return static_cast<int>(SendMessage(LB_ADDSTRING, 0, L(lpszItem)));
}

int CListBox::InsertString(int nIndex, LPCSTR lpszItem) {
    return static_cast<int>(SendMessage(LB_INSERTSTRING, W(nIndex), L(lpszItem)));
}

int CListBox::DeleteString(UINT nIndex) {
    return static_cast<int>(SendMessage(LB_DELETESTRING, nIndex));
}

void CListBox::ResetContent() {
    SendMessage(LB_RESETCONTENT);
}

int CListBox::InitStorage(int nItems, UINT nBytes) {
    return static_cast<int>(SendMessage(LB_INITSTORAGE, W(nItems), nBytes));
}

int CListBox::GetCount() const {
    return static_cast<int>(::SendMessage(m_hWnd, LB_GETCOUNT, 0, 0));
}

// No buffer size travels with the message, so lpszBuffer must already hold GetTextLen(nIndex) + 1
// characters, the last for the terminator.
int CListBox::GetText(int nIndex, LPSTR lpszBuffer) const {
    return static_cast<int>(
        ::SendMessage(m_hWnd, LB_GETTEXT, W(nIndex), reinterpret_cast<LPARAM>(lpszBuffer)));
}

// Asks for the length first and sizes the string's buffer from it: for "abc" the length is 3 and 4
// characters are requested. A bad index leaves rString empty instead of keeping its old text.
void CListBox::GetText(int nIndex, CString& rString) const {
    const int length = GetTextLen(nIndex);
    if (length == LB_ERR) {
        rString.Empty();
        return;
    }
    const int got = GetText(nIndex, rString.GetBuffer(length + 1));
    // GetBuffer must be paired with ReleaseBuffer before the string is used again. -1 makes it
    // measure the text up to the terminator; if the second message failed, the buffer content
    // means nothing and the length is set to 0.
    rString.ReleaseBuffer(got == LB_ERR ? 0 : -1);
}

int CListBox::GetTextLen(int nIndex) const {
    return static_cast<int>(::SendMessage(m_hWnd, LB_GETTEXTLEN, W(nIndex), 0));
}

// An error comes back as LB_ERR converted to DWORD_PTR, which looks the same as a stored value of
// -1. Callers that store -1 cannot tell the two apart.
DWORD_PTR CListBox::GetItemData(int nIndex) const {
    return static_cast<DWORD_PTR>(::SendMessage(m_hWnd, LB_GETITEMDATA, W(nIndex), 0));
}

void* CListBox::GetItemDataPtr(int nIndex) const {
    return reinterpret_cast<void*>(GetItemData(nIndex));
}

int CListBox::SetItemData(int nIndex, DWORD_PTR dwItemData) {
    return static_cast<int>(
        SendMessage(LB_SETITEMDATA, W(nIndex), static_cast<LPARAM>(dwItemData)));
}

int CListBox::SetItemDataPtr(int nIndex, void* pData) {
    return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pData));
}

int CListBox::Dir(UINT attr, LPCSTR lpszWildCard) {
    return static_cast<int>(SendMessage(LB_DIR, attr, L(lpszWildCard)));
}

int CListBox::GetCurSel() const {
    return static_cast<int>(::SendMessage(m_hWnd, LB_GETCURSEL, 0, 0));
}

int CListBox::SetCurSel(int nSelect) {
    return static_cast<int>(SendMessage(LB_SETCURSEL, W(nSelect)));
}

int CListBox::GetSel(int nIndex) const {
    return static_cast<int>(::SendMessage(m_hWnd, LB_GETSEL, W(nIndex), 0));
}

int CListBox::SetSel(int nIndex, BOOL bSelect) {
    // LB_SETSEL takes the flag in wParam and the index in lParam, the reverse of most item
    // messages here. An index of -1 applies the flag to all items of a multiple-selection list.
    return static_cast<int>(SendMessage(LB_SETSEL, bSelect ? TRUE : FALSE, nIndex));
}

int CListBox::GetSelCount() const {
    return static_cast<int>(::SendMessage(m_hWnd, LB_GETSELCOUNT, 0, 0));
}

// rgIndex must have room for nMaxItems integers; the answer is how many were filled in, which can
// be fewer.
int CListBox::GetSelItems(int nMaxItems, LPINT rgIndex) const {
    return static_cast<int>(
        ::SendMessage(m_hWnd, LB_GETSELITEMS, W(nMaxItems), reinterpret_cast<LPARAM>(rgIndex)));
}

int CListBox::SelItemRange(BOOL bSelect, int nFirstItem, int nLastItem) {
    // LB_SELITEMRANGEEX orders the range by its direction; keep the caller's order meaning.
    if (bSelect)
        return static_cast<int>(SendMessage(LB_SELITEMRANGEEX, W(std::min(nFirstItem, nLastItem)),
                                            std::max(nFirstItem, nLastItem)));
    // Deselecting is expressed by sending the larger index first: FALSE with 2 and 5, or with 5
    // and 2, both send 5 then 2. The selecting branch above sends 2 then 5 for the same arguments.
    return static_cast<int>(SendMessage(LB_SELITEMRANGEEX, W(std::max(nFirstItem, nLastItem)),
                                        std::min(nFirstItem, nLastItem)));
}

int CListBox::GetCaretIndex() const {
    return static_cast<int>(::SendMessage(m_hWnd, LB_GETCARETINDEX, 0, 0));
}

int CListBox::SetCaretIndex(int nIndex, BOOL bScroll) {
    return static_cast<int>(SendMessage(LB_SETCARETINDEX, W(nIndex), bScroll));
}

int CListBox::GetAnchorIndex() const {
    return static_cast<int>(::SendMessage(m_hWnd, LB_GETANCHORINDEX, 0, 0));
}

void CListBox::SetAnchorIndex(int nIndex) {
    SendMessage(LB_SETANCHORINDEX, W(nIndex));
}

int CListBox::FindString(int nStartAfter, LPCSTR lpszItem) const {
    return static_cast<int>(::SendMessage(m_hWnd, LB_FINDSTRING, W(nStartAfter), L(lpszItem)));
}

int CListBox::FindStringExact(int nIndexStart, LPCSTR lpszFind) const {
    return static_cast<int>(::SendMessage(m_hWnd, LB_FINDSTRINGEXACT, W(nIndexStart), L(lpszFind)));
}

int CListBox::SelectString(int nStartAfter, LPCSTR lpszItem) {
    return static_cast<int>(SendMessage(LB_SELECTSTRING, W(nStartAfter), L(lpszItem)));
}

int CListBox::GetTopIndex() const {
    return static_cast<int>(::SendMessage(m_hWnd, LB_GETTOPINDEX, 0, 0));
}

int CListBox::SetTopIndex(int nIndex) {
    return static_cast<int>(SendMessage(LB_SETTOPINDEX, W(nIndex)));
}

int CListBox::GetItemRect(int nIndex, LPRECT lpRect) const {
    return static_cast<int>(
        ::SendMessage(m_hWnd, LB_GETITEMRECT, W(nIndex), reinterpret_cast<LPARAM>(lpRect)));
}

int CListBox::GetItemHeight(int nIndex) const {
    return static_cast<int>(::SendMessage(m_hWnd, LB_GETITEMHEIGHT, W(nIndex), 0));
}

int CListBox::SetItemHeight(int nIndex, UINT cyItemHeight) {
    return static_cast<int>(SendMessage(LB_SETITEMHEIGHT, W(nIndex), MAKELPARAM(cyItemHeight, 0)));
}

// Unpacks a double answer: the low word is the item and the high word is nonzero when the point is
// on no item. For example 0x00010004 gives item 4 with bOutside TRUE. Both the coordinates and the
// index are limited to 16 bits by this packing.
UINT CListBox::ItemFromPoint(CPoint pt, BOOL& bOutside) const {
    const auto answer =
        static_cast<DWORD>(::SendMessage(m_hWnd, LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y)));
    bOutside = HIWORD(answer) != 0 ? TRUE : FALSE;
    // A low word of 0xFFFF is a 16-bit -1; it is widened here so that callers can compare with
    // static_cast<UINT>(-1) rather than 65535.
    return LOWORD(answer) == 0xFFFF ? static_cast<UINT>(-1) : LOWORD(answer);
}

int CListBox::GetHorizontalExtent() const {
    return static_cast<int>(::SendMessage(m_hWnd, LB_GETHORIZONTALEXTENT, 0, 0));
}

void CListBox::SetHorizontalExtent(int cxExtent) {
    SendMessage(LB_SETHORIZONTALEXTENT, W(cxExtent));
}

void CListBox::SetColumnWidth(int cxWidth) {
    SendMessage(LB_SETCOLUMNWIDTH, W(cxWidth));
}

void CListBox::SetTabStops() {
    SendMessage(LB_SETTABSTOPS, 0, 0);
}

// A count of 1 means one distance repeated across the row. Passing the address of the argument
// works because SendMessage returns only after the message is handled, so the reference is still
// alive; the message must not be posted instead.
BOOL CListBox::SetTabStops(const int& cxEachStop) {
    return static_cast<BOOL>(SendMessage(LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&cxEachStop)));
}

BOOL CListBox::SetTabStops(int nTabStops, LPINT rgTabStops) {
    return static_cast<BOOL>(
        SendMessage(LB_SETTABSTOPS, W(nTabStops), reinterpret_cast<LPARAM>(rgTabStops)));
}

void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}

void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}

// 0 means the two items rank equal, so an owner-drawn sorted list without strings needs an
// override to get a real order.
int CListBox::CompareItem(LPCOMPAREITEMSTRUCT) {
    return 0;
}

void CListBox::DeleteItem(LPDELETEITEMSTRUCT) {}

// Returning TRUE marks the notification as handled, which ends its journey; all other messages go
// on to CWnd. Only the comparison writes to pResult, since its answer decides where an item is
// placed, and pResult may be null.
BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    switch (message) {
        case WM_DRAWITEM:
            DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
            break;
        case WM_MEASUREITEM:
            MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
            break;
        case WM_COMPAREITEM: {
            const int order = CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam));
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

// ---------------------------------------------------------------------------------------------
// CCheckListBox

BOOL CCheckListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // The fixed style is added only when neither owner-draw bit is set, so a caller's
    // LBS_OWNERDRAWVARIABLE is kept and the two are not combined by this method. Without one of
    // them the list would send no WM_DRAWITEM and no box would be drawn.
    if (!(dwStyle & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)))
        dwStyle |= LBS_OWNERDRAWFIXED;
    return CListBox::Create(dwStyle, rect, pParentWnd, nID);
}

// Switches the check boxes on when the object is attached to a window, so lists that did not go
// through Create, such as subclassed dialog controls, get them too. The base class runs first, and
// m_hWnd must be set by now because the setting is a message.
void CCheckListBox::PreSubclassWindow() {
    CListBox::PreSubclassWindow();
    SendMessage(LBM_SETCHECKBOXES, TRUE);
}

void CCheckListBox::SetCheckStyle(UINT nStyle) {
    SendMessage(LBM_SETCHECKSTYLE, nStyle);
}

UINT CCheckListBox::GetCheckStyle() {
    return static_cast<UINT>(SendMessage(LBM_GETCHECKSTYLE));
}

void CCheckListBox::SetCheck(int nIndex, int nCheck) {
    SendMessage(LBM_SETCHECK, W(nIndex), nCheck);
}

int CCheckListBox::GetCheck(int nIndex) {
    return static_cast<int>(SendMessage(LBM_GETCHECK, W(nIndex)));
}

void CCheckListBox::Enable(int nIndex, BOOL bEnabled) {
    SendMessage(LBM_ENABLEITEM, W(nIndex), bEnabled ? TRUE : FALSE);
}

BOOL CCheckListBox::IsEnabled(int nIndex) {
    // Comparing with TRUE exactly makes an LB_ERR answer, which is -1 and so nonzero, count as not
    // enabled.
    return SendMessage(LBM_ISITEMENABLED, W(nIndex)) == TRUE ? TRUE : FALSE;
}

UINT CCheckListBox::CalcMinimumItemHeight() {
    return 13 + 2;  // the box and a pixel above and below
}

// Draws the box in a column at the left of the row, then calls DrawItem with what remains. The box
// is left out for an index outside the list, such as the itemID of -1 used for focus in an empty
// list, but DrawItem is called even then and has to check the index itself.
void CCheckListBox::PreDrawItem(LPDRAWITEMSTRUCT dis) {
    if (dis == nullptr)
        return;
    const int index = static_cast<int>(dis->itemID);
    const int boxColumn = static_cast<int>(SendMessage(LBM_GETCHECKBOXWIDTH));
    if (index >= 0 && index < GetCount() && boxColumn > 0) {
        CDC* dc = CDC::FromHandle(dis->hDC);
        RECT column = dis->rcItem;
        column.right = column.left + boxColumn;
        // The column is filled with the window colour even for a selected row, so the highlight
        // starts to the right of the box.
        dc->FillSolidRect(&column, ::GetSysColor(COLOR_WINDOW));
        const int size = 13;
        // Centres the 13-pixel box vertically, one pixel in from the left. In a row from 20 to 36
        // the spare height is 3, half of it rounds down to 1, and the box runs from 21 to 34.
        RECT box{column.left + 1, column.top + (column.bottom - column.top - size) / 2, 0, 0};
        box.right = box.left + size;
        box.bottom = box.top + size;
        UINT state = DFCS_BUTTONCHECK;
        const int check = GetCheck(index);
        if (check == BST_CHECKED)
            state |= DFCS_CHECKED;
        else if (check == BST_INDETERMINATE)
            state |= DFCS_BUTTON3STATE | DFCS_CHECKED;
        // Either the item's own flag or the state passed with the notification is enough to grey
        // the box; DrawItem uses the same test for the text.
        if (!IsEnabled(index) || (dis->itemState & ODS_DISABLED))
            state |= DFCS_INACTIVE;
        dc->DrawFrameControl(&box, DFC_BUTTON, state);
    }
    // The structure belongs to the sender, so the full rectangle is saved and put back once
    // DrawItem has used the narrowed one.
    const RECT whole = dis->rcItem;
    dis->rcItem.left += boxColumn;
    DrawItem(dis);
    dis->rcItem = whole;
}

void CCheckListBox::PreMeasureItem(LPMEASUREITEMSTRUCT mis) {
    if (mis == nullptr)
        return;
    MeasureItem(mis);
    // Applied after MeasureItem so that no override can make a row too low for its box: 12 becomes
    // 15, while 20 stays. The default MeasureItem leaves the height that came with the structure.
    mis->itemHeight = std::max(mis->itemHeight, CalcMinimumItemHeight());
}

// Draws in the order fill, text, focus frame, so each lies over the one before. rcItem already
// excludes the box column when PreDrawItem is the caller. An index outside the list draws nothing,
// not even the focus frame.
void CCheckListBox::DrawItem(LPDRAWITEMSTRUCT dis) {
    const int index = static_cast<int>(dis->itemID);
    if (index < 0 || index >= GetCount())
        return;
    CDC* dc = CDC::FromHandle(dis->hDC);
    const bool selected = (dis->itemState & ODS_SELECTED) != 0;
    const bool enabled = IsEnabled(index) && !(dis->itemState & ODS_DISABLED);
    dc->FillSolidRect(&dis->rcItem, ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // Text can be fetched only from a list that stores strings; without LBS_HASSTRINGS the row is
    // just filled and framed, and an override has to draw its content.
    if (GetStyle() & LBS_HASSTRINGS) {
        CString text;
        GetText(index, text);
        dc->SetBkMode(TRANSPARENT);
        // Disabled wins over selected: a disabled item in a selected row has grey text on the
        // highlight colour.
        dc->SetTextColor(::GetSysColor(!enabled   ? COLOR_GRAYTEXT
                                       : selected ? COLOR_HIGHLIGHTTEXT
                                                  : COLOR_WINDOWTEXT));
        RECT rc = dis->rcItem;
        rc.left += 2;
        // DT_NOPREFIX keeps an ampersand in the text visible instead of turning it into an
        // underline.
        dc->DrawText(text, &rc, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    if (dis->itemState & ODS_FOCUS)
        dc->DrawFocusRect(&dis->rcItem);
}

void CCheckListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}

// Sends drawing and measuring through the Pre methods so that overrides of DrawItem see the row
// without its box. Comparing and deleting need no such step and take the base class path.
BOOL CCheckListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    switch (message) {
        case WM_DRAWITEM:
            PreDrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
            return TRUE;
        case WM_MEASUREITEM:
            PreMeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
            return TRUE;
        default:
            return CListBox::OnChildNotify(message, wParam, lParam, pResult);
    }
}
