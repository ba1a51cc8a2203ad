/*
 * Turns calls on a tab control object into TCM_ messages to its window and unpacks the answers.
 * The short forms of InsertItem hand on to longer ones until one builds a TCITEM, which the
 * structure form sends; the item state calls go through SetItem and GetItem in the same way.
 * SendMessage returns only when the control has dealt with the message, so the caller's structures
 * and strings are needed no longer than the call. Apart from Create, the members need a window
 * that exists.
 */
#include "platform/afx/tab_ctrl.h"

#include "platform/afx/image_list.h"

IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)

// Template-made controls of the class get this object.
namespace {
const corvane::afx::ControlWrapperRegistrar kCTabCtrlWrapper(WC_TABCONTROL, [] {
    return static_cast<CWnd*>(new CTabCtrl);
});
}  // namespace

// WS_CHILD is added to whatever the caller passes, so WS_VISIBLE | TCS_BUTTONS is a complete
// style.
BOOL CTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_TABCONTROL, nullptr, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

int CTabCtrl::InsertItem(int nItem, const TCITEM* pTabCtrlItem) {
    return static_cast<int>(SendMessage(TCM_INSERTITEM, static_cast<WPARAM>(nItem),
                                        reinterpret_cast<LPARAM>(pTabCtrlItem)));
}

int CTabCtrl::InsertItem(int nItem, LPCSTR lpszItem) {
    // The mask names only the text, so the zeros for image and lParam do not count as values.
    return InsertItem(TCIF_TEXT, nItem, lpszItem, 0, 0);
}

int CTabCtrl::InsertItem(int nItem, LPCSTR lpszItem, int nImage) {
    return InsertItem(TCIF_TEXT | TCIF_IMAGE, nItem, lpszItem, nImage, 0);
}

int CTabCtrl::InsertItem(UINT nMask, int nItem, LPCSTR lpszItem, int nImage, LPARAM lParam) {
    // With an empty state mask, the state of 0 sets and clears nothing.
    return InsertItem(nMask, nItem, lpszItem, nImage, lParam, 0, 0);
}

int CTabCtrl::InsertItem(UINT nMask, int nItem, LPCSTR lpszItem, int nImage, LPARAM lParam,
                         DWORD dwState, DWORD dwStateMask) {
    TCITEM item{};
    item.mask = nMask;
    // TCITEM also serves for reading text back, so its pointer is not const; an insert only reads
    // through it.
    item.pszText = const_cast<LPSTR>(lpszItem);
    item.iImage = nImage;
    item.lParam = lParam;
    item.dwState = dwState;
    item.dwStateMask = dwStateMask;
    return InsertItem(nItem, &item);
}

BOOL CTabCtrl::GetItem(int nItem, TCITEM* pTabCtrlItem) const {
    return static_cast<BOOL>(::SendMessage(m_hWnd, TCM_GETITEM, static_cast<WPARAM>(nItem),
                                           reinterpret_cast<LPARAM>(pTabCtrlItem)));
}

BOOL CTabCtrl::SetItem(int nItem, const TCITEM* pTabCtrlItem) {
    return static_cast<BOOL>(SendMessage(TCM_SETITEM, static_cast<WPARAM>(nItem),
                                         reinterpret_cast<LPARAM>(pTabCtrlItem)));
}

// Only the bits named in dwMask change. The mask comes before the state here, while InsertItem
// takes the state first. SetItemState(2, TCIS_HIGHLIGHTED, 0) takes the highlight off the third
// tab and leaves its other state bits alone.
BOOL CTabCtrl::SetItemState(int nItem, DWORD dwMask, DWORD dwState) {
    TCITEM item{};
    item.mask = TCIF_STATE;
    item.dwState = dwState;
    item.dwStateMask = dwMask;
    return SetItem(nItem, &item);
}

DWORD CTabCtrl::GetItemState(int nItem, DWORD dwMask) const {
    TCITEM item{};
    item.mask = TCIF_STATE;
    item.dwStateMask = dwMask;
    // The result 0 means either that the item could not be read or that none of the asked bits is
    // set; GetItem tells the two apart.
    return GetItem(nItem, &item) ? item.dwState : 0;
}

BOOL CTabCtrl::HighlightItem(int idItem, BOOL fHighlight) {
    return static_cast<BOOL>(
        SendMessage(TCM_HIGHLIGHTITEM, static_cast<WPARAM>(idItem), MAKELPARAM(fHighlight, 0)));
}

BOOL CTabCtrl::DeleteItem(int nItem) {
    return static_cast<BOOL>(SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(nItem)));
}

BOOL CTabCtrl::DeleteAllItems() {
    return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS));
}

int CTabCtrl::GetItemCount() const {
    return static_cast<int>(::SendMessage(m_hWnd, TCM_GETITEMCOUNT, 0, 0));
}

int CTabCtrl::SetCurSel(int nItem) {
    return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(nItem)));
}

int CTabCtrl::GetCurSel() const {
    return static_cast<int>(::SendMessage(m_hWnd, TCM_GETCURSEL, 0, 0));
}

void CTabCtrl::SetCurFocus(int nItem) {
    SendMessage(TCM_SETCURFOCUS, static_cast<WPARAM>(nItem));
}

int CTabCtrl::GetCurFocus() const {
    return static_cast<int>(::SendMessage(m_hWnd, TCM_GETCURFOCUS, 0, 0));
}

void CTabCtrl::DeselectAll(BOOL fExcludeFocus) {
    SendMessage(TCM_DESELECTALL, static_cast<WPARAM>(fExcludeFocus));
}

BOOL CTabCtrl::GetItemRect(int nItem, LPRECT lpRect) const {
    return static_cast<BOOL>(::SendMessage(m_hWnd, TCM_GETITEMRECT, static_cast<WPARAM>(nItem),
                                           reinterpret_cast<LPARAM>(lpRect)));
}

int CTabCtrl::HitTest(TCHITTESTINFO* pHitTestInfo) const {
    return static_cast<int>(
        ::SendMessage(m_hWnd, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(pHitTestInfo)));
}

int CTabCtrl::GetRowCount() const {
    return static_cast<int>(::SendMessage(m_hWnd, TCM_GETROWCOUNT, 0, 0));
}

void CTabCtrl::AdjustRect(BOOL bLarger, LPRECT lpRect) const {
    ::SendMessage(m_hWnd, TCM_ADJUSTRECT, static_cast<WPARAM>(bLarger),
                  reinterpret_cast<LPARAM>(lpRect));
}

CSize CTabCtrl::SetItemSize(CSize size) {
    const auto old =
        static_cast<DWORD>(SendMessage(TCM_SETITEMSIZE, 0, MAKELPARAM(size.cx, size.cy)));
    // The old size comes back packed, 16 bits a side: 96 by 21 arrives as 0x00150060, whose low
    // word 0x60 is 96 and high word 0x15 is 21.
    return CSize(LOWORD(old), HIWORD(old));
}

void CTabCtrl::SetPadding(CSize size) {
    SendMessage(TCM_SETPADDING, 0, MAKELPARAM(size.cx, size.cy));
}

int CTabCtrl::SetMinTabWidth(int cx) {
    // The width fills the whole lParam instead of half a packed pair, so a negative value arrives
    // unchanged.
    return static_cast<int>(SendMessage(TCM_SETMINTABWIDTH, 0, cx));
}

CImageList* CTabCtrl::SetImageList(CImageList* pImageList) {
    // The control deals in handles, not objects: a null list is sent as a null handle, and
    // FromHandle turns the old handle back into an object.
    const LRESULT old =
        SendMessage(TCM_SETIMAGELIST, 0,
                    reinterpret_cast<LPARAM>(pImageList ? pImageList->GetSafeHandle() : nullptr));
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(old));
}

CImageList* CTabCtrl::GetImageList() const {
    return CImageList::FromHandle(
        reinterpret_cast<HIMAGELIST>(::SendMessage(m_hWnd, TCM_GETIMAGELIST, 0, 0)));
}

void CTabCtrl::RemoveImage(int nImage) {
    SendMessage(TCM_REMOVEIMAGE, static_cast<WPARAM>(nImage));
}
