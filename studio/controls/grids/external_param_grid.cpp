/*
 * Shows external-program parameters as name and value rows, with the parameter kind deciding what
 * the name column means. For positional kinds that column holds a running number that exists only
 * in the cells, so inserting, deleting and reordering must keep it right through InsertNewRow and
 * RenumberRows. For the other kinds it holds the record's name, adapted by ExternalParamNameCell,
 * and BeginEdit sets the editor up to match. SetCellText carries edits back to the TExternalParam
 * records.
 */
#include "studio/controls/grids/external_param_grid.h"

#include "studio/editors/core/editor_records.h"

namespace corvane::controls {

// This test decides whether column 0 is a number: such a cell cannot be edited, is not stored and
// is refilled by RenumberRows.
bool IsPositionalParamKind(int kind) {
    return kind == kExternalParamWindows || kind == kExternalParamJava;
}

// For the Unix kind "my var" becomes "my_var"; the short-name kind cuts the text to
// kExternalShortNameLength. Positional kinds give an empty cell, since a record does not know its
// row number.
CString ExternalParamNameCell(int kind, const CString& name) {
    if (IsPositionalParamKind(kind))
        return CString();
    if (kind == kExternalParamUnix) {
        CString shown = name;
        shown.Replace(' ', '_');
        return shown;
    }
    if (kind == kExternalParamShortName)
        return name.Left(kExternalShortNameLength);
    return name;
}

ExternalParamEditorStyle ExternalParamEditorStyleFor(int kind, int column) {
    ExternalParamEditorStyle style;
    // Columns other than the name keep the default style, whatever the kind.
    if (column != 0)
        return style;
    style.identifierMode = kind == kExternalParamUnix;
    style.noLeadingDigit = kind == kExternalParamUnix;
    if (kind == kExternalParamShortName)
        style.textLimit = kExternalShortNameLength;
    return style;
}

}  // namespace corvane::controls

namespace cc = corvane::controls;

IMPLEMENT_DYNAMIC(CExternalActionListCtrl, CGridListCtrl)

BEGIN_MESSAGE_MAP(CExternalActionListCtrl, CGridListCtrl)
ON_MESSAGE(WM_GRIDLIST_DELETE, &CExternalActionListCtrl::OnDeleteRowsMessage)
ON_MESSAGE(WM_DRAGDROP_REORDERED, &CExternalActionListCtrl::OnRowsReordered)
ON_COMMAND(ID_EDIT_CLEAR, &CExternalActionListCtrl::OnDeleteCommand)
END_MESSAGE_MAP()

CExternalActionListCtrl::CExternalActionListCtrl() = default;

CExternalActionListCtrl::~CExternalActionListCtrl() = default;

// Goes back through CObject*, the type the void* was made from, and gives null for a missing
// record or one of another class.
TExternalParam* CExternalActionListCtrl::ParamAt(int row) const {
    return dynamic_cast<TExternalParam*>(static_cast<CObject*>(GetRowRecord(row)));
}

BOOL CExternalActionListCtrl::GetRowCells(void* record, CStringArray& cells) {
    auto* param = dynamic_cast<TExternalParam*>(static_cast<CObject*>(record));
    if (param == nullptr)
        return FALSE;
    const CString name = cc::ExternalParamNameCell(m_nParamKind, param->m_strName);
    // A Unix name is stored as it is shown; a short name keeps its whole text until edited.
    if (m_nParamKind == cc::kExternalParamUnix)
        param->m_strName = name;
    cells.Add(name);
    cells.Add(param->m_strValue);
    return TRUE;
}

void* CExternalActionListCtrl::PrepareDragData(CPoint, UINT) {
    return nullptr;
}

// Row -1 means the first selected row; if none is selected it stays -1 and the range test refuses
// it.
BOOL CExternalActionListCtrl::IsCellEditable(int column, int row) {
    if (column == 0 && cc::IsPositionalParamKind(m_nParamKind))
        return FALSE;
    if (column < 0 || column >= m_nColumns)
        return FALSE;
    if (row == -1)
        row = GetNextItem(-1, LVNI_SELECTED);
    return row >= 0 && row < GetItemCount() ? TRUE : FALSE;
}

BOOL CExternalActionListCtrl::UsesComboForColumn(int) {
    return FALSE;
}

BOOL CExternalActionListCtrl::BeginEdit(int row, int column) {
    const cc::ExternalParamEditorStyle style =
        cc::ExternalParamEditorStyleFor(m_nParamKind, column);
    // All three settings are assigned on each call, before the base class opens the editor, so
    // limits from a name cell do not carry over to a value cell.
    m_editor.m_bIdentifierMode = style.identifierMode ? TRUE : FALSE;
    m_editor.m_bNoLeadingDigit = style.noLeadingDigit ? TRUE : FALSE;
    m_editor.m_nTextLimit = style.textLimit;
    return CGridListCtrl::BeginEdit(row, column);
}

BOOL CExternalActionListCtrl::SetCellText(int row, int column, const CString& text) {
    const BOOL result = CGridListCtrl::SetCellText(row, column, text);
    // A positional number lives in the cell only; returning here keeps it out of the record's
    // name.
    if (column == 0 && cc::IsPositionalParamKind(m_nParamKind))
        return result;
    TExternalParam* param = ParamAt(row);
    if (param == nullptr)
        return result;
    if (column == 0)
        param->m_strName = text;
    else if (column == 1)
        param->m_strValue = text;
    return result;
}

// Numbers start at 1, so row 0 shows "1". After the second of three rows is deleted, the row
// showing "3" becomes "2". SetItemText leaves the records alone.
void CExternalActionListCtrl::RenumberRows() {
    if (!cc::IsPositionalParamKind(m_nParamKind))
        return;
    const int rows = GetItemCount();
    for (int row = 0; row < rows; ++row) {
        CString number;
        number.Format("%d", row + 1);
        SetItemText(row, 0, number);
    }
}

void CExternalActionListCtrl::InsertNewRow() {
    if (m_pRowRecords == nullptr)
        return;
    if (IsEditing())
        EndEdit(TRUE);
    // The record is appended before the row is inserted at the end, so both have the same position
    // when editing starts and ParamAt looks the record up.
    m_pRowRecords->AddTail(static_cast<CObject*>(new TExternalParam));
    const int row = GetItemCount();
    const bool positional = cc::IsPositionalParamKind(m_nParamKind);
    CStringArray cells;
    CString number;
    if (positional)
        number.Format("%d", row + 1);
    cells.Add(number);
    cells.Add(CString());
    InsertRow(cells, row);
    SetRowSelected(-1, FALSE);
    SetRowSelected(row, TRUE);
    // Positional kinds start in the value column, because IsCellEditable refuses their number
    // column.
    BeginEdit(row, positional ? 1 : 0);
}

LRESULT CExternalActionListCtrl::InsertFromDSClipboard(WPARAM, TDSInfoClipboard*) {
    // Parameters are never made from dropped columns or other grids' rows.
    return 0;
}

// Both the delete message and the menu command come through here, so the numbers are redone on
// either path, and only when the result is 1.
LRESULT CExternalActionListCtrl::DeleteSelectedRows(WPARAM wParam, LPARAM) {
    const LRESULT result = DeleteSelectedRowsOf(wParam);
    if (result == 1)
        RenumberRows();
    return result;
}

LRESULT CExternalActionListCtrl::OnDeleteRowsMessage(WPARAM wParam, LPARAM lParam) {
    return DeleteSelectedRows(wParam, lParam);
}

// Moved rows take their old numbers with them, so the whole column is written again.
LRESULT CExternalActionListCtrl::OnRowsReordered(WPARAM, LPARAM) {
    RenumberRows();
    return 0;
}

void CExternalActionListCtrl::OnDeleteCommand() {
    // The Edit menu's Delete renumbers as the Delete key does.
    if (IsEditing())
        EndEdit(TRUE);
    DeleteSelectedRows(0, 0);
}
