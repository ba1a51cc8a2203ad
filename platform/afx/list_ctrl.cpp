/*
 * Wraps the list view control and its header: members pack their arguments into LVITEM or LVCOLUMN
 * structures, send an LVM_ or HDM_ message and convert the answer. The short overloads fill a
 * zeroed structure and pass it to the overload that sends it, with mask bits telling the control
 * which fields count. Items, columns and selection live in the control; the object itself caches
 * only a header wrapper, which GetHeaderCtrl attaches and the destructor detaches. Results that
 * are windows or image lists come back as wrapper objects, and who owns them differs by method.
 */
#include "platform/afx/list_ctrl.h"

#include <vector>

#include "platform/afx/edit_ctrl.h"
#include "platform/afx/image_list.h"
#include "platform/core/afx_collections.h"

IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

// Template-made controls of the class get this object.
namespace {
const corvane::afx::ControlWrapperRegistrar kCListCtrlWrapper(WC_LISTVIEW, [] {
    return static_cast<CWnd*>(new CListCtrl);
});
}  // namespace

namespace {

// T can be deduced as a const type, so pointers to const structures and text pass through without
// a const_cast at the call.
template <class T>
LPARAM Ptr(T* p) {
    return reinterpret_cast<LPARAM>(p);
}

}  // namespace

// ---- CHeaderCtrl ----

int CHeaderCtrl::GetItemCount() const {
    return static_cast<int>(::SendMessage(m_hWnd, HDM_GETITEMCOUNT, 0, 0));
}

BOOL CHeaderCtrl::GetItemRect(int nIndex, LPRECT lpRect) const {
    return static_cast<BOOL>(::SendMessage(m_hWnd, HDM_GETITEMRECT, nIndex, Ptr(lpRect)));
}

BOOL CHeaderCtrl::GetItem(int nPos, HDITEM* pHeaderItem) const {
    return static_cast<BOOL>(::SendMessage(m_hWnd, HDM_GETITEM, nPos, Ptr(pHeaderItem)));
}

BOOL CHeaderCtrl::SetItem(int nPos, HDITEM* pHeaderItem) {
    return static_cast<BOOL>(::SendMessage(m_hWnd, HDM_SETITEM, nPos, Ptr(pHeaderItem)));
}

// ---- CListCtrl ----

BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_LISTVIEW, nullptr, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

BOOL CListCtrl::CreateEx(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                         UINT nID) {
    return CWnd::CreateEx(dwExStyle, WC_LISTVIEW, nullptr, dwStyle | WS_CHILD, rect, pParentWnd,
                          nID);
}

int CListCtrl::InsertColumn(int nCol, const LVCOLUMN* pColumn) {
    return static_cast<int>(SendMessage(LVM_INSERTCOLUMN, nCol, Ptr(pColumn)));
}

// An nWidth or nSubItem of -1 means not given: its mask bit stays clear and the control chooses
// its own value. Heading and format are passed in either case.
int CListCtrl::InsertColumn(int nCol, LPCSTR lpszColumnHeading, int nFormat, int nWidth,
                            int nSubItem) {
    LVCOLUMN column{};
    column.mask = LVCF_TEXT | LVCF_FMT;
    // LVCOLUMN has a writable text pointer because the same structure also serves for reading.
    // Inserting only reads the text, so the const_cast does not expose the caller's string to
    // changes.
    column.pszText = const_cast<LPSTR>(lpszColumnHeading);
    column.fmt = nFormat;
    if (nWidth != -1) {
        column.mask |= LVCF_WIDTH;
        column.cx = nWidth;
    }
    if (nSubItem != -1) {
        column.mask |= LVCF_SUBITEM;
        column.iSubItem = nSubItem;
    }
    return InsertColumn(nCol, &column);
}

BOOL CListCtrl::DeleteColumn(int nCol) {
    return static_cast<BOOL>(SendMessage(LVM_DELETECOLUMN, nCol));
}

BOOL CListCtrl::GetColumn(int nCol, LVCOLUMN* pColumn) const {
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_GETCOLUMN, nCol, Ptr(pColumn)));
}

BOOL CListCtrl::SetColumn(int nCol, const LVCOLUMN* pColumn) {
    return static_cast<BOOL>(SendMessage(LVM_SETCOLUMN, nCol, Ptr(pColumn)));
}

int CListCtrl::GetColumnWidth(int nCol) const {
    return static_cast<int>(::SendMessage(m_hWnd, LVM_GETCOLUMNWIDTH, nCol, 0));
}

BOOL CListCtrl::SetColumnWidth(int nCol, int cx) {
    // The width travels in the low word alone, so the special values LVSCW_AUTOSIZE (-1) and
    // LVSCW_AUTOSIZE_USEHEADER (-2) are sent as 0xFFFF and 0xFFFE.
    return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, nCol, MAKELPARAM(cx, 0)));
}

// An iCount of -1 stands for all columns, counted through the header, or 0 when there is no
// header. piArray must have room for that many integers, as its size is not checked here.
BOOL CListCtrl::GetColumnOrderArray(int* piArray, int iCount) {
    if (iCount == -1) {
        CHeaderCtrl* header = GetHeaderCtrl();
        iCount = header != nullptr ? header->GetItemCount() : 0;
    }
    return static_cast<BOOL>(SendMessage(LVM_GETCOLUMNORDERARRAY, iCount, Ptr(piArray)));
}

BOOL CListCtrl::SetColumnOrderArray(int iCount, int* piArray) {
    return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNORDERARRAY, iCount, Ptr(piArray)));
}

int CListCtrl::GetStringWidth(LPCSTR lpsz) const {
    return static_cast<int>(::SendMessage(m_hWnd, LVM_GETSTRINGWIDTH, 0, Ptr(lpsz)));
}

// The header window belongs to the list view, not to m_header, so the wrapper lets go of it before
// the unique_ptr destroys the wrapper.
CListCtrl::~CListCtrl() {
    if (m_header != nullptr && m_header->m_hWnd != nullptr)
        m_header->Detach();
}

// Returns the header as a CHeaderCtrl. If the object already known for the window has that type,
// such as an application's subclass, that one is returned; otherwise m_header is created on first
// need and attached. The result is not the caller's to delete, and a pointer to m_header dies with
// this list. Null means that there is no header or that attaching failed.
CHeaderCtrl* CListCtrl::GetHeaderCtrl() const {
    const auto header = reinterpret_cast<HWND>(::SendMessage(m_hWnd, LVM_GETHEADER, 0, 0));
    CWnd* known = CWnd::FromHandle(header);
    if (known == nullptr)
        return nullptr;
    if (auto* typed = dynamic_cast<CHeaderCtrl*>(known))
        return typed;
    if (m_header == nullptr)
        m_header = std::make_unique<CHeaderCtrl>();
    // m_header may still hold a window from an earlier call, and that header may since have been
    // replaced, so it is released before the current handle is attached.
    if (m_header->m_hWnd != nullptr)
        m_header->Detach();
    return m_header->Attach(header) ? m_header.get() : nullptr;
}

int CListCtrl::InsertItem(const LVITEM* pItem) {
    return static_cast<int>(SendMessage(LVM_INSERTITEM, 0, Ptr(pItem)));
}

int CListCtrl::InsertItem(int nItem, LPCSTR lpszItem) {
    // The zeros are placeholders: with only LVIF_TEXT in the mask the control ignores state, image
    // and lParam.
    return InsertItem(LVIF_TEXT, nItem, lpszItem, 0, 0, 0, 0);
}

int CListCtrl::InsertItem(int nItem, LPCSTR lpszItem, int nImage) {
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, nItem, lpszItem, 0, 0, nImage, 0);
}

int CListCtrl::InsertItem(UINT nMask, int nItem, LPCSTR lpszItem, UINT nState, UINT nStateMask,
                          int nImage, LPARAM lParam) {
    LVITEM item{};
    item.mask = nMask;
    item.iItem = nItem;
    item.pszText = const_cast<LPSTR>(lpszItem);
    item.state = nState;
    item.stateMask = nStateMask;
    item.iImage = nImage;
    item.lParam = lParam;
    return InsertItem(&item);
}

BOOL CListCtrl::GetItem(LVITEM* pItem) const {
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_GETITEM, 0, Ptr(pItem)));
}

BOOL CListCtrl::SetItem(const LVITEM* pItem) {
    return static_cast<BOOL>(SendMessage(LVM_SETITEM, 0, Ptr(pItem)));
}

BOOL CListCtrl::SetItem(int nItem, int nSubItem, UINT nMask, LPCSTR lpszItem, int nImage,
                        UINT nState, UINT nStateMask, LPARAM lParam) {
    LVITEM item{};
    item.mask = nMask;
    item.iItem = nItem;
    item.iSubItem = nSubItem;
    item.pszText = const_cast<LPSTR>(lpszItem);
    item.iImage = nImage;
    item.state = nState;
    item.stateMask = nStateMask;
    item.lParam = lParam;
    return SetItem(&item);
}

// The control reports the characters copied without the terminator, so a full buffer gives size -
// 1. With 256, a count of 254 is known to be complete, while 255 may be cut and is tried again
// with 512. Doubling stops at 1 << 24 characters, where the text is returned as far as it fits.
CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
    // The text may be longer than any first guess: grow until it fits.
    for (int size = 256;; size *= 2) {
        std::vector<char> buffer(static_cast<size_t>(size), '\0');
        const int n = GetItemText(nItem, nSubItem, buffer.data(), size);
        if (n < size - 1 || size >= (1 << 24))
            return CString(buffer.data(), n);
    }
}

// The item index goes in wParam and the structure carries only the subitem and the buffer. nLen
// includes the terminator.
int CListCtrl::GetItemText(int nItem, int nSubItem, LPSTR lpszText, int nLen) const {
    LVITEM item{};
    item.iSubItem = nSubItem;
    item.pszText = lpszText;
    item.cchTextMax = nLen;
    return static_cast<int>(::SendMessage(m_hWnd, LVM_GETITEMTEXT, nItem, Ptr(&item)));
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCSTR lpszText) {
    LVITEM item{};
    item.iSubItem = nSubItem;
    item.pszText = const_cast<LPSTR>(lpszText);
    return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXT, nItem, Ptr(&item)));
}

// The result of GetItem is not passed on. The structure starts zeroed, so a lookup that fails
// without filling it returns 0, the same as an item whose data is 0.
DWORD_PTR CListCtrl::GetItemData(int nItem) const {
    LVITEM item{};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    GetItem(&item);
    return static_cast<DWORD_PTR>(item.lParam);
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData) {
    // LVIF_PARAM alone in the mask keeps the null text and the zero image and state from being
    // applied to the item.
    return SetItem(nItem, 0, LVIF_PARAM, nullptr, 0, 0, 0, static_cast<LPARAM>(dwData));
}

BOOL CListCtrl::SetItemState(int nItem, LVITEM* pItem) {
    return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(nItem), Ptr(pItem)));
}

// Only the bits in nMask change, to their values in nState; the others keep theirs. An nItem of -1
// applies the change to all items.
BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
    LVITEM item{};
    item.state = nState;
    item.stateMask = nMask;
    return SetItemState(nItem, &item);
}

UINT CListCtrl::GetItemState(int nItem, UINT nMask) const {
    return static_cast<UINT>(::SendMessage(m_hWnd, LVM_GETITEMSTATE, nItem, nMask));
}

// The check box is a state image whose one-based index sits in bits 12 to 15: 1 is unchecked, 2 is
// checked. For a checked item 0x2000 >> 12 is 2, less 1 is 1, so TRUE; for an unchecked one 0x1000
// gives 0, so FALSE.
BOOL CListCtrl::GetCheck(int nItem) const {
    return ((GetItemState(nItem, LVIS_STATEIMAGEMASK) >> 12) - 1) != 0 ? TRUE : FALSE;
}

BOOL CListCtrl::SetCheck(int nItem, BOOL fCheck) {
    // Writes the encoding that GetCheck reads: image 2 becomes 0x2000 and image 1 becomes 0x1000.
    // The mask limits the change to these bits, so selection and focus stay as they are.
    return SetItemState(nItem, INDEXTOSTATEIMAGEMASK(fCheck ? 2 : 1), LVIS_STATEIMAGEMASK);
}

BOOL CListCtrl::DeleteItem(int nItem) {
    return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, nItem));
}

BOOL CListCtrl::DeleteAllItems() {
    return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS));
}

int CListCtrl::GetItemCount() const {
    return static_cast<int>(::SendMessage(m_hWnd, LVM_GETITEMCOUNT, 0, 0));
}

BOOL CListCtrl::SetItemCount(int nItems) {
    return static_cast<BOOL>(SendMessage(LVM_SETITEMCOUNT, nItems));
}

int CListCtrl::GetCountPerPage() const {
    return static_cast<int>(::SendMessage(m_hWnd, LVM_GETCOUNTPERPAGE, 0, 0));
}

UINT CListCtrl::GetSelectedCount() const {
    return static_cast<UINT>(::SendMessage(m_hWnd, LVM_GETSELECTEDCOUNT, 0, 0));
}

// The search begins after nItem and does not include it; -1 starts it at the first item. The
// answer is -1 when nothing matches.
int CListCtrl::GetNextItem(int nItem, int nFlags) const {
    return static_cast<int>(
        ::SendMessage(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(nItem), MAKELPARAM(nFlags, 0)));
}

// A position is the item index plus one, because item 0 would otherwise be a null POSITION and
// look like the end. No selection gives -1 + 1, which is null.
POSITION CListCtrl::GetFirstSelectedItemPosition() const {
    const int first = GetNextItem(-1, LVNI_SELECTED);
    return reinterpret_cast<POSITION>(static_cast<intptr_t>(first + 1));
}

// Returns the item that pos stands for and moves pos to the next selected one. With items 0 and 3
// selected, pos starts at 1; the first call returns 0 and sets pos to 4, the second returns 3 and
// sets pos to null. The next item is looked up during the call, so deleting the returned item
// afterwards shifts later items and makes pos stale.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
    const int item = static_cast<int>(reinterpret_cast<intptr_t>(pos)) - 1;
    const int next = GetNextItem(item, LVNI_SELECTED);
    pos = reinterpret_cast<POSITION>(static_cast<intptr_t>(next + 1));
    return item;
}

int CListCtrl::GetSelectionMark() const {
    return static_cast<int>(::SendMessage(m_hWnd, LVM_GETSELECTIONMARK, 0, 0));
}

int CListCtrl::SetSelectionMark(int iIndex) {
    return static_cast<int>(SendMessage(LVM_SETSELECTIONMARK, 0, iIndex));
}

int CListCtrl::FindItem(LVFINDINFO* pFindInfo, int nStart) const {
    return static_cast<int>(
        ::SendMessage(m_hWnd, LVM_FINDITEM, static_cast<WPARAM>(nStart), Ptr(pFindInfo)));
}

// The callback receives the lParam values of two items, not their indexes, so the items need
// meaningful item data before sorting. dwData is handed to each comparison as its third argument.
BOOL CListCtrl::SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData) {
    return static_cast<BOOL>(SendMessage(LVM_SORTITEMS, static_cast<WPARAM>(dwData),
                                         reinterpret_cast<LPARAM>(pfnCompare)));
}

int CListCtrl::GetTopIndex() const {
    return static_cast<int>(::SendMessage(m_hWnd, LVM_GETTOPINDEX, 0, 0));
}

BOOL CListCtrl::EnsureVisible(int nItem, BOOL bPartialOK) {
    return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, nItem, bPartialOK));
}

BOOL CListCtrl::Scroll(CSize size) {
    return static_cast<BOOL>(SendMessage(LVM_SCROLL, static_cast<WPARAM>(size.cx), size.cy));
}

BOOL CListCtrl::RedrawItems(int nFirst, int nLast) {
    return static_cast<BOOL>(SendMessage(LVM_REDRAWITEMS, nFirst, nLast));
}

BOOL CListCtrl::Update(int nItem) {
    return static_cast<BOOL>(SendMessage(LVM_UPDATE, nItem));
}

int CListCtrl::HitTest(LVHITTESTINFO* pHitTestInfo) const {
    return static_cast<int>(::SendMessage(m_hWnd, LVM_HITTEST, 0, Ptr(pHitTestInfo)));
}

// Returns the item under a client point, or -1. The flags say which part was hit, or on which side
// the point missed, and may be skipped by passing null.
int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const {
    LVHITTESTINFO info{};
    info.pt = pt;
    const int item = HitTest(&info);
    if (pFlags != nullptr)
        *pFlags = info.flags;
    return item;
}

int CListCtrl::SubItemHitTest(LPLVHITTESTINFO pInfo) {
    return static_cast<int>(SendMessage(LVM_SUBITEMHITTEST, 0, Ptr(pInfo)));
}

BOOL CListCtrl::GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const {
    if (lpRect == nullptr)
        return FALSE;
    // The rectangle is input as well as output: the control reads the wanted part, an LVIR_ code,
    // from left before it overwrites the fields.
    lpRect->left = static_cast<LONG>(nCode);
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_GETITEMRECT, nItem, Ptr(lpRect)));
}

// Two inputs travel in the rectangle, the subitem in top and the LVIR_ area in left, so whatever
// ref held before is lost even if the call fails.
BOOL CListCtrl::GetSubItemRect(int iItem, int iSubItem, int nArea, CRect& ref) const {
    ref.top = iSubItem;
    ref.left = nArea;
    return static_cast<BOOL>(
        ::SendMessage(m_hWnd, LVM_GETSUBITEMRECT, iItem, Ptr(static_cast<RECT*>(&ref))));
}

BOOL CListCtrl::GetViewRect(LPRECT lpRect) const {
    return static_cast<BOOL>(::SendMessage(m_hWnd, LVM_GETVIEWRECT, 0, Ptr(lpRect)));
}

CImageList* CListCtrl::GetImageList(int nImageList) const {
    return CImageList::FromHandle(
        reinterpret_cast<HIMAGELIST>(::SendMessage(m_hWnd, LVM_GETIMAGELIST, nImageList, 0)));
}

// Passing null takes the list's images away. The answer wraps the previous image list without
// owning it, so a caller that must free that list has to keep track of its owner.
CImageList* CListCtrl::SetImageList(CImageList* pImageList, int nImageListType) {
    const HIMAGELIST list = pImageList != nullptr ? pImageList->GetSafeHandle() : nullptr;
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
        SendMessage(LVM_SETIMAGELIST, nImageListType, reinterpret_cast<LPARAM>(list))));
}

DWORD CListCtrl::GetExtendedStyle() const {
    return static_cast<DWORD>(::SendMessage(m_hWnd, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
}

DWORD CListCtrl::SetExtendedStyle(DWORD dwNewStyle) {
    // A wParam of 0 means no mask, so dwNewStyle replaces the whole set of extended styles. To add
    // one, combine it with GetExtendedStyle first. The previous set is returned.
    return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, dwNewStyle));
}

COLORREF CListCtrl::GetBkColor() const {
    return static_cast<COLORREF>(::SendMessage(m_hWnd, LVM_GETBKCOLOR, 0, 0));
}

BOOL CListCtrl::SetBkColor(COLORREF cr) {
    return static_cast<BOOL>(SendMessage(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(cr)));
}

COLORREF CListCtrl::GetTextColor() const {
    return static_cast<COLORREF>(::SendMessage(m_hWnd, LVM_GETTEXTCOLOR, 0, 0));
}

BOOL CListCtrl::SetTextColor(COLORREF cr) {
    return static_cast<BOOL>(SendMessage(LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(cr)));
}

COLORREF CListCtrl::GetTextBkColor() const {
    return static_cast<COLORREF>(::SendMessage(m_hWnd, LVM_GETTEXTBKCOLOR, 0, 0));
}

BOOL CListCtrl::SetTextBkColor(COLORREF cr) {
    return static_cast<BOOL>(SendMessage(LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(cr)));
}

// CEdit adds no data to CWnd: the window of the handle serves as one.
CEdit* CListCtrl::EditLabel(int nItem) {
    return static_cast<CEdit*>(
        CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(LVM_EDITLABEL, nItem))));
}

CEdit* CListCtrl::GetEditControl() const {
    return static_cast<CEdit*>(
        CWnd::FromHandle(reinterpret_cast<HWND>(::SendMessage(m_hWnd, LVM_GETEDITCONTROL, 0, 0))));
}

// Unlike GetImageList, this returns a new object that the caller must delete: the control makes a
// fresh image list for each drag image and Attach puts it in the object's charge. lpPoint receives
// the image's starting position. Null means that the control made no image.
CImageList* CListCtrl::CreateDragImage(int nItem, LPPOINT lpPoint) {
    const auto handle =
        reinterpret_cast<HIMAGELIST>(SendMessage(LVM_CREATEDRAGIMAGE, nItem, Ptr(lpPoint)));
    if (handle == nullptr)
        return nullptr;
    auto* list = new CImageList;
    list->Attach(handle);
    return list;
}

void CListCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

// Only drawing is routed to a virtual here; the rest goes to CWnd. Returning TRUE ends the
// handling even when DrawItem is the empty default, so an owner-drawn list without an override
// shows no row content.
BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message != WM_DRAWITEM)
        return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (pResult != nullptr)
        *pResult = TRUE;
    return TRUE;
}
