/*
 * Turns method calls on a tree view window into tree view messages and casts the replies back to
 * item handles, colours and wrapper objects. The control holds all the state and is reached
 * through m_hWnd, so a window has to exist before these methods mean anything. The convenience
 * forms fill a zeroed TVITEM or TVINSERTSTRUCT on the stack and hand it to the overload that sends
 * it, with a mask saying which fields count. Walks go through GetNextItem and selections through
 * Select, with a TVGN code picking the relation or the role.
 */
#include "platform/afx/tree_ctrl.h"

#include <cstring>
#include <vector>

#include "platform/afx/edit_ctrl.h"
#include "platform/afx/image_list.h"

IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

// Template-made controls of the class get this object.
namespace {
// A namespace-scope object, so its constructor runs during static initialisation. The factory
// makes a new wrapper on each call, and the cast gives the lambda the return type CWnd*.
const corvane::afx::ControlWrapperRegistrar kCTreeCtrlWrapper(WC_TREEVIEW, [] {
    return static_cast<CWnd*>(new CTreeCtrl);
});
}  // namespace

namespace {

// LRESULT is as wide as a pointer, so the handle survives the cast, and a zero reply becomes a
// null item.
HTREEITEM AsItem(LRESULT r) {
    return reinterpret_cast<HTREEITEM>(r);
}

// Special values such as TVI_ROOT are of the handle type too and pass through unchanged.
LPARAM Param(HTREEITEM item) {
    return reinterpret_cast<LPARAM>(item);
}

}  // namespace

// WS_CHILD is added whatever the caller passes, so dwStyle needs only the TVS_ and other window
// styles.
BOOL CTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_TREEVIEW, nullptr, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

HTREEITEM CTreeCtrl::InsertItem(LPTVINSERTSTRUCT lpInsertStruct) {
    return AsItem(Send(TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(lpInsertStruct)));
}

// The fullest form, which the two text overloads below call. A field counts only if its TVIF_ bit
// is in nMask: an nImage of 3 without TVIF_IMAGE has no effect.
HTREEITEM CTreeCtrl::InsertItem(UINT nMask, LPCSTR lpszItem, int nImage, int nSelectedImage,
                                UINT nState, UINT nStateMask, LPARAM lParam, HTREEITEM hParent,
                                HTREEITEM hInsertAfter) {
    TVINSERTSTRUCT is{};
    is.hParent = hParent;
    is.hInsertAfter = hInsertAfter;
    is.item.mask = nMask;
    // TVITEM uses one non-const pointer for both reading and writing text. The cast is needed
    // because an insertion only reads it.
    is.item.pszText = const_cast<LPSTR>(lpszItem);
    is.item.iImage = nImage;
    is.item.iSelectedImage = nSelectedImage;
    is.item.state = nState;
    is.item.stateMask = nStateMask;
    is.item.lParam = lParam;
    return InsertItem(&is);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter) {
    return InsertItem(TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0, hParent, hInsertAfter);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent,
                                HTREEITEM hInsertAfter) {
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, lpszItem, nImage, nSelectedImage,
                      0, 0, 0, hParent, hInsertAfter);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM hItem) {
    return static_cast<BOOL>(Send(TVM_DELETEITEM, 0, Param(hItem)));
}

// Deleting TVI_ROOT stands for deleting the whole tree, so no walk over the items is needed.
BOOL CTreeCtrl::DeleteAllItems() {
    return static_cast<BOOL>(Send(TVM_DELETEITEM, 0, Param(TVI_ROOT)));
}

BOOL CTreeCtrl::Expand(HTREEITEM hItem, UINT nCode) {
    return static_cast<BOOL>(Send(TVM_EXPAND, nCode, Param(hItem)));
}

// The message takes its item through the output buffer: the handle is written over the first bytes
// of the RECT, and the control replaces it with the rectangle. Whatever the caller had in lpRect
// is lost, and after FALSE it may still hold the handle, so its numbers must not be used. With
// bTextOnly the rectangle covers the label alone, otherwise the whole line.
BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const {
    if (lpRect == nullptr)
        return FALSE;
    *reinterpret_cast<HTREEITEM*>(lpRect) = hItem;
    return static_cast<BOOL>(
        Send(TVM_GETITEMRECT, static_cast<WPARAM>(bTextOnly), reinterpret_cast<LPARAM>(lpRect)));
}

UINT CTreeCtrl::GetCount() const {
    return static_cast<UINT>(Send(TVM_GETCOUNT));
}

UINT CTreeCtrl::GetIndent() const {
    return static_cast<UINT>(Send(TVM_GETINDENT));
}

void CTreeCtrl::SetIndent(UINT nIndent) {
    Send(TVM_SETINDENT, nIndent);
}

CImageList* CTreeCtrl::GetImageList(int nImageList) const {
    return CImageList::FromHandle(
        reinterpret_cast<HIMAGELIST>(Send(TVM_GETIMAGELIST, static_cast<WPARAM>(nImageList))));
}

// A null pImageList sends a null handle, which takes the list away from the control. The result
// wraps the list that was set before, or is null. The control keeps only the handle, so the new
// list must outlive its use there.
CImageList* CTreeCtrl::SetImageList(CImageList* pImageList, int nImageList) {
    const HIMAGELIST list = pImageList ? pImageList->GetSafeHandle() : nullptr;
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
        Send(TVM_SETIMAGELIST, static_cast<WPARAM>(nImageList), reinterpret_cast<LPARAM>(list))));
}

// The base of all the walks below. Codes that name a place in the control rather than a relative
// of an item, such as the caret or the root, are sent with a null item.
HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM hItem, UINT nCode) const {
    return AsItem(Send(TVM_GETNEXTITEM, nCode, Param(hItem)));
}

// Gives the first child. Calling GetNextSiblingItem on the result until it returns null visits the
// remaining children in order.
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM hItem) const {
    return GetNextItem(hItem, TVGN_CHILD);
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM hItem) const {
    return GetNextItem(hItem, TVGN_NEXT);
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM hItem) const {
    return GetNextItem(hItem, TVGN_PREVIOUS);
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM hItem) const {
    return GetNextItem(hItem, TVGN_PARENT);
}

HTREEITEM CTreeCtrl::GetFirstVisibleItem() const {
    return GetNextItem(nullptr, TVGN_FIRSTVISIBLE);
}

HTREEITEM CTreeCtrl::GetNextVisibleItem(HTREEITEM hItem) const {
    return GetNextItem(hItem, TVGN_NEXTVISIBLE);
}

HTREEITEM CTreeCtrl::GetPrevVisibleItem(HTREEITEM hItem) const {
    return GetNextItem(hItem, TVGN_PREVIOUSVISIBLE);
}

HTREEITEM CTreeCtrl::GetLastVisibleItem() const {
    return GetNextItem(nullptr, TVGN_LASTVISIBLE);
}

HTREEITEM CTreeCtrl::GetSelectedItem() const {
    return GetNextItem(nullptr, TVGN_CARET);
}

HTREEITEM CTreeCtrl::GetDropHilightItem() const {
    return GetNextItem(nullptr, TVGN_DROPHILITE);
}

HTREEITEM CTreeCtrl::GetRootItem() const {
    return GetNextItem(nullptr, TVGN_ROOT);
}

// The caller fills hItem and mask first, and for TVIF_TEXT also pszText and cchTextMax, as
// GetItemText does.
BOOL CTreeCtrl::GetItem(TVITEM* pItem) const {
    return static_cast<BOOL>(Send(TVM_GETITEM, 0, reinterpret_cast<LPARAM>(pItem)));
}

BOOL CTreeCtrl::SetItem(TVITEM* pItem) {
    return static_cast<BOOL>(Send(TVM_SETITEM, 0, reinterpret_cast<LPARAM>(pItem)));
}

// Sends all the fields, but nMask decides which ones change. The one-property setters below rely
// on this when they pass zeros and null for the rest.
BOOL CTreeCtrl::SetItem(HTREEITEM hItem, UINT nMask, LPCSTR lpszItem, int nImage,
                        int nSelectedImage, UINT nState, UINT nStateMask, LPARAM lParam) {
    TVITEM item{};
    item.hItem = hItem;
    item.mask = nMask;
    item.pszText = const_cast<LPSTR>(lpszItem);
    item.iImage = nImage;
    item.iSelectedImage = nSelectedImage;
    item.state = nState;
    item.stateMask = nStateMask;
    item.lParam = lParam;
    return SetItem(&item);
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const {
    // Grows the buffer until the text fits, as a cut text cannot be told from a full one.
    std::vector<char> buffer(256);
    for (;;) {
        TVITEM item{};
        item.hItem = hItem;
        item.mask = TVIF_TEXT;
        item.pszText = buffer.data();
        item.cchTextMax = static_cast<int>(buffer.size());
        // Ends the buffer before the call, so that strlen stays inside it even if no text is
        // written.
        buffer[0] = '\0';
        if (!GetItem(&item))
            return CString();
        const size_t length = std::strlen(buffer.data());
        // Text that leaves at least one spare byte is complete. With 256 bytes, 254 characters are
        // accepted (255 < 256), while 255 fill the buffer and cause another round. At 1 << 20
        // bytes the text is returned as it is, which bounds the loop.
        if (length + 1 < buffer.size() || buffer.size() >= (1u << 20))
            return CString(buffer.data());
        // The sizes run 256, 1024, 4096 and so on up to 1048576, where the test above stops the
        // growth.
        buffer.resize(buffer.size() * 4);
    }
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCSTR lpszItem) {
    return SetItem(hItem, TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0);
}

// The two outputs are written only on success, so after FALSE they keep the caller's values.
BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const {
    TVITEM item{};
    item.hItem = hItem;
    item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    if (!GetItem(&item))
        return FALSE;
    nImage = item.iImage;
    nSelectedImage = item.iSelectedImage;
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage) {
    return SetItem(hItem, TVIF_IMAGE | TVIF_SELECTEDIMAGE, nullptr, nImage, nSelectedImage, 0, 0,
                   0);
}

UINT CTreeCtrl::GetItemState(HTREEITEM hItem, UINT nStateMask) const {
    return static_cast<UINT>(Send(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(hItem), nStateMask));
}

// Only the bits in nStateMask change. With nState 0 and nStateMask TVIS_BOLD the bold bit is
// cleared and the others stay.
BOOL CTreeCtrl::SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask) {
    return SetItem(hItem, TVIF_STATE, nullptr, 0, 0, nState, nStateMask, 0);
}

// A failed query and a stored value of 0 both return 0, so a caller that must tell them apart
// needs GetItem.
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const {
    TVITEM item{};
    item.hItem = hItem;
    item.mask = TVIF_PARAM;
    return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData) {
    return SetItem(hItem, TVIF_PARAM, nullptr, 0, 0, 0, 0, static_cast<LPARAM>(dwData));
}

// Any nonzero cChildren counts, including the negative callback value. A failed query reads as no
// children.
BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const {
    TVITEM item{};
    item.hItem = hItem;
    item.mask = TVIF_CHILDREN;
    return GetItem(&item) && item.cChildren != 0;
}

BOOL CTreeCtrl::Select(HTREEITEM hItem, UINT nCode) {
    return static_cast<BOOL>(Send(TVM_SELECTITEM, nCode, Param(hItem)));
}

// A null item clears the selection.
BOOL CTreeCtrl::SelectItem(HTREEITEM hItem) {
    return Select(hItem, TVGN_CARET);
}

BOOL CTreeCtrl::SelectDropTarget(HTREEITEM hItem) {
    return Select(hItem, TVGN_DROPHILITE);
}

BOOL CTreeCtrl::SelectSetFirstVisible(HTREEITEM hItem) {
    return Select(hItem, TVGN_FIRSTVISIBLE);
}

CEdit* CTreeCtrl::EditLabel(HTREEITEM hItem) {
    // CEdit adds no data to CWnd: the window of the handle serves as one.
    return static_cast<CEdit*>(
        CWnd::FromHandle(reinterpret_cast<HWND>(Send(TVM_EDITLABEL, 0, Param(hItem)))));
}

CEdit* CTreeCtrl::GetEditControl() const {
    return static_cast<CEdit*>(CWnd::FromHandle(reinterpret_cast<HWND>(Send(TVM_GETEDITCONTROL))));
}

BOOL CTreeCtrl::EndEditLabelNow(BOOL bCancel) {
    return static_cast<BOOL>(Send(TVM_ENDEDITLABELNOW, static_cast<WPARAM>(bCancel)));
}

// Fills a TVHITTESTINFO for the other overload, which sends its address, so the flags come back in
// the same structure. The point is in client coordinates. The flags are stored even when no item
// is hit, as they then tell where the point lies.
HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* pFlags) const {
    TVHITTESTINFO info{};
    info.pt = pt;
    const HTREEITEM item = HitTest(&info);
    if (pFlags != nullptr)
        *pFlags = info.flags;
    return item;
}

HTREEITEM CTreeCtrl::HitTest(TVHITTESTINFO* pHitTestInfo) const {
    return AsItem(Send(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(pHitTestInfo)));
}

CImageList* CTreeCtrl::CreateDragImage(HTREEITEM hItem) {
    const auto list = reinterpret_cast<HIMAGELIST>(Send(TVM_CREATEDRAGIMAGE, 0, Param(hItem)));
    if (list == nullptr)
        return nullptr;
    // Attach hands the handle to the new object, so deleting that object also releases the image
    // list.
    auto* images = new CImageList;
    images->Attach(list);
    return images;
}

BOOL CTreeCtrl::SortChildren(HTREEITEM hItem) {
    return static_cast<BOOL>(Send(TVM_SORTCHILDREN, 0, Param(hItem)));
}

// The structure names the parent item, the comparison function and the value passed to it. The
// comparison gets the items' lParam values, not their handles, so SetItemData decides what it can
// see.
BOOL CTreeCtrl::SortChildrenCB(LPTVSORTCB pSort) {
    return static_cast<BOOL>(Send(TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(pSort)));
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM hItem) {
    return static_cast<BOOL>(Send(TVM_ENSUREVISIBLE, 0, Param(hItem)));
}

UINT CTreeCtrl::GetVisibleCount() const {
    return static_cast<UINT>(Send(TVM_GETVISIBLECOUNT));
}

SHORT CTreeCtrl::GetItemHeight() const {
    return static_cast<SHORT>(Send(TVM_GETITEMHEIGHT));
}

// Returns the previous height. A negative cyHeight is sign-extended by the cast, so -1 arrives as
// -1.
SHORT CTreeCtrl::SetItemHeight(SHORT cyHeight) {
    return static_cast<SHORT>(Send(TVM_SETITEMHEIGHT, static_cast<WPARAM>(cyHeight)));
}

COLORREF CTreeCtrl::GetBkColor() const {
    return static_cast<COLORREF>(Send(TVM_GETBKCOLOR));
}

// Returns the previous colour, which a caller can keep to restore it later.
COLORREF CTreeCtrl::SetBkColor(COLORREF clr) {
    return static_cast<COLORREF>(Send(TVM_SETBKCOLOR, 0, static_cast<LPARAM>(clr)));
}

COLORREF CTreeCtrl::GetTextColor() const {
    return static_cast<COLORREF>(Send(TVM_GETTEXTCOLOR));
}

COLORREF CTreeCtrl::SetTextColor(COLORREF clr) {
    return static_cast<COLORREF>(Send(TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(clr)));
}
