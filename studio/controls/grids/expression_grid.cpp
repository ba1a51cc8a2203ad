/*
 * Keeps a condition's rows in step between the list's cells and the owner's CExpressionInfo
 * records, and turns the records into condition text. Filling reads records through GetRowCells;
 * an edit goes the other way, through SetCellText, which updates the cell and then the record. The
 * operator is held as a code in the record and as a label in the cell, so each crossing converts
 * it. Deleting, reordering and dropping rows can change which row is first, so those paths end in
 * RefreshConjunctions. Dragged rows travel as column entries that PrepareDragData packs and
 * CreateRowRecord unpacks.
 */
#include "studio/controls/grids/expression_grid.h"

#include <iterator>

#include "model/block_actions.h"
#include "platform/win32/resources.h"
#include "studio/editors/core/editor_records.h"
#include "studio/services/dialog_layout.h"
#include "studio/shell/core/sql_names.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/operator_labels.h"
#include "studio/workspace/core/table_column_info.h"

namespace corvane::controls {
namespace {

// Both texts are padded to four characters, and a chosen one is stored with its padding.
// ExpressionRowText trims the trailing blanks before it builds the condition, so "or  " ends up as
// " or ".
void RegisterExpressionResources() {
    static const res::StringEntry strings[] = {
        {IDS_EXPRESSION_AND, "and "},
        {IDS_EXPRESSION_OR, "or  "},
    };
    res::RegisterStrings(strings);
}
const res::Registrar registrar(&RegisterExpressionResources);

constexpr UINT kConjunctionItems[] = {IDS_EXPRESSION_AND, IDS_EXPRESSION_OR};
// The first id equals IDS_EXPRESSION_EQUAL, the operator that InsertNewRow gives a new row.
constexpr UINT kOperatorItems[] = {63521, 63522, 63533, 63534, 63523, 63524, 63525, 63526};

// Column positions tie several places together: the order in which GetRowCells and InsertNewRow
// add cells, and the switch in SetCellText. Changing a number here means changing those too.
constexpr int kConjunctionColumn = 0;
constexpr int kLeftColumn = 1;
constexpr int kOperatorColumn = 2;
constexpr int kRightColumn = 3;

// The quoting call changes its argument in place, so it works on a copy and the record keeps the
// plain text.
CString QuotedOperand(const CString& text) {
    CString quoted = text;
    corvane::shell::QuoteSqlStringLiteral(quoted);
    return quoted;
}

}  // namespace

// A first row loses even a stored conjunction: (true, "or  ") gives "", (false, "") gives "and ",
// and (false, "or  ") stays as it is.
CString ExpressionConjunction(bool firstRow, const CString& stored) {
    if (firstRow)
        return CString();
    return stored.IsEmpty() ? CString("and ") : stored;
}

// The same two codes select the LEN forms in ExpressionRowText, which leave the right operand out.
// A further one-operand code has to be added in both places.
bool ExpressionUsesRightOperand(const CString& operatorCode) {
    return operatorCode != "iemp" && operatorCode != "nemp";
}

// With conjunction "and ", operator "iemp" and a quoted left operand L, the result is " and
// (!LEN(L))"; "nemp" gives the same without the "!". With other codes the operator's label stands
// directly between the two quoted operands, with no blanks added here. A right operand left over
// from an earlier operator is ignored for the two LEN forms.
CString ExpressionRowText(const CExpressionInfo& row) {
    CString conjunction = row.m_strConjunction;
    conjunction.TrimRight();
    CString text;
    if (!conjunction.IsEmpty())
        text = " " + conjunction + " ";
    const CString left = QuotedOperand(row.m_strLeft);
    CString comparison;
    if (row.m_strOperator == "iemp")
        comparison = "!LEN(" + left + ")";
    else if (row.m_strOperator == "nemp")
        comparison = "LEN(" + left + ")";
    else
        comparison = left + corvane::builders::OperatorCodeToLabel(row.m_strOperator) +
                     QuotedOperand(row.m_strRight);
    return text + "(" + comparison + ")";
}

// Rows and columns count from 0, so with four columns 3 is the last that passes. More than one
// selected row blocks editing, while a selection count of 0 does not by itself.
bool IsExpressionCellEditable(const ExpressionCell& cell) {
    if (cell.selectedCount > 1 || cell.column < 0 || cell.column >= cell.columnCount ||
        cell.row < 0 || cell.row >= cell.rowCount)
        return false;
    // The first row has no conjunction.
    if (cell.column == kConjunctionColumn && cell.row == 0)
        return false;
    return !cell.readOnly;
}

}  // namespace corvane::controls

namespace cc = corvane::controls;

CString CExpressionGridListCtrl::s_strExpressionText;

IMPLEMENT_DYNAMIC(CExpressionGridListCtrl, CGridListCtrl)

BEGIN_MESSAGE_MAP(CExpressionGridListCtrl, CGridListCtrl)
ON_MESSAGE(WM_GRIDLIST_DELETE, &CExpressionGridListCtrl::OnDeleteRowsMessage)
ON_MESSAGE(WM_DRAGDROP_REORDERED, &CExpressionGridListCtrl::OnRowsReordered)
ON_COMMAND(ID_EDIT_CLEAR, &CExpressionGridListCtrl::OnDeleteCommand)
END_MESSAGE_MAP()

CExpressionGridListCtrl::CExpressionGridListCtrl() {
    SetMode(cc::kGridComboDropList);
}

CExpressionGridListCtrl::~CExpressionGridListCtrl() = default;

// The record list holds void* made from CObject*, so the pointer must go back to CObject* before
// dynamic_cast may look at its real type. The result is null when there is no record or it is of
// another class, and callers check for that.
CExpressionInfo* CExpressionGridListCtrl::ExpressionAt(int row) const {
    return dynamic_cast<CExpressionInfo*>(static_cast<CObject*>(GetRowRecord(row)));
}

// ---- Cells ------------------------------------------------------------------------------

BOOL CExpressionGridListCtrl::GetRowCells(void* record, CStringArray& cells) {
    auto* row = dynamic_cast<CExpressionInfo*>(static_cast<CObject*>(record));
    if (m_pRowRecords == nullptr || row == nullptr)
        return FALSE;
    // GetHead needs a non-empty list, hence the test before it.
    const bool first = !m_pRowRecords->IsEmpty() && m_pRowRecords->GetHead() == record;
    row->m_strConjunction = cc::ExpressionConjunction(first, row->m_strConjunction);
    cells.Add(row->m_strConjunction);
    cells.Add(row->m_strLeft);
    cells.Add(corvane::builders::OperatorCodeToLabel(row->m_strOperator));
    cells.Add(row->m_strRight);
    return TRUE;
}

// Only the right operand can be read-only, and only while the row's operator is "iemp" or "nemp".
// A row without a record counts as writable here; the range checks are left to
// IsExpressionCellEditable.
BOOL CExpressionGridListCtrl::IsCellReadOnly(int row, int column) {
    if (column != cc::kRightColumn)
        return FALSE;
    const CExpressionInfo* expression = ExpressionAt(row);
    return expression != nullptr && !cc::ExpressionUsesRightOperand(expression->m_strOperator)
               ? TRUE
               : FALSE;
}

BOOL CExpressionGridListCtrl::IsCellEditable(int column, int row) {
    cc::ExpressionCell cell;
    cell.column = column;
    // Row -1 stands for the first selected row. With nothing selected it stays -1, which
    // IsExpressionCellEditable refuses.
    cell.row = row == -1 ? GetNextItem(-1, LVNI_SELECTED) : row;
    cell.columnCount = m_nColumns;
    cell.rowCount = GetItemCount();
    cell.selectedCount = static_cast<int>(GetSelectedCount());
    // The argument order is reversed here: IsCellReadOnly takes the row first, this method the
    // column. Both are int, so a swap would compile unnoticed.
    cell.readOnly = IsCellReadOnly(cell.row, column) != FALSE;
    return cc::IsExpressionCellEditable(cell) ? TRUE : FALSE;
}

BOOL CExpressionGridListCtrl::UsesComboForColumn(int column) {
    return column == cc::kConjunctionColumn || column == cc::kOperatorColumn ? TRUE : FALSE;
}

void CExpressionGridListCtrl::PrepareEditorStyle(int column) {
    m_combo.m_bOperatorColumn = column == cc::kOperatorColumn ? TRUE : FALSE;
    // Typing stops at what the action's row field holds.
    m_editor.m_nTextLimit = static_cast<int>(TExpressionRec::kFieldSize) - 1;
}

void CExpressionGridListCtrl::FillComboItems(int column) {
    if (column == cc::kConjunctionColumn)
        m_combo.SetItemTable(cc::kConjunctionItems,
                             static_cast<int>(std::size(cc::kConjunctionItems)));
    else if (column == cc::kOperatorColumn)
        m_combo.SetItemTable(cc::kOperatorItems, static_cast<int>(std::size(cc::kOperatorItems)));
}

BOOL CExpressionGridListCtrl::SetCellText(int row, int column, const CString& text) {
    // The base class handles the cell first; the record is then updated whatever it returned, and
    // its answer is passed on unchanged.
    const BOOL result = CGridListCtrl::SetCellText(row, column, text);
    CExpressionInfo* expression = ExpressionAt(row);
    if (expression == nullptr)
        return result;
    switch (column) {
        case cc::kConjunctionColumn:
            expression->m_strConjunction = text;
            break;
        case cc::kLeftColumn:
            expression->m_strLeft = text;
            break;
        case cc::kOperatorColumn:
            // The cell holds the label, but the record must hold the code, because
            // ExpressionUsesRightOperand and ExpressionRowText compare codes such as "iemp".
            expression->m_strOperator = corvane::builders::OperatorLabelToCode(text);
            // The right operand's grey follows the operator.
            RedrawItems(row, row);
            break;
        case cc::kRightColumn:
            expression->m_strRight = text;
            break;
        default:
            break;
    }
    return result;
}

// ---- Rows -------------------------------------------------------------------------------

void CExpressionGridListCtrl::RefreshConjunctions() {
    const int rows = GetItemCount();
    if (rows == 0)
        return;
    // SetItemText changes only the cell, so each correction here writes the record separately. If
    // row 0 of "", "or  ", "and " is deleted, "or  " is now first and is blanked, while "and "
    // stays.
    if (!GetItemText(0, cc::kConjunctionColumn).IsEmpty())
        SetItemText(0, cc::kConjunctionColumn, CString());
    if (CExpressionInfo* head = ExpressionAt(0))
        head->m_strConjunction.Empty();
    // Later rows are judged by their cell, and only blank ones are filled. This catches a former
    // first row that moved down, without overwriting a chosen "or  ".
    for (int row = 1; row < rows; ++row) {
        if (!GetItemText(row, cc::kConjunctionColumn).IsEmpty())
            continue;
        SetItemText(row, cc::kConjunctionColumn, "and ");
        if (CExpressionInfo* expression = ExpressionAt(row))
            expression->m_strConjunction = "and ";
    }
}

void CExpressionGridListCtrl::InsertNewRow() {
    if (m_pRowRecords == nullptr)
        return;
    // An open edit is ended before the list grows and the selection moves to the new row.
    if (IsEditing())
        EndEdit(TRUE);
    // The record goes to the tail of the list and the row to the end of the control, so both get
    // the same position and GetRowRecord can pair them. The owner's list keeps the new record.
    auto* expression = new CExpressionInfo;
    if (!m_pRowRecords->IsEmpty())
        expression->m_strConjunction = "and ";
    CString equal;
    equal.LoadString(cc::IDS_EXPRESSION_EQUAL);
    expression->m_strOperator = corvane::builders::OperatorLabelToCode(equal);
    m_pRowRecords->AddTail(static_cast<CObject*>(expression));
    CStringArray cells;
    cells.Add(expression->m_strConjunction);
    cells.Add(CString());
    cells.Add(corvane::builders::OperatorCodeToLabel(expression->m_strOperator));
    cells.Add(CString());
    const int row = GetItemCount();
    InsertRow(cells, row);
    // Row -1 clears the whole selection first; with two rows selected IsExpressionCellEditable
    // would refuse the cell.
    SetRowSelected(-1, FALSE);
    SetRowSelected(row, TRUE);
    BeginEdit(row, cc::kLeftColumn);
}

CString CExpressionGridListCtrl::GetExpressionText() {
    // The shared buffer is emptied before the null check, so a grid without records cannot return
    // another grid's text.
    s_strExpressionText.Empty();
    if (m_pRowRecords == nullptr)
        return s_strExpressionText;
    POSITION pos = m_pRowRecords->GetHeadPosition();
    while (pos != nullptr) {
        const auto* expression =
            dynamic_cast<CExpressionInfo*>(static_cast<CObject*>(m_pRowRecords->GetNext(pos)));
        if (expression != nullptr)
            s_strExpressionText += cc::ExpressionRowText(*expression);
    }
    return s_strExpressionText;
}

// ---- Rows in and out --------------------------------------------------------------------

void* CExpressionGridListCtrl::PrepareDragData(CPoint dropScreenPoint, UINT) {
    if (m_pRowRecords == nullptr)
        return nullptr;
    TDSInfoClipboard& clipboard = GetDSInfoClipboard();
    clipboard.m_nDropX = dropScreenPoint.x;
    clipboard.m_nDropY = dropScreenPoint.y;
    clipboard.Clear();
    clipboard.m_content = TDSInfoClipboard::Content::kExpressionRows;
    // One definition object serves all drags and is never deleted here; each drag only overwrites
    // its name.
    static CDSPref* const definition = new CDSPref;
    definition->m_strName = m_strDataSourceName;
    clipboard.m_pDataSource = definition;
    const int first = GetNextItem(-1, LVNI_SELECTED);
    // With no row selected the clipboard is still returned, but without a table entry.
    if (first < 0)
        return &clipboard;
    CTableInfo table;
    table.SetName(cc::kExpressionRowsTable);
    CTableInfo* entry = clipboard.AddTableEntry(&table);
    for (int row = first; row >= 0; row = GetNextItem(row, LVNI_SELECTED)) {
        const CExpressionInfo* expression = ExpressionAt(row);
        if (expression == nullptr)
            continue;
        // The column's fields are borrowed as carriers: name for conjunction, value for left
        // operand, aggregate for operator code, owner for right operand. CreateRowRecord reads
        // them back in the same pairing, so both must change together.
        auto* column = new CColumnInfo;
        column->SetColumnName(expression->m_strConjunction);
        column->SetValue(expression->m_strLeft);
        column->SetAggregate(expression->m_strOperator);
        column->SetOwner(expression->m_strRight);
        // Added directly: two equal rows are two rows, not one column to be merged.
        entry->AddColumn(column);
    }
    return &clipboard;
}

// A null column gives a blank record. The conjunction is copied as dragged and may not suit the
// new position; InsertFromDSClipboard corrects that afterwards.
CObject* CExpressionGridListCtrl::CreateRowRecord(CColumnInfo* column) {
    auto* expression = new CExpressionInfo;
    if (column != nullptr) {
        expression->m_strConjunction = column->GetColumnName();
        expression->m_strLeft = column->GetValue();
        expression->m_strOperator = column->GetAggregate();
        expression->m_strRight = column->GetOwner();
    }
    return expression;
}

LRESULT CExpressionGridListCtrl::InsertFromDSClipboard(WPARAM, TDSInfoClipboard* clipboard) {
    // Catalogue columns and other grids' rows are no conditions.
    int at = 0;
    const int inserted = InsertDroppedRows(clipboard, TDSInfoClipboard::Content::kExpressionRows,
                                           cc::kExpressionRowsTable, &at);
    // Zero or a negative result is handed back as it came, with no refresh and no modified
    // message; a successful drop returns 0.
    if (inserted <= 0)
        return inserted;
    // Rows dropped at the top push the old first row down, where it needs a conjunction, and the
    // new first row must lose its own.
    RefreshConjunctions();
    SelectRowRange(at, inserted);
    SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONMODIFIED, 0, 0);
    return 0;
}

// ---- Messages and commands --------------------------------------------------------------

LRESULT CExpressionGridListCtrl::OnDeleteRowsMessage(WPARAM wParam, LPARAM) {
    const LRESULT result = DeleteSelectedRowsOf(wParam);
    // Conjunctions are redone only for result 1; other results are passed on with the rows left as
    // they are.
    if (result == 1)
        RefreshConjunctions();
    return result;
}

LRESULT CExpressionGridListCtrl::OnRowsReordered(WPARAM, LPARAM) {
    RefreshConjunctions();
    return 0;
}

void CExpressionGridListCtrl::OnDeleteCommand() {
    // The Edit menu's Delete keeps the conjunctions right as the Delete key does.
    if (IsEditing())
        EndEdit(TRUE);
    OnDeleteRowsMessage(0, 0);
}
