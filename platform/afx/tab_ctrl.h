#pragma once
// CTabCtrl: the class library's face of the tab control ("SysTabControl32",
// platform/win32/tab_control.h). It holds nothing: every member is a message to the control,
// so a control made by a dialog template works through (CTabCtrl*)GetDlgItem(id), and an
// application subclass sees each operation.
//
// A tab the user picks sends TCN_SELCHANGING to the parent (non-zero keeps the old tab), then
// TCN_SELCHANGE; SetCurSel and item changes made by the program send neither, as on Windows.
//
// GUI thread only.

#include "platform/afx/wnd.h"
#include "platform/win32/tab_control.h"

class CImageList;

class CTabCtrl : public CWnd {
    DECLARE_DYNAMIC(CTabCtrl)
public:
    CTabCtrl() = default;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // The index of the new item, or -1. An index past the end appends.
    int InsertItem(int nItem, const TCITEM* pTabCtrlItem);
    int InsertItem(int nItem, LPCSTR lpszItem);
    int InsertItem(int nItem, LPCSTR lpszItem, int nImage);
    int InsertItem(UINT nMask, int nItem, LPCSTR lpszItem, int nImage, LPARAM lParam);
    int InsertItem(UINT nMask, int nItem, LPCSTR lpszItem, int nImage, LPARAM lParam, DWORD dwState,
                   DWORD dwStateMask);
    // Reads the fields the mask names; the text is cut to cchTextMax - 1 bytes.
    BOOL GetItem(int nItem, TCITEM* pTabCtrlItem) const;
    BOOL SetItem(int nItem, const TCITEM* pTabCtrlItem);
    BOOL SetItemState(int nItem, DWORD dwMask, DWORD dwState);
    DWORD GetItemState(int nItem, DWORD dwMask) const;
    BOOL HighlightItem(int idItem, BOOL fHighlight = TRUE);
    BOOL DeleteItem(int nItem);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    // The previous selection, or -1.
    int SetCurSel(int nItem);
    int GetCurSel() const;
    // Without TCS_BUTTONS this selects the item as a user's pick does (with notifications).
    void SetCurFocus(int nItem);
    int GetCurFocus() const;
    void DeselectAll(BOOL fExcludeFocus);
    BOOL GetItemRect(int nItem, LPRECT lpRect) const;
    // The item under a client point, or -1; flags TCHT_*.
    int HitTest(TCHITTESTINFO* pHitTestInfo) const;
    int GetRowCount() const;
    // bLarger FALSE: the display area inside a window rectangle; TRUE: the window rectangle
    // around a display area.
    void AdjustRect(BOOL bLarger, LPRECT lpRect) const;
    // The previous size.
    CSize SetItemSize(CSize size);
    void SetPadding(CSize size);
    int SetMinTabWidth(int cx);
    // The previous list.
    CImageList* SetImageList(CImageList* pImageList);
    CImageList* GetImageList() const;
    void RemoveImage(int nImage);
};
