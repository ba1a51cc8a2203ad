#pragma once
// CSelSumColumnListCtrl: the summary columns of a Search, on the editor's selection page: one
// row per column the query returns through an aggregate function ("Function", "Column"). Only
// the function is edited, from a fixed list; "NONE" clears it. Every change of a function is
// offered up the window chain first and reported to the selection page, which keeps its other
// lists in step. Rows are CSearchColumnInfo records whose aggregate is the function.
//
// GUI thread only.

#include "studio/controls/grids/grid_list_ctrl.h"

class CSearchColumnInfo;

class CSelSumColumnListCtrl : public CGridListCtrl {
    DECLARE_DYNAMIC(CSelSumColumnListCtrl)
public:
    CSelSumColumnListCtrl();
    ~CSelSumColumnListCtrl() override;

    BOOL GetRowCells(void* record, CStringArray& cells) override;
    CObject* CreateRowRecord(CColumnInfo* column) override;
    BOOL CanAcceptDSClipboard(TDSInfoClipboard* clipboard) override;
    BOOL IsCellEditable(int column, int row) override;
    int GetCustomTextColumn() override;
    void FillComboItems(int column) override;
    BOOL SetCellText(int row, int column, const CString& text) override;
    LRESULT InsertFromDSClipboard(WPARAM wParam, TDSInfoClipboard* clipboard) override;

    // The owning sheet's verdict on the drop (FALSE without a clipboard or a Search editor's
    // sheet). Whatever it is, an empty grid hands the clipboard's data-source name to its page.
    virtual BOOL AskOwnerToAcceptDrop(TDSInfoClipboard* clipboard);

    // Renames the custom-text and meta-tag rows of that text (without regard to case).
    void RenameCustomText(const CString& oldText, const CString& newText);

    // Set by the selection page while "NONE" must not be offered.
    BOOL m_bHideNone = FALSE;
    // The Search editor's property sheet (a window implementing ISearchSheetGrids), set by the
    // selection page; not owned.
    CWnd* m_pOwningSheet = nullptr;

protected:
    CSearchColumnInfo* ColumnAt(int row) const;
    LRESULT OnSummaryDragEnter(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
