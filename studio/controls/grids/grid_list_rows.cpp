// The editable grid's rows: the row commands and their context menu, special rows, the
// data-source binding, columns dropped from the data-source tree and columns dragged out.

#include <memory>

#include "platform/afx/menu.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/message_box.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/controls/grids/grid_list_ctrl.h"
#include "studio/controls/grids/grid_list_host.h"
#include "studio/services/dialog_layout.h"
#include "studio/services/shell_menus.h"
#include "studio/shell/core/sql_names.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/query_records.h"
#include "studio/workspace/core/table_column_info.h"

namespace cc = corvane::controls;

namespace {

void RegisterGridResources() {
    static const corvane::res::StringEntry strings[] = {
        {cc::IDS_GRID_DELETE_QUESTION, "Do you want to delete all of the selected rows?"},
        {cc::IDS_GRID_ONE_TABLE_ONLY, "This action may be performed on only one table at a time."},
        {cc::IDS_GRID_TWO_DATA_SOURCES,
         "Cannot make a join from the two different data sources \"%s\" and \"%s\"."},
        {cc::IDS_GRID_MENU_CUSTOM_COLUMN, "Insert Custom Column..."},
        {cc::IDS_GRID_MENU_SEPARATOR, "Insert Criteria Separator"},
        {cc::IDS_GRID_MENU_META_TAG, "Insert Meta Tag..."},
    };
    corvane::res::RegisterStrings(strings);
}
const corvane::res::Registrar registrar(&RegisterGridResources);

CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// Row records arrive as void pointers to CObject, so the static cast back to CObject must come
// before the dynamic cast. A record of another class gives null, which callers treat as a row
// without column data.
CColumnBaseInfo* AsColumnRecord(void* record) {
    if (record == nullptr)
        return nullptr;
    return dynamic_cast<CColumnBaseInfo*>(static_cast<CObject*>(record));
}

}  // namespace

// ---- Rows and the row commands ----------------------------------------------------------

BOOL CGridListCtrl::InsertRecordAt(CObject* record, int row) {
    // Stays null for a negative row or one at or beyond the item count, and the record then goes
    // to the tail. With three rows, row 1 puts the record before the second one and row 3 appends
    // it.
    POSITION before = nullptr;
    if (row >= 0 && row < GetItemCount())
        before = m_pRowRecords->FindIndex(row);
    if (before != nullptr)
        m_pRowRecords->InsertBefore(before, record);
    else
        m_pRowRecords->AddTail(record);
    CStringArray cells;
    if (!GetRowCells(record, cells))
        return FALSE;
    InsertRow(cells, row);
    return TRUE;
}

// InsertSpecialRow passes a local column here, so a CreateRowRecord override must take over the
// values it needs and not keep the pointer.
void CGridListCtrl::InsertRecordRow(CColumnInfo* column, int row) {
    CObject* record = CreateRowRecord(column);
    if (record == nullptr)
        return;
    if (m_pRowRecords == nullptr) {
        // Nobody would own it.
        delete record;
        return;
    }
    InsertRecordAt(record, row);
    m_nCurrentRow = row;
    EnsureVisible(row, TRUE);
    SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONMODIFIED, 0, 0);
}

void CGridListCtrl::InsertSpecialRow(UINT command) {
    // An answer of 0 from the ancestors forbids the change. It is asked before a dialog opens, so
    // the user never enters a text that could not be stored.
    if (SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONEDIT_QUERY, 0, 0) == 0)
        return;
    CColumnInfo column;
    // The new row goes above the first selected one, or at the end when none is selected. With row
    // 2 of four selected, the new row becomes 2 and the old one 3.
    int row = GetNextItem(-1, LVNI_SELECTED);
    if (row < 0)
        row = GetItemCount();
    switch (command) {
        case ID_INSERT_META_TAG: {
            cc::SmartEditHost& host = cc::GetSmartEditHost();
            std::unique_ptr<cc::IMetaTagDialog> dialog = host.CreateMetaTagDialog();
            if (dialog == nullptr)
                return;
            // The dialog gets an item list only when the grid sits inside an action window;
            // elsewhere it opens without one.
            if (CWnd* actionWindow = FindParentActionWindow(this))
                dialog->SetActionItemList(host.GetActionItemList(actionWindow));
            if (dialog->DoModal() != IDOK)
                return;
            column.SetColumnName(dialog->GetMetaTag());
            column.SetType(cc::kCellKindVariable);
            break;
        }
        case ID_INSERT_CUSTOM_COLUMN: {
            std::unique_ptr<cc::ICustomColumnTextDialog> dialog =
                cc::GetGridListHost().CreateCustomColumnDialog();
            if (dialog == nullptr)
                return;
            dialog->SetText(CString());
            if (dialog->DoModal() != IDOK)
                return;
            column.SetColumnName(dialog->GetText());
            column.SetType(cc::kCellKindCustom);
            break;
        }
        // Row 0 comes from a selected first row and also from an empty grid with no selection, so
        // both cases end here.
        case ID_INSERT_SEPARATOR:
            // A separator never becomes the first row.
            if (row == 0)
                return;
            column.SetType(cc::kCellKindSeparator);
            break;
        default:
            return;
    }
    InsertRecordRow(&column, row);
}

// Returns 0 when the ancestors refuse, another window has the focus or the user declines; returns
// 1 after the deletion and also when deleting is disallowed or no row is selected.
LRESULT CGridListCtrl::DeleteSelectedRowsOf(WPARAM questionId) {
    if (SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONEDIT_QUERY, 0, 0) == 0 ||
        CWnd::GetFocus() != this)
        return 0;
    const CString question =
        LoadText(questionId != 0 ? static_cast<UINT>(questionId) : cc::IDS_GRID_DELETE_QUESTION);
    if (!m_bDeleteAllowed || GetSelectedCount() == 0)
        return 1;
    // GetKeyState is negative while the key is down, so holding Ctrl deletes without asking.
    if (::GetKeyState(VK_CONTROL) >= 0 && MessageBox(question, LoadText(cc::IDS_APPLICATION_TITLE),
                                                     MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
        SetFocus();
        return 0;
    }
    // The search restarts from the top each time because the rows below a deleted one move up.
    // With rows 1 and 2 selected, deleting 1 turns the old 2 into 1; searching on after row 1
    // would miss it.
    for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0; row = GetNextItem(-1, LVNI_SELECTED)) {
        // A row that cannot be deleted stays selected and would be found again without end, so the
        // loop stops and its record is kept.
        if (!DeleteItem(row))
            break;
        if (m_pRowRecords == nullptr)
            continue;
        // Row n of the control and record n of the list belong together, so the index just deleted
        // from the control also finds the record.
        POSITION at = m_pRowRecords->FindIndex(row);
        if (at == nullptr)
            continue;
        // The list holds plain pointers and RemoveAt frees just the list node, so the record must
        // be deleted separately, while the node can still be read.
        delete static_cast<CObject*>(m_pRowRecords->GetAt(at));
        m_pRowRecords->RemoveAt(at);
    }
    // The current cell may be gone with its row.
    m_nCurrentRow = -1;
    m_nCurrentColumn = -1;
    SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONMODIFIED, 0, 0);
    if (CWnd* parent = GetParent())
        SendMessageToAncestors(parent->GetSafeHwnd(), WM_GRIDLIST_DELETE, 0, 0);
    return 1;
}

// The message's wParam is the string id of the question, so a sender can have its own text asked;
// 0 gives the default one.
LRESULT CGridListCtrl::OnGridListDelete(WPARAM wParam, LPARAM) {
    return DeleteSelectedRowsOf(wParam);
}

void CGridListCtrl::OnInsertRowCommand() {
    // CanInsertRow is asked only after the ancestors have agreed to a change.
    if (SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONEDIT_QUERY, 0, 0) == 0 || !CanInsertRow())
        return;
    InsertNewRow();
    SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONMODIFIED, 0, 0);
}

void CGridListCtrl::OnDeleteRowsCommand() {
    // The edit must end first: DeleteSelectedRowsOf refuses unless the grid itself has the focus,
    // and an open in-place editor would be holding it.
    CommitRunningEdit();
    DeleteSelectedRowsOf(0);
}

void CGridListCtrl::OnInsertMetaTag() {
    InsertSpecialRow(ID_INSERT_META_TAG);
}

void CGridListCtrl::OnInsertCustomColumn() {
    InsertSpecialRow(ID_INSERT_CUSTOM_COLUMN);
}

void CGridListCtrl::OnInsertSeparator() {
    InsertSpecialRow(ID_INSERT_SEPARATOR);
}

// ---- Special rows -----------------------------------------------------------------------

DWORD CGridListCtrl::GetCellKind(void* record) {
    // A null record or one of another class counts as a plain column, so callers need no separate
    // test for it.
    const CColumnBaseInfo* info = AsColumnRecord(record);
    if (info == nullptr)
        return cc::kCellKindColumn;
    return cc::ClassifyCellKind(info->GetColumnName(), info->GetKind(), info->GetTableName());
}

void CGridListCtrl::EditCustomText() {
    const int column = GetCustomTextColumn();
    if (SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONEDIT_QUERY, 0, 0) == 0 || column == -1 ||
        GetSelectedCount() != 1)
        return;
    const int row = GetNextItem(-1, LVNI_SELECTED);
    void* record = GetRowRecord(row);
    CColumnBaseInfo* info = AsColumnRecord(record);
    if (info == nullptr)
        return;
    DWORD kind = info->GetKind();
    // A plain kind without a table may still be a special row, so its text decides: "<@...>" gives
    // the variable kind and other text the custom kind, both editable here. An empty text gives a
    // separator, which the next test turns away.
    if (kind == cc::kCellKindColumn && info->GetTableName().IsEmpty())
        kind = GetCellKind(record);
    if (kind != cc::kCellKindCustom && kind != cc::kCellKindVariable)
        return;
    std::unique_ptr<cc::ICustomColumnTextDialog> dialog =
        cc::GetGridListHost().CreateCustomColumnDialog();
    if (dialog == nullptr)
        return;
    // Kept because the cell is overwritten below, while the host needs the old text to find what
    // to rename.
    const CString oldText = GetCellText(row, column);
    dialog->SetText(oldText);
    if (dialog->DoModal() != IDOK)
        return;
    const CString newText = dialog->GetText();
    SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONMODIFIED, 0, 0);
    // An empty name on a plain record without a table would classify the row as a separator, so an
    // empty entry leaves cell and record as they were.
    if (newText.IsEmpty())
        return;
    // Cell and record change together: the grid shows the cell, while GetCellKind and dragging
    // read the record.
    SetItemText(row, column, newText);
    info->SetColumnName(newText);
    if (CWnd* parent = GetParent())
        cc::GetGridListHost().RenameCustomColumn(parent, oldText, newText);
}

// ---- The context menu -------------------------------------------------------------------

void CGridListCtrl::OnContextMenu(CWnd*, CPoint point) {
    // The edit is committed before the current cell moves to the clicked one, so its text still
    // lands in the cell it was typed for.
    CommitRunningEdit();
    m_bContextCellValid = FALSE;
    CRect client;
    GetClientRect(&client);
    CPoint topLeft = client.TopLeft();
    ClientToScreen(&topLeft);
    CRect lastLabel(0, 0, 0, 0);
    if (point.x == -1 && point.y == -1) {
        int last = -1;
        // Walks the whole selection to end on its last row. If that label spans (100, 240) to
        // (180, 260) on screen, a keyboard menu opens at its centre, (140, 250).
        for (int r = GetNextItem(-1, LVNI_SELECTED); r >= 0; r = GetNextItem(r, LVNI_SELECTED))
            last = r;
        if (last >= 0 && GetItemRect(last, &lastLabel, LVIR_LABEL))
            ClientToScreen(&lastLabel);
    }
    const CPoint screen = cc::ContextMenuPoint(point, topLeft, lastLabel);
    // The hit test uses the point where the menu opens rather than the message's point, so a
    // keyboard menu also gets the row under it as current row.
    CPoint at = screen;
    ScreenToClient(&at);
    const int row = HitTest(at);
    if (row >= 0) {
        m_lastClick = at;
        m_nCurrentRow = row;
        // No column is current until the cell under the point proves editable, so a stale column
        // cannot be combined with the new row.
        m_nCurrentColumn = -1;
        RedrawItems(row, row);
        // Paints the row now, before the menu starts its own message loop.
        UpdateWindow();
        const int column = HitTestColumn(at.x, at.y);
        if (IsCellEditable(column, row)) {
            m_nCurrentColumn = column;
            m_bContextCellValid = TRUE;
        }
    }

    CMenu menu;
    CMenu* popup = LoadContextMenu(kContextMenuGridList, &menu);
    if (popup == nullptr)
        return;
    popup->EnableMenuItem(ID_GRID_EDIT_CELL,
                          MF_BYCOMMAND | (m_bContextCellValid ? MF_ENABLED : MF_GRAYED));
    popup->EnableMenuItem(ID_EDIT_INSERT, MF_BYCOMMAND | (CanInsertRow() ? MF_ENABLED : MF_GRAYED));
    popup->EnableMenuItem(ID_EDIT_CLEAR,
                          MF_BYCOMMAND | (GetSelectedCount() > 0 ? MF_ENABLED : MF_GRAYED));
    // The dividing line is added only when at least one special command follows, so the menu never
    // ends in a bare line.
    if (m_bMenuMetaTag || m_bMenuCustomColumn || m_bMenuSeparator) {
        popup->AppendMenu(MF_SEPARATOR);
        if (m_bMenuMetaTag)
            popup->AppendMenu(MF_STRING, ID_INSERT_META_TAG, LoadText(cc::IDS_GRID_MENU_META_TAG));
        if (m_bMenuCustomColumn)
            popup->AppendMenu(MF_STRING, ID_INSERT_CUSTOM_COLUMN,
                              LoadText(cc::IDS_GRID_MENU_CUSTOM_COLUMN));
        if (m_bMenuSeparator)
            popup->AppendMenu(MF_STRING, ID_INSERT_SEPARATOR,
                              LoadText(cc::IDS_GRID_MENU_SEPARATOR));
    }
    // The grid is the menu's owner, so the chosen command is sent to its own handlers.
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
}

// ---- Data sources and drops -------------------------------------------------------------

void cc::ShowTwoDataSources(CWnd& control, const CString& held, const CString& offered) {
    CString text;
    // The two names fill the "%s" places of the string resource in this order, so a translated
    // text must keep both.
    text.Format(cc::IDS_GRID_TWO_DATA_SOURCES, static_cast<LPCSTR>(held),
                static_cast<LPCSTR>(offered));
    control.MessageBox(text, LoadText(cc::IDS_APPLICATION_TITLE), MB_OK | MB_ICONSTOP);
}

// The first definition binds an unbound grid; later ones must carry the same name, ignoring case.
// A grid bound to "Sales" accepts "SALES", without replacing its stored definition, and refuses
// "Stock" with a message, leaving the current data source alone. Null skips the binding and makes
// an empty definition current.
BOOL CGridListCtrl::SetDataSource(const CDSPref* definition) {
    if (definition != nullptr) {
        if (m_strDataSourceName.IsEmpty()) {
            m_strDataSourceName = definition->GetName();
            m_dataSource = *definition;
        } else if (m_strDataSourceName.CompareNoCase(definition->GetName()) != 0) {
            cc::ShowTwoDataSources(*this, m_strDataSourceName, definition->GetName());
            return FALSE;
        }
    }
    cc::MakeDataSourceCurrent(definition);
    return TRUE;
}

void CGridListCtrl::SetCurrentTable(const CString& table) {
    m_strCurrentTable = table;
    // Posted rather than sent, so the parent reacts after the running drop or command has been
    // handled, not in the middle of it.
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_GRIDLIST_TABLESET, 0, 0);
}

// Accepting is more than a test: the first accepted table becomes the grid's table, and later
// drops must match it by bare or qualified name, ignoring case.
BOOL CGridListCtrl::CanAcceptDSClipboard(TDSInfoClipboard* clipboard) {
    const auto refuse = [this] {
        MessageBox(LoadText(cc::IDS_GRID_ONE_TABLE_ONLY), LoadText(cc::IDS_APPLICATION_TITLE),
                   MB_OK | MB_ICONSTOP);
        return FALSE;
    };
    if (clipboard == nullptr || clipboard->GetCount() != 1)
        return refuse();
    const CTableInfo* table = clipboard->GetAt(0);
    const CString name = table->GetName();
    const CString qualified = table->GetQualifiedName();
    if (!m_strCurrentTable.IsEmpty() && m_strCurrentTable.CompareNoCase(name) != 0 &&
        m_strCurrentTable.CompareNoCase(qualified) != 0)
        return refuse();
    if (m_strCurrentTable.IsEmpty())
        SetCurrentTable(name);
    return TRUE;
}

LRESULT CGridListCtrl::OnDragDropData(WPARAM wParam, LPARAM lParam) {
    // Only the process-wide clipboard is read: other drag data are no tables and columns.
    TDSInfoClipboard* clipboard = &GetDSInfoClipboard();
    // The pointer is only compared and never read through, so foreign drag data cannot be mistaken
    // for tables. Null then makes the insertion return 0.
    if (reinterpret_cast<TDSInfoClipboard*>(lParam) != clipboard)
        clipboard = nullptr;
    return InsertFromDSClipboard(wParam, clipboard);
}

LRESULT CGridListCtrl::InsertFromDSClipboard(WPARAM, TDSInfoClipboard* clipboard) {
    if (SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONEDIT_QUERY, 0, 0) == 0)
        return 0;
    CommitRunningEdit();
    if (m_pRowRecords == nullptr)
        return -1;
    // Rows of other grids travel on the same clipboard; they are no columns to insert here.
    if (clipboard == nullptr || clipboard->m_content != TDSInfoClipboard::Content::kCatalogColumns)
        return 0;
    // A defined data source that brings no tables ends quietly here; otherwise
    // CanAcceptDSClipboard would show its one-table message.
    if (clipboard->m_pDataSource != nullptr && !clipboard->m_pDataSource->IsUndefined() &&
        clipboard->GetCount() == 0)
        return 0;
    // The data source is checked first, so a drop from a foreign one shows that message alone and
    // never sets the current table.
    if (!SetDataSource(clipboard->m_pDataSource) || !CanAcceptDSClipboard(clipboard))
        return 0;
    const int at = DropRowOf(*clipboard);
    m_dwDropPass = 1;
    LRESULT result = 0;
    int inserted = 0;
    for (int t = 0; t < clipboard->GetCount(); ++t) {
        CTableInfo* table = clipboard->GetAt(t);
        POSITION pos = table->m_lstColumns.GetHeadPosition();
        while (pos != nullptr) {
            auto* column = static_cast<CColumnInfo*>(table->m_lstColumns.GetNext(pos));
            CObject* record = CreateRowRecord(column);
            // A subclass may decline a column by returning null; the column then takes up no row
            // position.
            if (record == nullptr)
                continue;
            if (!InsertRecordAt(record, at + inserted))
                result = -1;
            ++inserted;
        }
    }
    if (inserted > 0) {
        // A drop that added nothing neither marks the action as modified nor disturbs the
        // selection.
        SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONMODIFIED, 0, 0);
        SelectRowRange(at, inserted);
    }
    return result;
}

int CGridListCtrl::DropRowOf(const TDSInfoClipboard& clipboard) {
    SetFocus();
    // The clipboard holds the drop point in screen coordinates, while HitTest needs client ones. A
    // point below the last row hits nothing and so means appending.
    CPoint drop(clipboard.m_nDropX, clipboard.m_nDropY);
    ScreenToClient(&drop);
    const int row = HitTest(drop);
    return row >= 0 ? row : GetItemCount();
}

// The range is half-open: first 2 and count 3 select rows 2, 3 and 4 and deselect the others. A
// count of 0 clears the selection.
void CGridListCtrl::SelectRowRange(int first, int count) {
    const int rows = GetItemCount();
    for (int r = 0; r < rows; ++r)
        SetRowSelected(r, r >= first && r < first + count);
}

int CGridListCtrl::InsertDroppedRows(TDSInfoClipboard* clipboard, TDSInfoClipboard::Content content,
                                     const CString& onlyTable, int* at) {
    // The early returns leave *at unset, so a caller may use it only after a positive result.
    // Marking the action as modified and selecting the new rows are left to the caller.
    if (SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONEDIT_QUERY, 0, 0) == 0)
        return 0;
    if (IsEditing())
        EndEdit(TRUE);
    if (m_pRowRecords == nullptr)
        return -1;
    if (clipboard == nullptr || clipboard->m_content != content)
        return 0;
    *at = DropRowOf(*clipboard);
    int inserted = 0;
    for (int t = 0; t < clipboard->GetCount(); ++t) {
        CTableInfo* table = clipboard->GetAt(t);
        // This comparison respects case, unlike the one in CanAcceptDSClipboard.
        if (!onlyTable.IsEmpty() && table->GetName() != onlyTable)
            continue;
        POSITION pos = table->m_lstColumns.GetHeadPosition();
        while (pos != nullptr) {
            auto* column = static_cast<CColumnInfo*>(table->m_lstColumns.GetNext(pos));
            if (InsertRecordAt(CreateRowRecord(column), *at + inserted))
                ++inserted;
        }
    }
    // The new rows follow each other from *at, so *at and this count fit SelectRowRange directly.
    return inserted;
}

TDSInfoClipboard* CGridListCtrl::StartColumnDrag(CPoint dropScreenPoint) {
    if (m_pRowRecords == nullptr)
        return nullptr;
    TDSInfoClipboard& clipboard = GetDSInfoClipboard();
    clipboard.m_nDropX = dropScreenPoint.x;
    clipboard.m_nDropY = dropScreenPoint.y;
    clipboard.Clear();
    clipboard.m_content = TDSInfoClipboard::Content::kCatalogColumns;
    // A grid bound only through SetDataSourceName has no definition yet; it gets the name here, so
    // that the target's SetDataSource has something to compare.
    if (!m_strDataSourceName.IsEmpty() && m_dataSource.IsUndefined())
        m_dataSource.m_strName = m_strDataSourceName;
    // The clipboard borrows the grid's own member, so the grid must outlive every use of this
    // pointer.
    clipboard.m_pDataSource = &m_dataSource;
    // Nothing selected: no drop at all, rather than an empty one the target would refuse.
    if (GetNextItem(-1, LVNI_SELECTED) < 0)
        return nullptr;
    return &clipboard;
}

std::unique_ptr<CColumnInfo> CGridListCtrl::DraggedColumnOf(const CColumnBaseInfo& record) {
    // Quotes are stripped from these copies for the lookup only; the fallback below takes the
    // record's fields as they stand.
    CString qualified = record.GetQualifiedTable();
    CString name = record.GetColumnName();
    corvane::shell::StripEnclosingQuotes(qualified);
    corvane::shell::StripEnclosingQuotes(name);
    std::unique_ptr<CColumnInfo> column = cc::FindCurrentDataSourceColumn(qualified, name);
    // Reached for special rows and for columns the current catalogue lacks. The record's kind goes
    // in as the type, as in InsertSpecialRow, so a special row keeps its kind in the target.
    if (column == nullptr) {
        column = std::make_unique<CColumnInfo>();
        column->SetColumnName(record.GetColumnName());
        column->SetType(record.GetKind());
        column->SetTableName(record.GetTableName());
        column->SetOwner(record.GetOwner());
    }
    return column;
}

void* CGridListCtrl::PrepareDragData(CPoint dropScreenPoint, UINT) {
    TDSInfoClipboard* clipboard = StartColumnDrag(dropScreenPoint);
    if (clipboard == nullptr)
        return nullptr;
    const int first = GetNextItem(-1, LVNI_SELECTED);
    CTableInfo table;
    // The first selected row names the single table entry, and the columns of all selected rows go
    // under it, which suits a target that accepts exactly one table. Without a column record the
    // entry stays unnamed.
    if (const CColumnBaseInfo* record = AsColumnRecord(GetRowRecord(first))) {
        table.SetName(record->GetTableName());
        table.SetOwner(record->GetOwner());
    }
    // Columns must be added to the entry the clipboard returns, not to the local table, which ends
    // with this call.
    CTableInfo* entry = clipboard->AddTableEntry(&table);
    for (int row = first; row >= 0; row = GetNextItem(row, LVNI_SELECTED)) {
        const CColumnBaseInfo* record = AsColumnRecord(GetRowRecord(row));
        if (record == nullptr)
            continue;
        std::unique_ptr<CColumnInfo> column = DraggedColumnOf(*record);
        // The aggregate belongs to the grid row and DraggedColumnOf does not carry it over, so
        // without this line it would be lost in the drag.
        column->SetAggregate(record->GetAggregate());
        // The column is still owned here and is freed at the end of each turn, so the clipboard
        // cannot rely on this pointer afterwards.
        clipboard->AddColumnEntry(entry, column.get());
    }
    return clipboard;
}
