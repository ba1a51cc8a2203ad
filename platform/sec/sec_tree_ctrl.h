#pragma once
// SECTreeCtrl: the kit's tree (class "SECTreeCtrl", tree_view_control.h) with its extras:
// multiple selection in display order with a caret and an anchor, disabled items (the mark
// holds for the whole branch), columns with cell texts (LVN_GETDISPINFO asks for the ones never
// set; lParam of its LVITEM carries the item), per-cell owner draw, moving items, and the
// kit's style bits (TVXS_).
//
// Like CTreeCtrl it holds nothing: every call is a message. The kit's handlers (OnLButtonDown
// ...) are members an application's subclass calls with any arguments; each runs the kit's
// handling of that input on the control's items and selection, exactly as real input does
// when it reaches the control.
//
// GUI thread only.

#include "platform/afx/tree_ctrl.h"
#include "platform/win32/tree_view_control.h"

class SECTreeCtrl : public CTreeCtrl {
    DECLARE_DYNAMIC(SECTreeCtrl)
public:
    SECTreeCtrl() = default;

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // Kit style (TVXS_MULTISEL ...).
    DWORD GetTreeCtrlStyle() const;
    BOOL SetTreeCtrlStyle(DWORD dwStyle, BOOL bRedraw = TRUE);
    BOOL ModifyTreeCtrlStyle(DWORD dwRemove, DWORD dwAdd, BOOL bRedraw = TRUE);

    // Selection in display order.
    HTREEITEM GetFirstSelectedItem() const;
    HTREEITEM GetNextSelectedItem(HTREEITEM hItem) const;
    UINT GetSelectedCount() const;
    BOOL IsSelected(HTREEITEM hItem) const;
    using CTreeCtrl::SelectItem;
    // TVXSEL_ flags: select, deselect or toggle; exclusive, caret, anchor, notify.
    BOOL SelectItem(HTREEITEM hItem, UINT nFlags);
    // Clears the selection except hExcept (null: all); no notification.
    void ClearSelection(HTREEITEM hExcept = nullptr, BOOL bRepaint = TRUE);
    // The caret ("focused") item, which keys move; the selection is left as it is.
    void SetFocusedItem(HTREEITEM hItem);
    HTREEITEM GetFocusedItem() const;
    void SetAnchorItem(HTREEITEM hItem);
    HTREEITEM GetAnchorItem() const;
    // Sends TVN_SELCHANGED to the parent with these items and action code.
    void NotifySelChanged(HTREEITEM hNew, HTREEITEM hOld, UINT nAction);

    // Items.
    BOOL IsExpanded(HTREEITEM hItem) const;
    BOOL DisableItem(HTREEITEM hItem, BOOL bDisable = TRUE);
    // The item or one of its ancestors is disabled.
    BOOL IsItemDisabled(HTREEITEM hItem) const;
    // Repaints the item's row.
    void RedrawItem(HTREEITEM hItem, BOOL bErase = TRUE);
    // Moves the item in front of its sibling hBefore (null: last).
    BOOL MoveItem(HTREEITEM hItem, HTREEITEM hBefore);
    // The rows follow the items by themselves; kept for callers that ask for it.
    void RefreshRows();
    // Item tips are off; nothing to hide.
    void HideItemTip() {}
    using CTreeCtrl::GetItemRect;
    // TVXIR_ROW, TVXIR_ICON, TVXIR_LABEL, TVXIR_STATEICON, TVXIR_BUTTON.
    BOOL GetItemRect(HTREEITEM hItem, int nCode, LPRECT lpRect) const;
    using CTreeCtrl::HitTest;
    // The item and the column under the point (-1 outside the columns).
    HTREEITEM HitTest(CPoint pt, UINT* pFlags, int* pColumn) const;

    // Columns (column 0 is the tree).
    int InsertColumn(int nCol, LPCSTR lpszHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1);
    BOOL DeleteColumn(int nCol);
    int GetColumnCount() const;
    BOOL SetColumnWidth(int nCol, int cx);
    int GetColumnWidth(int nCol) const;
    using CTreeCtrl::GetItemText;
    using CTreeCtrl::SetItemText;
    // LPSTR_TEXTCALLBACK asks LVN_GETDISPINFO for the cell.
    BOOL SetItemText(HTREEITEM hItem, int nCol, LPCSTR lpszText);
    CString GetItemText(HTREEITEM hItem, int nCol) const;

    // Per-cell drawing with TVXS_OWNERDRAW: the default draws nothing and lets the control
    // draw the cell (FALSE).
    virtual BOOL DrawCell(TVXDRAWCELL* pDraw);

    // The kit's handlers.
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnDestroy();
    void OnSetFocus(CWnd* pOldWnd);
    void OnKillFocus(CWnd* pNewWnd);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnRButtonDown(UINT nFlags, CPoint point);
    void OnRButtonUp(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);

protected:
    LRESULT OnDrawCellMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
