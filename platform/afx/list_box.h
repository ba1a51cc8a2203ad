#pragma once
// CListBox and CCheckListBox: wrappers of the "ListBox" control (platform/win32/
// list_box_control.h). They keep nothing: every member is a message to the control, so any
// CWnd of a list box (GetDlgItem, DDX_Control) may be used as one and an application subclass
// sees, and may swallow, each operation.
//
// Owner draw: WM_DRAWITEM, WM_MEASUREITEM, WM_COMPAREITEM and WM_DELETEITEM of the list reach
// the virtual DrawItem, MeasureItem, CompareItem and DeleteItem of its wrapper object (through
// the parent's reflection, or offered by the control first) and then never reach the parent.
//
// CCheckListBox is an owner-drawn list with a check box before each item: it draws the box
// from the state the control keeps and hands the rest of the row, rcItem moved right, to
// DrawItem; the default DrawItem draws the item's text. Clicking a box or pressing the space
// bar changes the state by the check style and sends CLBN_CHKCHANGE to the parent.
//
// GUI thread only.

#include "platform/afx/wnd.h"
#include "platform/win32/list_box_control.h"

class CListBox : public CWnd {
    DECLARE_DYNAMIC(CListBox)
public:
    CListBox() = default;

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // Items. The index of the new item, LB_ERR or LB_ERRSPACE.
    int AddString(LPCSTR lpszItem);
    int InsertString(int nIndex, LPCSTR lpszItem);
    // The number of items left, or LB_ERR.
    int DeleteString(UINT nIndex);
    void ResetContent();
    int InitStorage(int nItems, UINT nBytes);
    int GetCount() const;
    int GetText(int nIndex, LPSTR lpszBuffer) const;
    void GetText(int nIndex, CString& rString) const;
    int GetTextLen(int nIndex) const;
    DWORD_PTR GetItemData(int nIndex) const;
    void* GetItemDataPtr(int nIndex) const;
    int SetItemData(int nIndex, DWORD_PTR dwItemData);
    int SetItemDataPtr(int nIndex, void* pData);
    // Adds the files of a folder matching a pattern (DDL_* attributes); the last index.
    int Dir(UINT attr, LPCSTR lpszWildCard);

    // Selection. GetSelCount and GetSelItems answer LB_ERR for a single-selection list;
    // SetCurSel and SetSel notify nobody.
    int GetCurSel() const;
    int SetCurSel(int nSelect);
    int GetSel(int nIndex) const;
    int SetSel(int nIndex, BOOL bSelect = TRUE);
    int GetSelCount() const;
    int GetSelItems(int nMaxItems, LPINT rgIndex) const;
    int SelItemRange(BOOL bSelect, int nFirstItem, int nLastItem);
    int GetCaretIndex() const;
    int SetCaretIndex(int nIndex, BOOL bScroll = TRUE);
    int GetAnchorIndex() const;
    void SetAnchorIndex(int nIndex);

    // Search, ignoring case, from the item after nStartAfter (-1: the first), wrapping.
    int FindString(int nStartAfter, LPCSTR lpszItem) const;
    int FindStringExact(int nIndexStart, LPCSTR lpszFind) const;
    int SelectString(int nStartAfter, LPCSTR lpszItem);

    // Geometry (client coordinates).
    int GetTopIndex() const;
    int SetTopIndex(int nIndex);
    int GetItemRect(int nIndex, LPRECT lpRect) const;
    int GetItemHeight(int nIndex) const;
    int SetItemHeight(int nIndex, UINT cyItemHeight);
    // The nearest item; bOutside is TRUE when the point is on no item. -1 for an empty list.
    UINT ItemFromPoint(CPoint pt, BOOL& bOutside) const;
    int GetHorizontalExtent() const;
    void SetHorizontalExtent(int cxExtent);
    void SetColumnWidth(int cxWidth);
    // Tab stops in dialog units (LBS_USETABSTOPS): the default, every cxEachStop, or a list.
    void SetTabStops();
    BOOL SetTabStops(const int& cxEachStop);
    BOOL SetTabStops(int nTabStops, LPINT rgTabStops);

    // Owner draw.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    virtual int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct);
    virtual void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct);

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    DECLARE_MESSAGE_MAP()
};

class CCheckListBox : public CListBox {
    DECLARE_DYNAMIC(CCheckListBox)
public:
    CCheckListBox() = default;

    // Makes an owner-drawn list (LBS_OWNERDRAWFIXED unless a variable style is given).
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // BS_CHECKBOX, BS_AUTOCHECKBOX (the default), BS_3STATE or BS_AUTO3STATE; the manual
    // styles only notify, the program sets the state.
    void SetCheckStyle(UINT nStyle);
    UINT GetCheckStyle();
    // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE; GetCheck answers LB_ERR for a bad index.
    void SetCheck(int nIndex, int nCheck);
    int GetCheck(int nIndex);
    // A disabled item is drawn grey and takes no clicks.
    void Enable(int nIndex, BOOL bEnabled = TRUE);
    BOOL IsEnabled(int nIndex);
    // The least row height that holds a check box.
    UINT CalcMinimumItemHeight();

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;

protected:
    // Draws the check box and hands the rest of the row to DrawItem.
    virtual void PreDrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    virtual void PreMeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void PreSubclassWindow() override;
};
