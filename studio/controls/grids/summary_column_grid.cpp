/*
 * Keeps a Search's summary columns as rows of function and column, and passes changes on to the
 * surrounding windows. A drop goes to the property sheet for approval, its columns become records
 * that start with MAX, and the joins page is refreshed after the insertion. An edit runs in a
 * fixed order: the ancestors may refuse it, the grid cell changes, the record's aggregate follows,
 * the selection page is told, and the modified message goes out last.
 */
#include "studio/controls/grids/summary_column_grid.h"

#include <iterator>

#include "studio/controls/grids/criteria_grid.h"
#include "studio/controls/grids/search_criteria_grid.h"
#include "studio/controls/grids/search_pages.h"
#include "studio/services/dialog_layout.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/query_records.h"
#include "studio/workspace/core/table_column_info.h"

namespace cc = corvane::controls;

namespace {

constexpr int kFunctionColumn = 0;
constexpr int kColumnTextColumn = 1;
// The function list without its last item, "NONE".
constexpr int kFunctionsWithoutNone = 6;

cc::ISearchSheetGrids* SearchSheet(CWnd* sheet) {
    return dynamic_cast<cc::ISearchSheetGrids*>(sheet);
}

}  // namespace

IMPLEMENT_DYNAMIC(CSelSumColumnListCtrl, CGridListCtrl)

BEGIN_MESSAGE_MAP(CSelSumColumnListCtrl, CGridListCtrl)
ON_MESSAGE(WM_DRAGDROP_ENTER, &CSelSumColumnListCtrl::OnSummaryDragEnter)
END_MESSAGE_MAP()

CSelSumColumnListCtrl::CSelSumColumnListCtrl() {
    m_bMenuCustomColumn = TRUE;
    m_bMenuMetaTag = TRUE;
    m_bInsertAllowed = FALSE;
}

CSelSumColumnListCtrl::~CSelSumColumnListCtrl() = default;

CSearchColumnInfo* CSelSumColumnListCtrl::ColumnAt(int row) const {
    return dynamic_cast<CSearchColumnInfo*>(static_cast<CObject*>(GetRowRecord(row)));
}

BOOL CSelSumColumnListCtrl::GetRowCells(void* record, CStringArray& cells) {
    auto* column = dynamic_cast<CSearchColumnInfo*>(static_cast<CObject*>(record));
    if (m_pRowRecords == nullptr || column == nullptr)
        return FALSE;
    cells.Add(cc::GroupFunctionCellText(column->GetAggregate()));
    // A column with a table is shown qualified: table "A" and column "B" give "A.B", while an
    // empty table name gives plain "B" without a leading dot.
    cells.Add(column->GetTableName().IsEmpty()
                  ? column->GetColumnName()
                  : column->GetTableName() + "." + column->GetColumnName());
    return TRUE;
}

CObject* CSelSumColumnListCtrl::CreateRowRecord(CColumnInfo* column) {
    // A summary column is a column or a special text; a separator has no place here.
    if (column == nullptr || column->GetType() == cc::kCellKindSeparator ||
        column->GetColumnName().IsEmpty())
        return nullptr;
    // The new record passes to the caller. Its aggregate is set after the copy, so it starts as
    // MAX whatever the column carried.
    auto* record = new CSearchColumnInfo;
    record->CopyFrom(column);
    CString function;
    function.LoadString(cc::IDS_FUNCTION_MAX);
    record->SetAggregate(function);
    return record;
}

BOOL CSelSumColumnListCtrl::IsCellEditable(int column, int) {
    // With several rows selected no cell can be edited, so an edit concerns a single row.
    if (GetSelectedCount() > 1 || column != kFunctionColumn)
        return FALSE;
    SetMode(cc::kGridComboDropList);
    return TRUE;
}

int CSelSumColumnListCtrl::GetCustomTextColumn() {
    return kColumnTextColumn;
}

void CSelSumColumnListCtrl::FillComboItems(int column) {
    if (column != kFunctionColumn)
        return;
    // Without NONE the combo gets the first 6 of the 7 items, which relies on NONE being the last
    // entry of the shared table.
    m_combo.SetItemTable(
        cc::kGroupFunctionItems,
        m_bHideNone ? kFunctionsWithoutNone : static_cast<int>(std::size(cc::kGroupFunctionItems)));
}

BOOL CSelSumColumnListCtrl::SetCellText(int row, int column, const CString& text) {
    // The query comes before any change, so a refusal (an answer of 0) leaves cell, record and
    // page as they were.
    if (SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONEDIT_QUERY, 0, 0) == 0)
        return FALSE;
    const BOOL result = CGridListCtrl::SetCellText(row, column, text);
    if (CSearchColumnInfo* record = ColumnAt(row)) {
        auto* page = dynamic_cast<cc::ISelectionPageGrids*>(GetParent());
        const CString function = cc::GroupFunctionFromCell(text);
        // Three cases meet here. "NONE" converts to an empty function although the text is not
        // empty, so the aggregate is cleared; "SUM" is stored as it is; an empty text leaves the
        // record alone and the page uninformed. The record is updated before the page is called,
        // because the page is handed that record.
        if (function.IsEmpty() && !text.IsEmpty()) {
            record->SetAggregate(CString());
            if (page != nullptr)
                page->ColumnFunctionRemoved(record);
        } else if (!text.IsEmpty()) {
            record->SetAggregate(text);
            if (page != nullptr)
                page->ColumnFunctionChanged(record);
        }
    }
    SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONMODIFIED, 0, 0);
    return result;
}

BOOL CSelSumColumnListCtrl::CanAcceptDSClipboard(TDSInfoClipboard* clipboard) {
    return AskOwnerToAcceptDrop(clipboard);
}

BOOL CSelSumColumnListCtrl::AskOwnerToAcceptDrop(TDSInfoClipboard* clipboard) {
    if (clipboard == nullptr)
        return FALSE;
    cc::ISearchSheetGrids* sheet = SearchSheet(m_pOwningSheet);
    // The condition covers the whole conjunction, so the sheet is asked just when there is one,
    // and a missing sheet counts as a refusal.
    const BOOL accepted = sheet != nullptr && sheet->AcceptDroppedData(clipboard) ? TRUE : FALSE;
    // The first drop names the data source of an empty grid, taken or not.
    if (clipboard->m_pDataSource != nullptr && GetItemCount() == 0) {
        if (auto* page = dynamic_cast<cc::ISelectionPageGrids*>(GetParent()))
            page->SetDataSourceName(clipboard->m_pDataSource->GetName());
    }
    return accepted;
}

LRESULT CSelSumColumnListCtrl::InsertFromDSClipboard(WPARAM wParam, TDSInfoClipboard* clipboard) {
    const LRESULT result = CGridListCtrl::InsertFromDSClipboard(wParam, clipboard);
    // The refresh follows the insertion whatever its result, as the sheet may have joined a table
    // while approving the drop.
    if (cc::ISearchSheetGrids* sheet = SearchSheet(m_pOwningSheet))
        sheet->RefreshJoinsPage();
    return result;
}

void CSelSumColumnListCtrl::RenameCustomText(const CString& oldText, const CString& newText) {
    cc::RenameCustomRows(*this, kColumnTextColumn, oldText, newText);
}

LRESULT CSelSumColumnListCtrl::OnSummaryDragEnter(WPARAM wParam, LPARAM lParam) {
    // The drop marker is drawn for every drag; only data-source items are accepted.
    CDragListCtrl::OnDragEnter(wParam, lParam);
    // The base handler's answer is dropped on purpose of this line: 1 for a data-source drag, 0
    // for other kinds.
    return wParam == kDragDataDataSource ? 1 : 0;
}
