/*
 * Shows and edits the column, value and quote of the grid's rows, and converts between catalogue
 * columns and row records. The records are the model: GetRowCells fills the cells from them and
 * SetCellText writes edits back, both by the same column numbers. A new column passes through
 * CreateRowRecord, which refuses duplicates and separators before it builds a record. m_dwDropPass
 * links the insert commands to that method: a duplicate is reported only while it is non-zero, and
 * the first report clears it.
 */
#include "studio/controls/grids/value_grid.h"

#include <iterator>
#include <memory>

#include "platform/win32/message_box.h"
#include "platform/win32/resources.h"
#include "studio/controls/grids/criteria_grid.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/query_records.h"
#include "studio/workspace/core/table_column_info.h"

namespace corvane::controls {
namespace {

void RegisterValueResources() {
    static const res::StringEntry strings[] = {
        {IDS_VALUES_UNIQUE_COLUMNS, "Columns dragged into the list must be unique in the list."},
        {IDS_VALUES_REFUSED_KIND, "Columns of this type may not be dragged into the values list."},
    };
    res::RegisterStrings(strings);
}
const res::Registrar registrar(&RegisterValueResources);

constexpr UINT kQuoteItems[] = {IDS_TRUTH_FALSE, IDS_TRUTH_TRUE};
constexpr int kValueColumn = 1;
constexpr int kQuoteColumn = 2;

CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

}  // namespace

// An empty owner matches any owner, so the relation is not transitive: a row without an owner
// equals the same column of both dbo and sales, though those two differ from each other.
bool IsSameValueColumn(const CString& tableName, const CString& text, const CString& owner,
                       const CString& otherTableName, const CString& otherText,
                       const CString& otherOwner) {
    if (tableName.CompareNoCase(otherTableName) != 0 || text.CompareNoCase(otherText) != 0)
        return false;
    return owner.IsEmpty() || otherOwner.IsEmpty() || owner.CompareNoCase(otherOwner) == 0;
}

}  // namespace corvane::controls

namespace cc = corvane::controls;

IMPLEMENT_DYNAMIC(CValueGridListCtrl, CGridListCtrl)

BEGIN_MESSAGE_MAP(CValueGridListCtrl, CGridListCtrl)
ON_MESSAGE(WM_DRAGDROP_ENTER, &CValueGridListCtrl::OnValuesDragEnter)
ON_COMMAND(ID_INSERT_META_TAG, &CValueGridListCtrl::OnInsertMetaTagRow)
ON_COMMAND(ID_INSERT_CUSTOM_COLUMN, &CValueGridListCtrl::OnInsertCustomColumnRow)
END_MESSAGE_MAP()

CValueGridListCtrl::CValueGridListCtrl() {
    m_bMenuMetaTag = TRUE;
    m_bMenuCustomColumn = TRUE;
    m_bInsertAllowed = FALSE;
}

CValueGridListCtrl::~CValueGridListCtrl() = default;

// A record of another class gives null, and the callers test for it. The void pointer must have
// been stored as a CObject pointer, or the first cast would yield a wrong address.
CValueInfo* CValueGridListCtrl::ValueAt(int row) const {
    return dynamic_cast<CValueInfo*>(static_cast<CObject*>(GetRowRecord(row)));
}

// ---- Cells ------------------------------------------------------------------------------

BOOL CValueGridListCtrl::GetRowCells(void* record, CStringArray& cells) {
    auto* value = dynamic_cast<CValueInfo*>(static_cast<CObject*>(record));
    if (value == nullptr)
        return FALSE;
    // The order of these calls fixes the column numbers: name 0, value 1, quote 2. kValueColumn,
    // kQuoteColumn and SetCellText rely on it.
    cells.Add(value->GetColumnName());
    cells.Add(value->GetValue());
    cells.Add(value->GetQuoteValue());
    return TRUE;
}

BOOL CValueGridListCtrl::IsCellReadOnly(int row, int column) {
    if (row < 0 || column != cc::kQuoteColumn)
        return FALSE;
    const CValueInfo* value = ValueAt(row);
    return value != nullptr && value->GetKind() == kColumnBit ? TRUE : FALSE;
}

BOOL CValueGridListCtrl::IsCellEditable(int column, int row) {
    // Row -1 stands for the selected row. With nothing selected it stays -1, for which
    // IsCellReadOnly returns FALSE, so the column range alone decides.
    if (row == -1)
        row = GetNextItem(-1, LVNI_SELECTED);
    if (column < 1 || column >= m_nColumns)
        return FALSE;
    return IsCellReadOnly(row, column) ? FALSE : TRUE;
}

BOOL CValueGridListCtrl::UsesComboForColumn(int column) {
    return column == cc::kValueColumn ? FALSE : TRUE;
}

int CValueGridListCtrl::GetCustomTextColumn() {
    return 0;
}

// The limit goes to the control that UsesComboForColumn picks, so the two methods must agree on
// which column has the plain editor.
void CValueGridListCtrl::PrepareEditorStyle(int column) {
    if (column == cc::kValueColumn)
        m_editor.m_nTextLimit = cc::kValueTextLimit;
    else
        m_combo.m_nTextLimit = cc::kValueTextLimit;
}

void CValueGridListCtrl::FillComboItems(int column) {
    if (column != cc::kQuoteColumn) {
        // The same combo object serves more than one column, so its table is emptied here;
        // otherwise the quote items could still be offered in another column.
        m_combo.SetItemTable(nullptr, 0);
        return;
    }
    m_combo.SetItemTable(cc::kQuoteItems, static_cast<int>(std::size(cc::kQuoteItems)));
    m_combo.m_nTextLimit = cc::kValueTextLimit;
}

BOOL CValueGridListCtrl::SetCellText(int row, int column, const CString& text) {
    // The base class stores the cell first; the record is then brought in line, so that a later
    // GetRowCells or drag gives the new text. The result is the base's in every case.
    const BOOL result = CGridListCtrl::SetCellText(row, column, text);
    CValueInfo* value = ValueAt(row);
    if (value == nullptr)
        return result;
    if (column == 0)
        value->SetColumnName(text);
    else if (column == cc::kValueColumn)
        value->SetValue(text);
    else if (column == cc::kQuoteColumn)
        value->SetQuoteValue(text);
    return result;
}

// ---- Rows in and out --------------------------------------------------------------------

BOOL CValueGridListCtrl::HoldsColumn(const CColumnInfo* column) const {
    if (m_pRowRecords == nullptr || column == nullptr)
        return FALSE;
    for (POSITION pos = m_pRowRecords->GetHeadPosition(); pos != nullptr;) {
        const auto* record = dynamic_cast<const CColumnBaseInfo*>(
            static_cast<CObject*>(m_pRowRecords->GetNext(pos)));
        if (record != nullptr &&
            cc::IsSameValueColumn(column->GetTableName(), column->GetColumnName(),
                                  column->GetOwner(), record->GetTableName(),
                                  record->GetColumnName(), record->GetOwner()))
            return TRUE;
    }
    return FALSE;
}

// Builds the record for a new row, or returns null when the column is refused; the caller takes
// ownership of the object. Duplicates are looked for first, so a repeated column never reaches the
// later checks.
CObject* CValueGridListCtrl::CreateRowRecord(CColumnInfo* column) {
    if (column == nullptr)
        return nullptr;
    if (HoldsColumn(column)) {
        // One message per drop: the drop sets the flag before its first column.
        if (m_dwDropPass != 0) {
            // Cleared at the first duplicate, so the rest are skipped silently: of three repeated
            // columns in a drop, one brings a message.
            m_dwDropPass = 0;
            MessageBox(cc::LoadText(cc::IDS_VALUES_UNIQUE_COLUMNS),
                       cc::LoadText(cc::IDS_APPLICATION_TITLE), MB_OK | MB_ICONINFORMATION);
        }
        return nullptr;
    }
    const DWORD kind = column->GetType();
    // A separator is let through here even without a name, so that it reaches the message below
    // instead of vanishing silently.
    if (kind != cc::kCellKindSeparator && column->GetColumnName().IsEmpty())
        return nullptr;
    if (kind == cc::kCellKindSeparator) {
        MessageBox(cc::LoadText(cc::IDS_VALUES_REFUSED_KIND),
                   cc::LoadText(cc::IDS_APPLICATION_TITLE), MB_OK | MB_ICONSTOP);
        return nullptr;
    }
    auto record = std::make_unique<CValueInfo>();
    record->CopyFrom(column);
    record->SetValue(column->GetValue());
    record->SetQuoteValue(cc::DefaultQuoteValue(column->GetQuote(), kind));
    return record.release();
}

void* CValueGridListCtrl::PrepareDragData(CPoint dropScreenPoint, UINT) {
    TDSInfoClipboard* clipboard = StartColumnDrag(dropScreenPoint);
    if (clipboard == nullptr)
        return nullptr;
    const int first = GetNextItem(-1, LVNI_SELECTED);
    // One table entry, named after the first selected row, receives the columns of every selected
    // row that has a value record.
    CTableInfo table;
    if (const CValueInfo* value = ValueAt(first)) {
        table.SetName(value->GetTableName());
        table.SetOwner(value->GetOwner());
    }
    CTableInfo* entry = clipboard->AddTableEntry(&table);
    for (int row = first; row >= 0; row = GetNextItem(row, LVNI_SELECTED)) {
        const CValueInfo* value = ValueAt(row);
        if (value == nullptr)
            continue;
        // The row's value and quote travel with its column.
        std::unique_ptr<CColumnInfo> column = DraggedColumnOf(*value);
        column->SetValue(value->GetValue());
        column->SetQuote(value->GetQuoteValue());
        clipboard->AddColumnEntry(entry, column.get());
    }
    return clipboard;
}

// ---- Messages and commands --------------------------------------------------------------

LRESULT CValueGridListCtrl::OnValuesDragEnter(WPARAM wParam, LPARAM lParam) {
    // The drop marker is drawn for every drag; only data-source items are accepted.
    CDragListCtrl::OnDragEnter(wParam, lParam);
    return wParam == kDragDataDataSource ? 1 : 0;
}

void CValueGridListCtrl::OnInsertMetaTagRow() {
    // A repeated text is told once, as in a drop.
    m_dwDropPass = 1;
    InsertSpecialRow(ID_INSERT_META_TAG);
}

void CValueGridListCtrl::OnInsertCustomColumnRow() {
    // CreateRowRecord refuses a duplicate without a message while this is 0, so it is set before
    // the row is inserted.
    m_dwDropPass = 1;
    InsertSpecialRow(ID_INSERT_CUSTOM_COLUMN);
}
