#pragma once
// The Search editor's criteria grids. CSearchCriteriaListCtrl holds the WHERE criteria of the
// criteria page: a criteria grid whose drops the editor's property sheet approves (its joins
// page decides whether a new table can join), whose dropped columns are not skipped when empty
// unless the user says so, and whose drops bring the joins page up to date.
//
// CSelSumCriteriaListCtrl holds the HAVING criteria of the selection page: each row carries an
// aggregate function in front of the column (" ", "Func.", "Column", "Oper.", "Value",
// "Incl. Empty", "Quote Value"). The function is chosen from a list; "NONE" stores no function.
// Its rows are CGroupCriteriaInfo records.
//
// GUI thread only.

#include "studio/controls/grids/criteria_grid.h"

namespace corvane::controls {

constexpr UINT IDS_FUNCTION_MIN = 63446;
constexpr UINT IDS_FUNCTION_AVG = 63447;
constexpr UINT IDS_FUNCTION_SUM = 63448;
constexpr UINT IDS_FUNCTION_COUNT = 63449;
constexpr UINT IDS_FUNCTION_COUNT_DISTINCT = 63451;

// The aggregate functions in list order, "NONE" last.
extern const UINT kGroupFunctionItems[7];

// The function a group criterion shows: "NONE" for none.
CString GroupFunctionCellText(const CString& function);
// The function stored for a chosen text: none for "NONE".
CString GroupFunctionFromCell(const CString& text);

}  // namespace corvane::controls

class CSearchCriteriaListCtrl : public CCriteriaGridListCtrl {
    DECLARE_DYNAMIC(CSearchCriteriaListCtrl)
public:
    CSearchCriteriaListCtrl();
    ~CSearchCriteriaListCtrl() override;

    CObject* CreateRowRecord(CColumnInfo* column) override;
    BOOL CanAcceptDSClipboard(TDSInfoClipboard* clipboard) override;
    LRESULT InsertFromDSClipboard(WPARAM wParam, TDSInfoClipboard* clipboard) override;

    // The owning sheet's verdict; FALSE without a clipboard or a Search editor's sheet.
    virtual BOOL AskOwnerToAcceptDrop(TDSInfoClipboard* clipboard);

    // The Search editor's property sheet (a window implementing ISearchSheetGrids), set by the
    // owning page; not owned.
    CWnd* m_pOwningSheet = nullptr;

protected:
    explicit CSearchCriteriaListCtrl(int extraColumns);
};

class CSelSumCriteriaListCtrl : public CSearchCriteriaListCtrl {
    DECLARE_DYNAMIC(CSelSumCriteriaListCtrl)
public:
    CSelSumCriteriaListCtrl();
    ~CSelSumCriteriaListCtrl() override;

    BOOL GetRowCells(void* record, CStringArray& cells) override;
    CObject* CreateRowRecord(CColumnInfo* column) override;
    BOOL IsCellEditable(int column, int row) override;
    void FillComboItems(int column) override;
    BOOL SetCellText(int row, int column, const CString& text) override;
    // The search criteria's drop without the joins page's refresh: the sheet that approves a
    // drop on the HAVING grid is not told of it afterwards.
    LRESULT InsertFromDSClipboard(WPARAM wParam, TDSInfoClipboard* clipboard) override;

    // Renames the custom-text and meta-tag rows of that text (without regard to case).
    void RenameCustomText(const CString& oldText, const CString& newText);

    static constexpr int kFunctionColumn = 1;
};
