#pragma once
// CJoinsGridListCtrl: the grid of a search's joins (the Search editor's and the Search Builder's
// joins pages). One row per join: table and column of the first side, the join operator, table
// and column of the second side. Rows are CJoinInfo records of the owner's row-record list, in
// the order of the rows.
//
// Every cell is chosen from a list made from the catalogue of the data source open in the
// workspace's data-source view (joins_pages.h): tables sorted, a table's columns in catalogue
// order. Setting a side's table picks that table's column of the other side's column name, else
// its first column; choosing for one side the other side's table exchanges the sides. Columns
// dropped from the data-source tree become joins pairwise; joins dragged out travel as pairs of
// columns carrying their operator, so another joins grid makes the same joins again.
//
// GUI thread only.

#include "platform/core/afx_geometry.h"
#include "platform/core/afx_string.h"
#include "studio/controls/grids/grid_list_ctrl.h"

class CJoinInfo;
class CObList;
class CTableInfo;

namespace corvane::controls {

// The joins grid's texts (string resources).
constexpr UINT IDS_JOIN_INNER = 64121;
constexpr UINT IDS_JOIN_LEFT_OUTER = 64122;
constexpr UINT IDS_JOIN_RIGHT_OUTER = 64123;
constexpr UINT IDS_JOIN_STANDARD = 63941;

// The join operators besides kJoinOperatorEqual: a blank at each end.
constexpr DWORD kJoinOperatorLeftOuter = MakeTypeCode(" *= ");
constexpr DWORD kJoinOperatorRightOuter = MakeTypeCode(" =* ");

// The combo style's bit that keeps the list sorted.
constexpr DWORD kGridComboSort = 0x100;
// The most items a join combo's open list shows at once.
constexpr int kJoinComboMaxVisible = 10;

// Whether the code is one of the three join operators.
bool IsJoinOperator(DWORD code);
// The operator cell of a join: its label, or the standard-join notice for an unknown code.
CString JoinOperatorCellText(DWORD code);
// The operator of a label, compared exactly; kJoinOperatorEqual for any other text.
DWORD JoinOperatorFromLabel(const CString& label);

// The catalogue's table whose name, or owner-qualified name, equals name without regard to
// case; null for none or no catalogue.
CTableInfo* FindCatalogTable(const CObList* tables, const CString& name);
// The column a side takes in table: the one named exactly otherColumn, else the first one.
// FALSE (column unchanged) for no table or a table without columns.
bool ChooseSideColumn(const CTableInfo* table, const CString& otherColumn, CString& column);
// Where a join combo goes: the cell extended downwards for at most ten items of textHeight
// (+4 each, +6 under a multibyte code page).
CRect JoinComboRect(const CRect& cell, int itemCount, int textHeight, bool multibyteCodePage);

}  // namespace corvane::controls

class CJoinsGridListCtrl : public CGridListCtrl {
    DECLARE_DYNAMIC(CJoinsGridListCtrl)
public:
    CJoinsGridListCtrl();
    ~CJoinsGridListCtrl() override;

    BOOL GetRowCells(void* record, CStringArray& cells) override;
    void* PrepareDragData(CPoint dropScreenPoint, UINT controlFlag) override;
    BOOL CanInsertRow() override;
    BOOL IsCellEditable(int column, int row) override;
    void InsertNewRow() override;
    BOOL BeginEdit(int row, int column) override;
    void FillComboItems(int column) override;
    BOOL SetCellText(int row, int column, const CString& text) override;
    void PlaceEditor() override;
    LRESULT InsertFromDSClipboard(WPARAM wParam, TDSInfoClipboard* clipboard) override;

    virtual LRESULT DeleteSelectedRows(WPARAM wParam, LPARAM lParam);

    // Appends the join (null: a default join) as the only selected row and opens its second
    // table's list (a default join's first table's). The grid takes the join: the row-record
    // list owns it, or it is deleted when there is no list.
    void AddJoin(CJoinInfo* join);
    // A new join between the first join's first table (else the catalogue's first table) and
    // the next other table of the catalogue; null without a catalogue.
    CJoinInfo* MakeDefaultJoin();
    // A join from column a to column b, or to another table when b is missing or of a's table;
    // null without a catalogue or a.
    CJoinInfo* MakeJoinFromColumns(const CColumnInfo* a, const CColumnInfo* b);
    void FillJoinCombo(int row, int column);
    void SwapSidesIfSameTable(int row, int column, const CString& table, CJoinInfo* join);
    void PickColumnForTable(int row, int column, const CString& oldTable, CJoinInfo* join);

    // Where the open join combo was placed (client coordinates); empty when the grid left it
    // where the base grid put it.
    CRect m_joinComboRect;
    // The height its open list adds below the cell; 0 for the operator list.
    int m_nJoinListHeight = 0;

protected:
    CJoinInfo* JoinAt(int row) const;
    static const CObList* Catalogue();

    LRESULT OnDeleteRowsMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnJoinsDragEnter(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
