#pragma once
// CComboBox: the wrapper of the "ComboBox" control (platform/win32/list_box_control.h). It
// keeps nothing: every member is a message to the control, so any CWnd of a combo box may be
// used as one and an application subclass sees each operation. The edit part of a drop-down
// combo box is the child window with id 1001 (GetDlgItem(1001), SubclassDlgItem(1001, combo)).
//
// Owner draw: WM_DRAWITEM, WM_MEASUREITEM, WM_COMPAREITEM and WM_DELETEITEM reach the virtual
// DrawItem, MeasureItem, CompareItem and DeleteItem and never the parent. The selection field
// is drawn with ODS_COMBOBOXEDIT and measured as item -1.
//
// GUI thread only.

#include "platform/afx/wnd.h"
#include "platform/win32/list_box_control.h"

class CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)
public:
    CComboBox() = default;

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // Items. The index of the new item or CB_ERR.
    int AddString(LPCSTR lpszString);
    int InsertString(int nIndex, LPCSTR lpszString);
    // The number of items left, or CB_ERR.
    int DeleteString(UINT nIndex);
    void ResetContent();
    int InitStorage(int nItems, UINT nBytes);
    int GetCount() const;
    int GetLBText(int nIndex, LPSTR lpszText) const;
    void GetLBText(int nIndex, CString& rString) const;
    int GetLBTextLen(int nIndex) const;
    DWORD_PTR GetItemData(int nIndex) const;
    void* GetItemDataPtr(int nIndex) const;
    int SetItemData(int nIndex, DWORD_PTR dwItemData);
    int SetItemDataPtr(int nIndex, void* pData);

    // Selection; SetCurSel and SelectString notify nobody.
    int GetCurSel() const;
    int SetCurSel(int nSelect);
    // Search, ignoring case, from the item after nStartAfter (-1: the first), wrapping.
    int FindString(int nStartAfter, LPCSTR lpszString) const;
    int FindStringExact(int nIndexStart, LPCSTR lpszFind) const;
    int SelectString(int nStartAfter, LPCSTR lpszString);

    // The edit part. GetEditSel: start in the low word, end in the high word.
    DWORD GetEditSel() const;
    // nStartChar -1 removes the selection; nEndChar -1 selects to the end.
    BOOL SetEditSel(int nStartChar, int nEndChar);
    BOOL LimitText(int nMaxChars);

    // The drop-down list.
    void ShowDropDown(BOOL bShowIt = TRUE);
    BOOL GetDroppedState() const;
    // In screen coordinates.
    void GetDroppedControlRect(LPRECT lprect) const;
    int GetDroppedWidth() const;
    int SetDroppedWidth(UINT nWidth);
    // nIndex -1: the selection field.
    int GetItemHeight(int nIndex) const;
    int SetItemHeight(int nIndex, UINT cyItemHeight);

    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    virtual int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct);
    virtual void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct);

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    DECLARE_MESSAGE_MAP()
};
