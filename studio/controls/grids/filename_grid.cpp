/*
 * Shows each file name record as one grid row and writes every edit back into that record, so the
 * owner's list stays current without a separate save step. The base grid runs the editing and
 * calls the overrides here to learn what is editable, how long a text may be and where it goes.
 * New rows start as an empty record that is opened for typing at once.
 */
#include "studio/controls/grids/filename_grid.h"

#include "studio/editors/core/editor_records.h"

namespace cc = corvane::controls;

IMPLEMENT_DYNAMIC(CFilenameGridListCtrl, CGridListCtrl)

CFilenameGridListCtrl::CFilenameGridListCtrl() = default;

CFilenameGridListCtrl::~CFilenameGridListCtrl() = default;

// Yields null when the row's record is not a CFilenameItem, so callers must test the result.
CFilenameItem* CFilenameGridListCtrl::ItemAt(int row) const {
    return dynamic_cast<CFilenameItem*>(static_cast<CObject*>(GetRowRecord(row)));
}

BOOL CFilenameGridListCtrl::GetRowCells(void* record, CStringArray& cells) {
    auto* item = dynamic_cast<CFilenameItem*>(static_cast<CObject*>(record));
    if (m_pRowRecords == nullptr || item == nullptr)
        return FALSE;
    cells.Add(item->m_strName);
    return TRUE;
}

void* CFilenameGridListCtrl::PrepareDragData(CPoint, UINT) {
    return nullptr;
}

// Row -1 stands for the selected row; with nothing selected it stays -1 and InGrid refuses it.
BOOL CFilenameGridListCtrl::IsCellEditable(int column, int row) {
    // Every cell that exists; a click outside the rows or columns opens nothing.
    if (row == -1)
        row = GetNextItem(-1, LVNI_SELECTED);
    return InGrid(row, column);
}

BOOL CFilenameGridListCtrl::UsesComboForColumn(int) {
    return FALSE;
}

void CFilenameGridListCtrl::PrepareEditorStyle(int column) {
    m_editor.m_nTextLimit = column == 0 ? cc::kFilenameTextLimit : 0;
}

BOOL CFilenameGridListCtrl::SetCellText(int row, int column, const CString& text) {
    const BOOL result = CGridListCtrl::SetCellText(row, column, text);
    if (column != 0)
        return result;
    // The base call changes only the displayed cell, so the record is updated here too.
    if (CFilenameItem* item = ItemAt(row))
        item->m_strName = text;
    return result;
}

void CFilenameGridListCtrl::InsertNewRow() {
    if (m_pRowRecords == nullptr)
        return;
    // BeginEdit does not commit an edit that is still open, so its text is saved before the
    // current cell changes.
    if (IsEditing())
        EndEdit(TRUE);
    auto* item = new CFilenameItem;
    // Stored as a CObject pointer because ItemAt and GetRowCells cast back from that type.
    m_pRowRecords->AddTail(static_cast<CObject*>(item));
    CStringArray cells;
    cells.Add(item->m_strName);
    // Taken before the insert, the count is the index of the new last row: with 3 rows it is 3.
    const int row = GetItemCount();
    InsertRow(cells, row);
    SetRowSelected(-1, FALSE);
    SetRowSelected(row, TRUE);
    BeginEdit(row, 0);
}

LRESULT CFilenameGridListCtrl::InsertFromDSClipboard(WPARAM, TDSInfoClipboard*) {
    // File names are never made from dropped columns or other grids' rows.
    return 0;
}
