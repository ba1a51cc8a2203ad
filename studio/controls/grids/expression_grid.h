#pragma once
// CExpressionGridListCtrl: the grid in which the If, Else If and While editors build a condition
// as comparisons joined by "and" or "or". One row per CExpressionInfo of the owner's row-record
// list: conjunction, left operand, operator (shown by its label) and right operand. The first
// row never has a conjunction; every later row has one ("and " unless set to "or  ").
//
// The grid also writes the condition in the server's expression syntax (GetExpressionText).
// Rows dragged out travel as expression rows on the data-source clipboard; an expression grid
// takes only those, and no other grid takes them.
//
// GUI thread only.

#include "platform/core/afx_string.h"
#include "studio/controls/grids/grid_list_ctrl.h"

class CExpressionInfo;

namespace corvane::controls {

// The expression grid's texts (string resources).
constexpr UINT IDS_EXPRESSION_AND = 63452;
constexpr UINT IDS_EXPRESSION_OR = 63453;
constexpr UINT IDS_EXPRESSION_EQUAL = 63521;

// The name of the one table entry under which dragged expression rows travel.
constexpr const char* kExpressionRowsTable = "ExpressionInfo";

// The conjunction a row keeps: none for the first row, "and " for a later row that has none,
// otherwise its own.
CString ExpressionConjunction(bool firstRow, const CString& stored);

// Whether the right operand takes part: not for "iemp" and "nemp".
bool ExpressionUsesRightOperand(const CString& operatorCode);

// One row of the condition text: " and " / " or " (nothing for an empty conjunction), then the
// comparison in parentheses, its operands as single-quoted tag values.
CString ExpressionRowText(const CExpressionInfo& row);

// A cell of the grid, for the editable-cell rule (row -1 already resolved).
struct ExpressionCell {
    int column = 0;
    int row = 0;
    int columnCount = 4;
    int rowCount = 0;
    int selectedCount = 1;
    bool readOnly = false;  // IsCellReadOnly's answer
};
bool IsExpressionCellEditable(const ExpressionCell& cell);

}  // namespace corvane::controls

class CExpressionGridListCtrl : public CGridListCtrl {
    DECLARE_DYNAMIC(CExpressionGridListCtrl)
public:
    CExpressionGridListCtrl();
    ~CExpressionGridListCtrl() override;

    BOOL GetRowCells(void* record, CStringArray& cells) override;
    void* PrepareDragData(CPoint dropScreenPoint, UINT controlFlag) override;
    CObject* CreateRowRecord(CColumnInfo* column) override;
    BOOL IsCellEditable(int column, int row) override;
    BOOL UsesComboForColumn(int column) override;
    BOOL IsCellReadOnly(int row, int column) override;
    void InsertNewRow() override;
    void PrepareEditorStyle(int column) override;
    void FillComboItems(int column) override;
    BOOL SetCellText(int row, int column, const CString& text) override;
    LRESULT InsertFromDSClipboard(WPARAM wParam, TDSInfoClipboard* clipboard) override;

    // The condition text of the rows; empty for no rows. Built in a buffer that all expression
    // grids share; the caller gets a copy.
    CString GetExpressionText();
    // Makes the conjunction cells and the records agree after rows were deleted or moved.
    void RefreshConjunctions();

protected:
    CExpressionInfo* ExpressionAt(int row) const;

    LRESULT OnDeleteRowsMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnRowsReordered(WPARAM wParam, LPARAM lParam);
    void OnDeleteCommand();
    DECLARE_MESSAGE_MAP()

private:
    static CString s_strExpressionText;
};
