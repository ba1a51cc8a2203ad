/*
 * Edits query criteria as rows of conjunction, column text, operator, value and two true/false
 * settings, each backed by a CCriteriaInfo. The rules are free functions on plain values; the grid
 * methods gather the state from records, selection and neighbouring rows and pass it in. A
 * conjunction depends on the row above, so operations that insert, delete or move rows end in
 * NormalizeConjunctions. Edits go through SetCellText, which stores operators as codes while the
 * list shows labels. A grid built with extra columns has its later fields shifted by
 * m_nExtraColumns.
 */
#include "studio/controls/grids/criteria_grid.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "platform/win32/resources.h"
#include "studio/workspace/core/operator_labels.h"
#include "studio/controls/grids/grid_list_host.h"
#include "studio/shell/core/sql_names.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/query_records.h"
#include "studio/workspace/core/table_column_info.h"

namespace corvane::controls {
namespace {

void RegisterCriteriaResources() {
    // The trailing blanks belong to the values: RuleConjunction and MakeCriterion write "and "
    // with the same blank, so trimming it in one place would make equal conjunctions compare as
    // different.
    static const res::StringEntry strings[] = {
        {IDS_CONJUNCTION_AND, "and "},
        {IDS_CONJUNCTION_OR, "or  "},
        {IDS_TRUTH_FALSE, "false"},
        {IDS_TRUTH_TRUE, "true"},
    };
    res::RegisterStrings(strings);
}
const res::Registrar registrar(&RegisterCriteriaResources);

constexpr UINT kConjunctionItems[] = {IDS_CONJUNCTION_AND, IDS_CONJUNCTION_OR};
// "User Enters" (63530) stands among the labels in the string table but is never offered; the
// empty-text operators belong to the expression grid.
constexpr UINT kOperatorItems[] = {63521, 63522, 63523, 63524, 63525, 63526,
                                   63527, 63528, 63529, 63535, 63531, 63532};
constexpr UINT kTruthItems[] = {IDS_TRUTH_FALSE, IDS_TRUTH_TRUE};
// The operators that only make sense on text.
constexpr const char* kTextOperatorCodes[] = {"cont", "swth", "ewth"};

// The codes of the two operators that take no value. They lock the value and both settings in
// IsCriteriaFieldReadOnly, and SetCellText gives the settings fixed texts for them.
bool IsNullTest(const CString& code) {
    return code == "inul" || code == "nnul";
}

}  // namespace

// Custom and variable cells count as text, so the text operators stay available for them.
bool IsTextLikeKind(DWORD kind) {
    return kind == MakeTypeCode("text") || kind == MakeTypeCode("vcha") ||
           kind == MakeTypeCode("lcha") || kind == kCellKindCustom || kind == kCellKindVariable;
}

// The "bool" kind counts as numeric here, which makes its default quote setting "false".
bool IsNumericKind(DWORD kind) {
    static constexpr DWORD kNumericKinds[] = {
        MakeTypeCode("long"), MakeTypeCode("shor"), MakeTypeCode("dobl"), MakeTypeCode("floa"),
        MakeTypeCode("deci"), MakeTypeCode("mone"), MakeTypeCode("rowi"), MakeTypeCode("bool"),
    };
    return std::find(std::begin(kNumericKinds), std::end(kNumericKinds), kind) !=
           std::end(kNumericKinds);
}

// A kCellKindColumn cell is exempt although IsTextLikeKind refuses it. A "long" cell has the text
// operators greyed, a "vcha" cell does not.
bool GreysTextOperators(DWORD kind) {
    return kind != kCellKindColumn && !IsTextLikeKind(kind);
}

CString RuleConjunction(bool firstRow, bool belowSeparator, bool separator, const CString& stored) {
    // A plain row directly below a separator starts afresh like the first row, but a separator
    // keeps its conjunction even below another one. Four rows A, separator, B, C that all store
    // "or  " come out as none, "or  ", none, "or  ".
    if (firstRow || (belowSeparator && !separator))
        return kNoConjunction;
    // A row that has moved away from the top or from below a separator stores no conjunction any
    // more, so it gets "and ". Its earlier "or  " was overwritten and does not come back.
    if (stored.IsEmpty() || stored == kNoConjunction)
        return "and ";
    return stored;
}

// The marker for no conjunction is kept in the record but shown as an empty cell.
// NormalizeConjunctions makes the reverse step for rows without a record.
CString ConjunctionCellText(const CString& conjunction) {
    return conjunction == kNoConjunction ? CString() : conjunction;
}

bool IsCriteriaCellEditable(const CriteriaCell& cell) {
    // Refuses a multiple selection, the text column and columns outside the grid before any record
    // state is looked at.
    if (cell.selectedCount > 1 || cell.column == cell.textColumn || cell.column < 0 ||
        cell.column >= cell.columnCount)
        return false;
    // The first row never has a conjunction.
    if (cell.column == 0 && cell.row == 0)
        return false;
    if (cell.readOnly)
        return false;
    // A separator offers its conjunction and nothing else. It is tested before belowSeparator, so
    // a separator under another one stays editable, in line with RuleConjunction.
    if (cell.hasRecord) {
        if (cell.separator)
            return cell.column == 0;
        if (cell.belowSeparator && cell.column == 0)
            return false;
    }
    return true;
}

// Field numbers are column positions without the extra columns, in the order GetRowCells adds
// them: 3 is the value, 4 include-if-empty and 5 quote.
bool IsCriteriaFieldReadOnly(int field, const CString& operatorCode, DWORD kind) {
    switch (field) {
        case 3:
            return IsNullTest(operatorCode);
        case 4:
            // "cont" and "swth" lock this field for every kind, "ewth" only for text-like ones:
            // with "ewth", a "vcha" column is locked and a "long" column stays open.
            return operatorCode == "cont" || operatorCode == "swth" ||
                   (operatorCode == "ewth" && IsTextLikeKind(kind)) || IsNullTest(operatorCode);
        case 5:
            return kind == MakeTypeCode("bool") || IsNullTest(operatorCode);
        default:
            return false;
    }
}

CString DefaultIncludeIfEmpty(const CString& columnText, const CString& includeDefault) {
    return columnText.IsEmpty() ? includeDefault : columnText;
}

// A setting that came with the column wins. Otherwise the kind decides: "long" gives "false", and
// "vcha", like every kind outside the numeric list, gives "true".
CString DefaultQuoteValue(const CString& columnText, DWORD kind) {
    if (!columnText.IsEmpty())
        return columnText;
    return IsNumericKind(kind) ? "false" : "true";
}

void RenameCustomRows(CGridListCtrl& grid, int column, const CString& oldText,
                      const CString& newText) {
    CPtrList* records = grid.m_pRowRecords;
    if (records == nullptr)
        return;
    int row = 0;
    // The row is counted in the loop header, so records skipped by continue are counted too and
    // the number stays in step with the list row.
    for (POSITION pos = records->GetHeadPosition(); pos != nullptr; ++row) {
        void* data = records->GetNext(pos);
        auto* record = dynamic_cast<CColumnBaseInfo*>(static_cast<CObject*>(data));
        if (record == nullptr)
            continue;
        DWORD kind = record->GetKind();
        // A column record without a table name may stand for something else, so the grid is asked
        // for the kind it shows.
        if (kind == kCellKindColumn && record->GetTableName().IsEmpty())
            kind = grid.GetCellKind(data);
        if (kind != kCellKindCustom && kind != kCellKindVariable)
            continue;
        // The old name matches in any letter case, and the new one is stored as given. The cell
        // below is rewritten even without a match, which brings it in line with its record.
        if (record->GetColumnName().CompareNoCase(oldText) == 0)
            record->SetColumnName(newText);
        // Hidden pages keep their cells too, so the rows read right when the page is shown.
        if (grid.GetSafeHwnd() != nullptr && row < grid.GetItemCount())
            grid.SetItemText(row, column, record->GetColumnName());
    }
}

}  // namespace corvane::controls

namespace cc = corvane::controls;

IMPLEMENT_DYNAMIC(CCriteriaGridListCtrl, CGridListCtrl)

BEGIN_MESSAGE_MAP(CCriteriaGridListCtrl, CGridListCtrl)
ON_MESSAGE(WM_GRIDLIST_DELETE, &CCriteriaGridListCtrl::OnDeleteRowsMessage)
ON_MESSAGE(WM_DRAGDROP_REORDERED, &CCriteriaGridListCtrl::OnRowsReordered)
ON_MESSAGE(WM_DRAGDROP_ENTER, &CCriteriaGridListCtrl::OnCriteriaDragEnter)
ON_COMMAND(ID_EDIT_CLEAR, &CCriteriaGridListCtrl::OnDeleteCommand)
ON_COMMAND(ID_INSERT_META_TAG, &CCriteriaGridListCtrl::OnInsertMetaTagRow)
ON_COMMAND(ID_INSERT_CUSTOM_COLUMN, &CCriteriaGridListCtrl::OnInsertCustomColumnRow)
ON_COMMAND(ID_INSERT_SEPARATOR, &CCriteriaGridListCtrl::OnInsertSeparatorRow)
END_MESSAGE_MAP()

CCriteriaGridListCtrl::CCriteriaGridListCtrl() : CCriteriaGridListCtrl(0) {}

// The number of extra columns is what IsCellReadOnly subtracts to turn a column into a field
// number.
CCriteriaGridListCtrl::CCriteriaGridListCtrl(int extraColumns) : m_nExtraColumns(extraColumns) {
    m_bMenuCustomColumn = TRUE;
    m_bMenuMetaTag = TRUE;
    m_bMenuSeparator = TRUE;
    m_bInsertAllowed = FALSE;
}

CCriteriaGridListCtrl::~CCriteriaGridListCtrl() = default;

// A row with no record and a record of another type both give null, so callers need a single test.
CCriteriaInfo* CCriteriaGridListCtrl::CriterionAt(int row) const {
    return dynamic_cast<CCriteriaInfo*>(static_cast<CObject*>(GetRowRecord(row)));
}

// The cell kind decides, not the class, because separators are CCriteriaInfo records as well. Null
// counts as no separator, which IsCellEditable relies on when it asks about the row above.
BOOL CCriteriaGridListCtrl::IsSeparatorRecord(void* record) {
    return record != nullptr && GetCellKind(record) == cc::kCellKindSeparator;
}

// ---- Cells ------------------------------------------------------------------------------

void CCriteriaGridListCtrl::AppendCriterionCells(CCriteriaInfo* record, const CString& columnText,
                                                 CStringArray& cells) const {
    // The order must match the column numbers that SetCellText and IsCriteriaFieldReadOnly work
    // with. The operator is the one field translated here, from its code to its label.
    cells.Add(columnText);
    cells.Add(corvane::builders::OperatorCodeToLabel(record->GetOperator()));
    cells.Add(record->GetValue());
    cells.Add(record->GetIncludeIfEmpty());
    cells.Add(record->GetQuoteValue());
}

// Changes the record besides filling the cells: its conjunction is rewritten to suit its place in
// the list. The record should therefore be in m_pRowRecords already; one that is not found counts
// as neither first nor below a separator.
BOOL CCriteriaGridListCtrl::GetRowCells(void* record, CStringArray& cells) {
    auto* criterion = dynamic_cast<CCriteriaInfo*>(static_cast<CObject*>(record));
    if (m_pRowRecords == nullptr || criterion == nullptr)
        return FALSE;
    const POSITION at = m_pRowRecords->Find(record);
    const bool first = !m_pRowRecords->IsEmpty() && m_pRowRecords->GetHead() == record;
    bool belowSeparator = false;
    if (at != nullptr && !first) {
        POSITION previous = at;
        // GetPrev returns the current element and steps the position back, so its result is
        // dropped and the predecessor is read through the moved copy.
        m_pRowRecords->GetPrev(previous);
        if (previous != nullptr)
            belowSeparator = IsSeparatorRecord(m_pRowRecords->GetAt(previous)) != FALSE;
    }
    criterion->SetConjunction(cc::RuleConjunction(
        first, belowSeparator, IsSeparatorRecord(record) != FALSE, criterion->GetConjunction()));
    cells.Add(cc::ConjunctionCellText(criterion->GetConjunction()));
    // Table "ORDERS" and column "ID" show as "ORDERS.ID"; without a table the column name stands
    // alone.
    CString text = criterion->GetColumnName();
    if (!criterion->GetTableName().IsEmpty())
        text = criterion->GetTableName() + "." + text;
    AppendCriterionCells(criterion, text, cells);
    return TRUE;
}

// Settles all rows in one pass from the top, remembering only whether the row above was a
// separator. Record and cell are corrected together, and a second run changes nothing, so it can
// be called after any change of rows.
void CCriteriaGridListCtrl::NormalizeConjunctions() {
    const int rows = GetItemCount();
    bool aboveSeparator = false;
    for (int row = 0; row < rows; ++row) {
        CCriteriaInfo* criterion = CriterionAt(row);
        // A row without a record counts as a separator when it shows no column text.
        const bool separator = criterion != nullptr ? IsSeparatorRecord(criterion) != FALSE
                                                    : GetItemText(row, TextColumn()).IsEmpty();
        const CString cell = GetItemText(row, ConjunctionColumn());
        // For a row without a record the cell is the only source. A blank cell is turned back into
        // the marker, so the rule sees the same input either way.
        const CString stored = criterion != nullptr ? criterion->GetConjunction()
                               : cell.IsEmpty()     ? CString(cc::kNoConjunction)
                                                    : cell;
        const CString conjunction =
            cc::RuleConjunction(row == 0, aboveSeparator, separator, stored);
        if (criterion != nullptr)
            criterion->SetConjunction(conjunction);
        const CString shown = cc::ConjunctionCellText(conjunction);
        if (shown != cell)
            SetItemText(row, ConjunctionColumn(), shown);
        aboveSeparator = separator;
    }
}

BOOL CCriteriaGridListCtrl::IsCellReadOnly(int row, int column) {
    if (row < 0 || column < 0)
        return FALSE;
    CCriteriaInfo* criterion = CriterionAt(row);
    if (criterion == nullptr)
        return FALSE;
    // The function column of the group grid is no criterion field.
    if (column < TextColumn())
        return FALSE;
    // With one extra column, column 4 is field 3, the value.
    const int field = column - m_nExtraColumns;
    return cc::IsCriteriaFieldReadOnly(field, criterion->GetOperator(), GetCellKind(criterion))
               ? TRUE
               : FALSE;
}

BOOL CCriteriaGridListCtrl::IsCellEditable(int column, int row) {
    cc::CriteriaCell cell;
    cell.column = column;
    // Row -1 stands for the first selected row.
    cell.row = row == -1 ? GetNextItem(-1, LVNI_SELECTED) : row;
    cell.columnCount = m_nColumns;
    cell.selectedCount = static_cast<int>(GetSelectedCount());
    cell.textColumn = TextColumn();
    // Only asked for cells that exist: the rule refuses the others before it would matter.
    if (column >= 0 && column < m_nColumns && column != TextColumn())
        cell.readOnly = IsCellReadOnly(cell.row, column) != FALSE;
    if (CCriteriaInfo* criterion = CriterionAt(cell.row)) {
        cell.hasRecord = true;
        cell.separator = IsSeparatorRecord(criterion) != FALSE;
        // Takes the state of the row directly above, the same neighbour that RuleConjunction is
        // told about.
        cell.belowSeparator = IsSeparatorRecord(CriterionAt(cell.row - 1)) != FALSE;
    }
    return cc::IsCriteriaCellEditable(cell) ? TRUE : FALSE;
}

// The value is typed in the plain edit box and every other column uses the combo.
// PrepareEditorStyle makes the same split when it sets the text limit.
BOOL CCriteriaGridListCtrl::UsesComboForColumn(int column) {
    return column == ValueColumn() ? FALSE : TRUE;
}

int CCriteriaGridListCtrl::GetCustomTextColumn() {
    return TextColumn();
}

void CCriteriaGridListCtrl::PrepareEditorStyle(int column) {
    // One combo serves several columns, so the flag is cleared as well as set; otherwise it would
    // stay on after an operator cell was edited.
    m_combo.m_bOperatorColumn = column == OperatorColumn() ? TRUE : FALSE;
    if (column == ValueColumn())
        m_editor.m_nTextLimit = cc::kCriteriaTextLimit;
    else
        m_combo.m_nTextLimit = cc::kCriteriaTextLimit;
}

void CCriteriaGridListCtrl::FillComboItems(int column) {
    if (column == ConjunctionColumn()) {
        m_combo.SetItemTable(cc::kConjunctionItems,
                             static_cast<int>(std::size(cc::kConjunctionItems)));
    } else if (column == OperatorColumn()) {
        m_combo.SetItemTable(cc::kOperatorItems, static_cast<int>(std::size(cc::kOperatorItems)));
    } else if (column == ValueColumn()) {
        m_editor.m_nTextLimit = cc::kCriteriaTextLimit;
    } else if (column == IncludeColumn() || column == QuoteColumn()) {
        m_combo.SetItemTable(cc::kTruthItems, static_cast<int>(std::size(cc::kTruthItems)));
        m_combo.m_nTextLimit = cc::kCriteriaTextLimit;
    }
}

void CCriteriaGridListCtrl::PrepareCellEditor(int row, int column) {
    if (column != OperatorColumn() || m_combo.GetSafeHwnd() == nullptr)
        return;
    CCriteriaInfo* criterion = CriterionAt(row);
    // Greying applies only where the kind rules the text operators out. They stay in the list, so
    // the set of items is the same for every row.
    if (criterion == nullptr || !cc::GreysTextOperators(GetCellKind(criterion)))
        return;
    for (const char* code : cc::kTextOperatorCodes)
        m_combo.SetItemGrey(corvane::builders::OperatorCodeToLabel(code), TRUE);
}

// The base class writes the cell, then the matching record field is updated. Without the second
// step the edit would be missing from drags and from cells rebuilt by GetRowCells.
BOOL CCriteriaGridListCtrl::SetCellText(int row, int column, const CString& text) {
    const BOOL result = CGridListCtrl::SetCellText(row, column, text);
    CCriteriaInfo* criterion = CriterionAt(row);
    if (criterion == nullptr)
        return result;
    if (column == ConjunctionColumn()) {
        criterion->SetConjunction(text);
    } else if (column == TextColumn()) {
        criterion->SetColumnName(text);
    } else if (column == OperatorColumn()) {
        // The record keeps the code, which the rules compare; the label serves for display.
        const CString code = corvane::builders::OperatorLabelToCode(text);
        criterion->SetOperator(code);
        if (cc::IsNullTest(code)) {
            // A null test compares nothing: the value is neither quoted nor skipped when empty.
            criterion->SetIncludeIfEmpty("true");
            criterion->SetQuoteValue("false");
            // The record was changed above, so the two cells are written directly to match it,
            // with no second pass through SetCellText.
            SetItemText(row, IncludeColumn(), "true");
            SetItemText(row, QuoteColumn(), "false");
        }
        // The grey of the value, include and quote cells follows the operator.
        RedrawItems(row, row);
    } else if (column == ValueColumn()) {
        criterion->SetValue(text);
    } else if (column == IncludeColumn()) {
        criterion->SetIncludeIfEmpty(text);
    } else if (column == QuoteColumn()) {
        criterion->SetQuoteValue(text);
    }
    return result;
}

// ---- Rows in and out --------------------------------------------------------------------

CCriteriaInfo* CCriteriaGridListCtrl::MakeCriterion(CColumnInfo* column, CCriteriaInfo* record,
                                                    const CString& includeDefault) {
    const DWORD kind = column->GetType();
    // Copied first, since the setters below replace part of what the column brought along.
    record->CopyFrom(column);
    // Provisional: the real conjunction depends on the row's place and is settled by GetRowCells
    // or NormalizeConjunctions.
    record->SetConjunction("and ");
    // A separator compares nothing, so its fields are emptied and the defaults below, such as
    // "iseq", are not applied.
    if (kind == cc::kCellKindSeparator) {
        record->SetOperator(CString());
        record->SetValue(CString());
        record->SetIncludeIfEmpty(CString());
        record->SetQuoteValue(CString());
        return record;
    }
    const CString code = column->GetOperator();
    // A column that brings no operator starts with "iseq"; one dragged from another criterion
    // keeps its own code.
    record->SetOperator(code.IsEmpty() ? CString("iseq") : code);
    record->SetValue(column->GetValue());
    record->SetIncludeIfEmpty(cc::DefaultIncludeIfEmpty(column->GetIncludeEmpty(), includeDefault));
    record->SetQuoteValue(cc::DefaultQuoteValue(column->GetQuote(), kind));
    return record;
}

CObject* CCriteriaGridListCtrl::CreateRowRecord(CColumnInfo* column) {
    if (column == nullptr)
        return nullptr;
    // A column without a name makes no row, except a separator, which needs none.
    if (column->GetType() != cc::kCellKindSeparator && column->GetColumnName().IsEmpty())
        return nullptr;
    return MakeCriterion(column, new CCriteriaInfo, "true");
}

void* CCriteriaGridListCtrl::PrepareDragData(CPoint dropScreenPoint, UINT) {
    TDSInfoClipboard* clipboard = StartColumnDrag(dropScreenPoint);
    if (clipboard == nullptr)
        return nullptr;
    const int first = GetNextItem(-1, LVNI_SELECTED);
    CTableInfo table;
    // The table entry is described by the first selected row alone. Quotes are stripped from
    // copies, so the record's own names stay as they are.
    if (const CCriteriaInfo* criterion = CriterionAt(first)) {
        CString name = criterion->GetTableName();
        CString owner = criterion->GetOwner();
        corvane::shell::StripEnclosingQuotes(name);
        corvane::shell::StripEnclosingQuotes(owner);
        table.SetName(name);
        table.SetOwner(owner);
    }
    CTableInfo* entry = clipboard->AddTableEntry(&table);
    for (int row = first; row >= 0; row = GetNextItem(row, LVNI_SELECTED)) {
        const CCriteriaInfo* criterion = CriterionAt(row);
        if (criterion == nullptr)
            continue;
        // The criterion's own settings travel with its column.
        std::unique_ptr<CColumnInfo> column = DraggedColumnOf(*criterion);
        // MakeCriterion reads these same four settings back on insertion, so a field added to one
        // side has to be added to the other.
        column->SetValue(criterion->GetValue());
        column->SetOperator(criterion->GetOperator());
        column->SetIncludeEmpty(criterion->GetIncludeIfEmpty());
        column->SetQuote(criterion->GetQuoteValue());
        clipboard->AddColumnEntry(entry, column.get());
    }
    return clipboard;
}

LRESULT CCriteriaGridListCtrl::InsertFromDSClipboard(WPARAM wParam, TDSInfoClipboard* clipboard) {
    // Conjunctions are settled once all rows are in. Rows dropped at the top push the former first
    // row down, and it then needs a conjunction it did not have.
    const LRESULT result = CGridListCtrl::InsertFromDSClipboard(wParam, clipboard);
    NormalizeConjunctions();
    return result;
}

LRESULT CCriteriaGridListCtrl::DeleteSelectedRows(WPARAM wParam, LPARAM) {
    const LRESULT result = DeleteSelectedRowsOf(wParam);
    // After the first row is deleted the next one becomes first and must lose its conjunction. A
    // zero result skips the pass.
    if (result != 0)
        NormalizeConjunctions();
    return result;
}

// ---- Messages and commands --------------------------------------------------------------

LRESULT CCriteriaGridListCtrl::OnDeleteRowsMessage(WPARAM wParam, LPARAM lParam) {
    return DeleteSelectedRows(wParam, lParam);
}

LRESULT CCriteriaGridListCtrl::OnRowsReordered(WPARAM, LPARAM) {
    // Moved rows keep the conjunction of their old place until this pass: a row dragged to the top
    // still holds its "and ".
    NormalizeConjunctions();
    return 0;
}

LRESULT CCriteriaGridListCtrl::OnCriteriaDragEnter(WPARAM wParam, LPARAM lParam) {
    // The drop marker is drawn for every drag; only data-source items are accepted.
    CDragListCtrl::OnDragEnter(wParam, lParam);
    // The answer depends on the drag-data word alone; the result of the base handler is not used.
    return wParam == kDragDataDataSource ? 1 : 0;
}

void CCriteriaGridListCtrl::OnDeleteCommand() {
    // The Edit menu's Delete deletes as the Delete key does, conjunction rule included.
    if (IsEditing())
        EndEdit(TRUE);
    // An open edit has been committed by now, so no editor is left over a row that is about to go.
    // The call goes through the same method that serves WM_GRIDLIST_DELETE.
    DeleteSelectedRows(0, 0);
}

void CCriteriaGridListCtrl::OnInsertMetaTagRow() {
    InsertSpecialRow(ID_INSERT_META_TAG);
    // Runs whether or not a row was added, which does no harm, since settled rows are left
    // unchanged.
    NormalizeConjunctions();
}

void CCriteriaGridListCtrl::OnInsertCustomColumnRow() {
    InsertSpecialRow(ID_INSERT_CUSTOM_COLUMN);
    NormalizeConjunctions();
}

void CCriteriaGridListCtrl::OnInsertSeparatorRow() {
    InsertSpecialRow(ID_INSERT_SEPARATOR);
    // A new separator affects the row beneath it too: a plain row there loses its conjunction.
    NormalizeConjunctions();
}
