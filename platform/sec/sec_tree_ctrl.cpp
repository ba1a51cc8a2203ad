/*
 * Wraps the kit's tree window so that nearly every call becomes one TVXM_ message, with the item
 * handle usually in LPARAM and a flag, column or code in WPARAM. No item, selection or column
 * state is kept here, so each getter asks the control afresh. Traffic the other way is the
 * draw-cell message, which the message map routes to the virtual DrawCell. The input handlers at
 * the end are not in that map; they pass their arguments to the control's own input functions
 * through m_hWnd.
 */
#include "platform/sec/sec_tree_ctrl.h"

IMPLEMENT_DYNAMIC(SECTreeCtrl, CTreeCtrl)

// Template-made controls of the class get this object.
namespace {
// The constructor of this object does the registering, so nothing needs to refer to it by name.
// Each call of the lambda returns a new wrapper.
const corvane::afx::ControlWrapperRegistrar kSECTreeCtrlWrapper(WC_SECTREE, [] {
    return static_cast<CWnd*>(new SECTreeCtrl);
});
}  // namespace

BEGIN_MESSAGE_MAP(SECTreeCtrl, CTreeCtrl)
ON_MESSAGE(TVXM_DRAWCELL, &SECTreeCtrl::OnDrawCellMessage)
END_MESSAGE_MAP()

namespace {

LPARAM Param(HTREEITEM item) {
    return reinterpret_cast<LPARAM>(item);
}

HTREEITEM AsItem(LRESULT r) {
    return reinterpret_cast<HTREEITEM>(r);
}

}  // namespace

// Goes straight to CWnd::Create because the window class must be WC_SECTREE. WS_CHILD is added
// whether or not the caller passed it.
BOOL SECTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_SECTREE, nullptr, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

DWORD SECTreeCtrl::GetTreeCtrlStyle() const {
    return static_cast<DWORD>(Send(TVXM_GETSTYLE));
}

// The result is TRUE whatever the control replied. With bRedraw FALSE the caller has to repaint.
BOOL SECTreeCtrl::SetTreeCtrlStyle(DWORD dwStyle, BOOL bRedraw) {
    Send(TVXM_SETSTYLE, dwStyle);
    if (bRedraw)
        Invalidate();
    return TRUE;
}

// Removal comes before addition, so a bit named in both ends up set: style 5, remove 1, add 2
// gives (5 & ~1) | 2 = 6.
BOOL SECTreeCtrl::ModifyTreeCtrlStyle(DWORD dwRemove, DWORD dwAdd, BOOL bRedraw) {
    return SetTreeCtrlStyle((GetTreeCtrlStyle() & ~dwRemove) | dwAdd, bRedraw);
}

HTREEITEM SECTreeCtrl::GetFirstSelectedItem() const {
    return AsItem(Send(TVXM_GETNEXTSELECTED, 0, 0));
}

// A null item in this message asks for the first selected one, so null is answered here; otherwise
// a loop that steps past the end would start over.
HTREEITEM SECTreeCtrl::GetNextSelectedItem(HTREEITEM hItem) const {
    return hItem == nullptr ? nullptr : AsItem(Send(TVXM_GETNEXTSELECTED, 0, Param(hItem)));
}

UINT SECTreeCtrl::GetSelectedCount() const {
    return static_cast<UINT>(Send(TVXM_GETSELECTEDCOUNT));
}

// The reply is masked again, so other state bits in it cannot count as selected.
BOOL SECTreeCtrl::IsSelected(HTREEITEM hItem) const {
    return (GetItemState(hItem, TVIS_SELECTED) & TVIS_SELECTED) != 0;
}

BOOL SECTreeCtrl::SelectItem(HTREEITEM hItem, UINT nFlags) {
    return static_cast<BOOL>(Send(TVXM_SELECTITEM, nFlags, Param(hItem)));
}

void SECTreeCtrl::ClearSelection(HTREEITEM hExcept, BOOL bRepaint) {
    Send(TVXM_CLEARSELECTION, static_cast<WPARAM>(bRepaint), Param(hExcept));
}

void SECTreeCtrl::SetFocusedItem(HTREEITEM hItem) {
    Send(TVXM_SETCARET, 0, Param(hItem));
}

HTREEITEM SECTreeCtrl::GetFocusedItem() const {
    return AsItem(Send(TVXM_GETCARET));
}

void SECTreeCtrl::SetAnchorItem(HTREEITEM hItem) {
    Send(TVXM_SETANCHOR, 0, Param(hItem));
}

HTREEITEM SECTreeCtrl::GetAnchorItem() const {
    return AsItem(Send(TVXM_GETANCHOR));
}

// Builds the notification record on the stack and hands its address to the control, so the record
// is valid only until Send returns. Either item may be null: its side then carries a null handle
// with lParam and state left at zero.
void SECTreeCtrl::NotifySelChanged(HTREEITEM hNew, HTREEITEM hOld, UINT nAction) {
    NMTREEVIEW nm{};
    nm.action = nAction;
    nm.itemNew.mask = TVIF_HANDLE;
    nm.itemNew.hItem = hNew;
    nm.itemOld.mask = TVIF_HANDLE;
    nm.itemOld.hItem = hOld;
    // Data and state are read from the control only for a real item, and the mask names just the
    // fields that were filled.
    if (hNew != nullptr) {
        nm.itemNew.mask |= TVIF_PARAM | TVIF_STATE;
        nm.itemNew.lParam = static_cast<LPARAM>(GetItemData(hNew));
        nm.itemNew.state = GetItemState(hNew, 0xFFFF);
    }
    if (hOld != nullptr) {
        nm.itemOld.mask |= TVIF_PARAM | TVIF_STATE;
        nm.itemOld.lParam = static_cast<LPARAM>(GetItemData(hOld));
        nm.itemOld.state = GetItemState(hOld, 0xFFFF);
    }
    Send(TVXM_NOTIFYSELCHANGED, 0, reinterpret_cast<LPARAM>(&nm));
}

BOOL SECTreeCtrl::IsExpanded(HTREEITEM hItem) const {
    return (GetItemState(hItem, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
}

BOOL SECTreeCtrl::DisableItem(HTREEITEM hItem, BOOL bDisable) {
    return static_cast<BOOL>(Send(TVXM_SETDISABLED, static_cast<WPARAM>(bDisable), Param(hItem)));
}

BOOL SECTreeCtrl::IsItemDisabled(HTREEITEM hItem) const {
    return static_cast<BOOL>(Send(TVXM_ISDISABLED, 0, Param(hItem)));
}

void SECTreeCtrl::RedrawItem(HTREEITEM hItem, BOOL bErase) {
    Send(TVXM_REDRAWITEM, static_cast<WPARAM>(bErase), Param(hItem));
}

// Both parameters carry handles here: the sibling goes in WPARAM and the moved item in LPARAM.
BOOL SECTreeCtrl::MoveItem(HTREEITEM hItem, HTREEITEM hBefore) {
    return static_cast<BOOL>(Send(TVXM_MOVEITEM, reinterpret_cast<WPARAM>(hBefore), Param(hItem)));
}

void SECTreeCtrl::RefreshRows() {
    Invalidate();
}

BOOL SECTreeCtrl::GetItemRect(HTREEITEM hItem, int nCode, LPRECT lpRect) const {
    if (lpRect == nullptr)
        return FALSE;
    *reinterpret_cast<HTREEITEM*>(lpRect) = hItem;
    // The message has one pointer for both directions: the rectangle's first bytes carry the item
    // handle in, and the control writes the result over them. After a FALSE return the caller's
    // former rectangle is therefore lost.
    return static_cast<BOOL>(
        Send(TVXM_GETITEMRECT, static_cast<WPARAM>(nCode), reinterpret_cast<LPARAM>(lpRect)));
}

// The item comes from the message result, flags and column from the zeroed record. Either output
// pointer may be null.
HTREEITEM SECTreeCtrl::HitTest(CPoint pt, UINT* pFlags, int* pColumn) const {
    TVXHITTESTINFO info{};
    info.pt = pt;
    const HTREEITEM item = AsItem(Send(TVXM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
    if (pFlags != nullptr)
        *pFlags = info.flags;
    if (pColumn != nullptr)
        *pColumn = info.iColumn;
    return item;
}

int SECTreeCtrl::InsertColumn(int nCol, LPCSTR lpszHeading, int nFormat, int nWidth) {
    LVCOLUMN col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    col.pszText = const_cast<LPSTR>(lpszHeading);
    col.cx = nWidth;
    col.fmt = nFormat;
    // A negative index is refused before the cast to the unsigned WPARAM would turn it into a huge
    // one. The other column calls guard in the same way, each with its own failure value.
    if (nCol < 0)
        return -1;
    return static_cast<int>(
        Send(TVXM_INSERTCOLUMN, static_cast<WPARAM>(nCol), reinterpret_cast<LPARAM>(&col)));
}

BOOL SECTreeCtrl::DeleteColumn(int nCol) {
    return nCol >= 0 && Send(TVXM_DELETECOLUMN, static_cast<WPARAM>(nCol)) != 0;
}

int SECTreeCtrl::GetColumnCount() const {
    return static_cast<int>(Send(TVXM_GETCOLUMNCOUNT));
}

BOOL SECTreeCtrl::SetColumnWidth(int nCol, int cx) {
    return nCol >= 0 && Send(TVXM_SETCOLUMNWIDTH, static_cast<WPARAM>(nCol), cx) != 0;
}

int SECTreeCtrl::GetColumnWidth(int nCol) const {
    return nCol < 0 ? 0 : static_cast<int>(Send(TVXM_GETCOLUMNWIDTH, static_cast<WPARAM>(nCol)));
}

BOOL SECTreeCtrl::SetItemText(HTREEITEM hItem, int nCol, LPCSTR lpszText) {
    // The capacity is 0 because text only goes in. The pointer is passed on unread, which lets the
    // LPSTR_TEXTCALLBACK marker through.
    TVXCELL cell{hItem, const_cast<LPSTR>(lpszText), 0};
    return nCol >= 0 &&
           Send(TVXM_SETCELLTEXT, static_cast<WPARAM>(nCol), reinterpret_cast<LPARAM>(&cell)) != 0;
}

CString SECTreeCtrl::GetItemText(HTREEITEM hItem, int nCol) const {
    if (nCol < 0)
        return CString();
    // Starts zeroed, so a cell the control does not fill reads as an empty string. The control is
    // told the capacity, 1024 bytes.
    char buffer[1024] = {};
    TVXCELL cell{hItem, buffer, static_cast<int>(sizeof buffer)};
    Send(TVXM_GETCELLTEXT, static_cast<WPARAM>(nCol), reinterpret_cast<LPARAM>(&cell));
    return CString(buffer);
}

BOOL SECTreeCtrl::DrawCell(TVXDRAWCELL*) {
    return FALSE;
}

// The call is virtual, so a subclass only overrides DrawCell; its return value becomes the reply
// to the control.
LRESULT SECTreeCtrl::OnDrawCellMessage(WPARAM, LPARAM lParam) {
    return DrawCell(reinterpret_cast<TVXDRAWCELL*>(lParam));
}

// Calls CWnd directly, passing over CTreeCtrl, as OnDestroy does.
int SECTreeCtrl::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    return CWnd::OnCreate(lpCreateStruct);
}

void SECTreeCtrl::OnDestroy() {
    CWnd::OnDestroy();
}

// The window losing focus is not used, nor is the one gaining it in OnKillFocus.
void SECTreeCtrl::OnSetFocus(CWnd*) {
    corvane::win::tree::SetFocus(m_hWnd);
}

void SECTreeCtrl::OnKillFocus(CWnd*) {
    corvane::win::tree::KillFocus(m_hWnd);
}

void SECTreeCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
    corvane::win::tree::LButtonDown(m_hWnd, nFlags, point);
}

void SECTreeCtrl::OnLButtonUp(UINT nFlags, CPoint point) {
    corvane::win::tree::LButtonUp(m_hWnd, nFlags, point);
}

void SECTreeCtrl::OnLButtonDblClk(UINT nFlags, CPoint point) {
    corvane::win::tree::LButtonDblClk(m_hWnd, nFlags, point);
}

void SECTreeCtrl::OnRButtonDown(UINT nFlags, CPoint point) {
    corvane::win::tree::RButtonDown(m_hWnd, nFlags, point);
}

void SECTreeCtrl::OnRButtonUp(UINT nFlags, CPoint point) {
    corvane::win::tree::RButtonUp(m_hWnd, nFlags, point);
}

void SECTreeCtrl::OnMouseMove(UINT nFlags, CPoint point) {
    corvane::win::tree::MouseMove(m_hWnd, nFlags, point);
}

// The repeat count is dropped, so one call is one key press whatever count is given.
void SECTreeCtrl::OnKeyDown(UINT nChar, UINT, UINT nFlags) {
    corvane::win::tree::KeyDown(m_hWnd, nChar, nFlags);
}
