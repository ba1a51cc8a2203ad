/*
 * Runs the grid in which assignments are edited as rows of scope, name and value, each backed by a
 * CAssignItem in the grid's record list. SetCellText writes list cell and record together,
 * AppendRecord adds rows, and a finished edit or a new row ends in ShowItemProperties, which
 * broadcasts a short-lived project item. The scope column uses the base grid's combo while name
 * and value have editor windows of their own, so the editing methods branch on m_nCurrentColumn.
 * The scope table and the installed host are statics shared by every grid. The drop target can be
 * registered only once the grid has a window.
 */
#include "studio/controls/grids/assign_grid.h"

#include <cctype>
#include <memory>

#include "platform/core/global_memory.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/resources.h"
#include "studio/editors/core/assign_tag.h"
#include "studio/services/broadcast.h"
#include "studio/services/dialog_layout.h"
#include "studio/shell/core/sql_names.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/project_item_action.h"
#include "studio/workspace/core/table_column_info.h"

namespace corvane::controls {
namespace {

void RegisterAssignResources() {
    static const res::StringEntry strings[] = {
        {IDS_SCOPE_DEFAULT, "Default"},
        {IDS_SCOPE_REQUEST, "Request"},
        {IDS_SCOPE_USER, "User"},
        {IDS_SCOPE_COOKIE, "Cookie"},
        {IDS_SCOPE_DOMAIN, "Domain"},
        {IDS_SCOPE_SYSTEM, "System"},
        {IDS_SCOPE_APPLICATION, "Application"},
        {IDS_SCOPE_INSTANCE, "Instance"},
        {IDS_SCOPE_METHOD, "Method"},
    };
    res::RegisterStrings(strings);
}
const res::Registrar registrar(&RegisterAssignResources);

// The order of this array, not the id values, is the order in which the combo offers the scopes:
// Application comes before Domain here although its id is higher.
constexpr UINT kOrdinaryScopes[] = {IDS_SCOPE_DEFAULT, IDS_SCOPE_REQUEST,     IDS_SCOPE_USER,
                                    IDS_SCOPE_COOKIE,  IDS_SCOPE_APPLICATION, IDS_SCOPE_DOMAIN,
                                    IDS_SCOPE_SYSTEM};
// The seven ordinary scopes plus Method and Instance, which stand right after Default.
constexpr UINT kClassMethodScopes[] = {IDS_SCOPE_DEFAULT,     IDS_SCOPE_METHOD, IDS_SCOPE_INSTANCE,
                                       IDS_SCOPE_REQUEST,     IDS_SCOPE_USER,   IDS_SCOPE_COOKIE,
                                       IDS_SCOPE_APPLICATION, IDS_SCOPE_DOMAIN, IDS_SCOPE_SYSTEM};

// Built on the first call, so it does not depend on the order of static initialisation. The
// reference is writable because UseClassMethodScopeTable assigns through it; the ids it points to
// are static arrays and stay valid.
ScopeTable& CurrentTable() {
    static ScopeTable table{kOrdinaryScopes, static_cast<int>(std::size(kOrdinaryScopes))};
    return table;
}

CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

class BuiltInAssignGridHost : public AssignGridHost {
public:
    BOOL IsPropertyWindowVisible() override { return FALSE; }
    void ShowPropertyWindow(BOOL) override {}
};

// Hands out the pointer by reference so that installing and looking up share one slot. Null stands
// for the built-in host.
AssignGridHost*& InstalledHost() {
    static AssignGridHost* host = nullptr;
    return host;
}

// The dropped text, at most kAssignDropTextLimit bytes of it; false when none is offered.
bool ReadDroppedText(COleDataObject* data, CString& text) {
    if (data == nullptr || !data->IsDataAvailable(CF_TEXT))
        return false;
    // From here on the block belongs to this function, which unlocks and frees it before
    // returning.
    HGLOBAL block = data->GetGlobalData(CF_TEXT);
    if (block == nullptr)
        return false;
    const auto* bytes = static_cast<const char*>(::GlobalLock(block));
    const size_t size = ::GlobalSize(block);
    // Three bounds end the count: the size of the block, the text limit and a zero byte. The text
    // may come without a terminator, so the size must be tested before the byte is read. A
    // 20000-byte block with no zero gives 16384 bytes.
    size_t length = 0;
    while (bytes != nullptr && length < size && length < kAssignDropTextLimit &&
           bytes[length] != '\0')
        ++length;
    // A block that cannot be locked gives an empty text but still counts as read, so callers must
    // test what they parse from it, as both do with the name.
    text = bytes != nullptr ? CString(bytes, static_cast<int>(length)) : CString();
    ::GlobalUnlock(block);
    ::GlobalFree(block);
    return true;
}

}  // namespace

ScopeTable CurrentScopeTable() {
    return CurrentTable();
}

void UseClassMethodScopeTable(BOOL classMethod) {
    if (classMethod)
        CurrentTable() = {kClassMethodScopes, static_cast<int>(std::size(kClassMethodScopes))};
    else
        CurrentTable() = {kOrdinaryScopes, static_cast<int>(std::size(kOrdinaryScopes))};
}

// Replaces one character by one blank, so the length stays the same: "a", CR, LF, "b" becomes "a",
// two blanks, "b". The result is for the list only; the record keeps the line breaks.
CString ValueCellText(const CString& value) {
    CString shown = value;
    for (int i = 0; i < shown.GetLength(); ++i) {
        // The cast keeps bytes from 0x80 up from reaching isspace as negative numbers, for which
        // its behaviour is undefined.
        if (std::isspace(static_cast<unsigned char>(shown[i])))
            shown.SetAt(i, ' ');
    }
    return shown;
}

// Each answer is a member of the matching scope table, so a defaulted scope can be found again in
// the combo.
CString DefaultScope(BOOL classMethod) {
    return LoadText(classMethod ? IDS_SCOPE_INSTANCE : IDS_SCOPE_DEFAULT);
}

// The comparison minds letter case, unlike IsOfferedScope: "User" is kept, while "user" falls back
// to the default. "Request" falls back too, as it is not in this list.
CString DroppedScope(const CString& tableName, BOOL classMethod) {
    static const char* const kKept[] = {"Default", "Local", "User", "Cookie", "Domain", "System"};
    for (const char* kept : kKept) {
        if (tableName == kept)
            return tableName;
    }
    return DefaultScope(classMethod);
}

// An empty scope passes because AddAssignment fills in the default later. Otherwise the answer
// depends on the table current at the moment: "method" is accepted under the class-method table
// and refused under the ordinary one.
bool IsOfferedScope(const CString& scope) {
    if (scope.IsEmpty())
        return true;
    const ScopeTable table = CurrentScopeTable();
    for (int i = 0; i < table.count; ++i) {
        if (scope.CompareNoCase(LoadText(table.ids[i])) == 0)
            return true;
    }
    return false;
}

void SetAssignGridHost(AssignGridHost* host) {
    InstalledHost() = host;
}

// The slot is read on each call, so a newly installed host takes effect at once. The reference
// should not be kept across a change of host.
AssignGridHost& GetAssignGridHost() {
    static BuiltInAssignGridHost builtIn;
    AssignGridHost* host = InstalledHost();
    return host != nullptr ? *host : builtIn;
}

}  // namespace corvane::controls

namespace cc = corvane::controls;

// ---- The drop target --------------------------------------------------------------------

DROPEFFECT CAssignDropTarget::OnDragOver(CWnd*, COleDataObject* dataObject, DWORD, CPoint) {
    // An open editor refuses the drag, because adding a row would move the selection away from the
    // cell being typed in.
    if (m_pGrid == nullptr || m_pGrid->IsEditing())
        return DROPEFFECT_NONE;
    CString text;
    if (!cc::ReadDroppedText(dataObject, text))
        return DROPEFFECT_NONE;
    CString scope, name, value;
    ParseAssignTag(text, scope, name, value);
    if (name.IsEmpty() || !cc::IsOfferedScope(scope))
        return DROPEFFECT_NONE;
    return DROPEFFECT_COPY;
}

// Reads and parses the text afresh, since OnDragOver keeps nothing. The scope is not tested again:
// that test belongs to OnDragOver, whose DROPEFFECT_NONE keeps OLE from delivering the drop.
BOOL CAssignDropTarget::OnDrop(CWnd*, COleDataObject* dataObject, DROPEFFECT, CPoint) {
    CString text;
    if (m_pGrid == nullptr || !cc::ReadDroppedText(dataObject, text))
        return FALSE;
    CString scope, name, value;
    ParseAssignTag(text, scope, name, value);
    if (name.IsEmpty())
        return FALSE;
    m_pGrid->AddAssignment(name, value, scope);
    return TRUE;
}

// ---- The grid ---------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CAssignGridListCtrl, CGridListCtrl)

BEGIN_MESSAGE_MAP(CAssignGridListCtrl, CGridListCtrl)
ON_MESSAGE(WM_DRAGDROP_ENTER, &CAssignGridListCtrl::OnDragEnterMessage)
ON_MESSAGE(WM_ASSIGN_DROPDATA, &CAssignGridListCtrl::OnAssignDropData)
ON_MESSAGE(WM_ASSIGN_EDITDONE, &CAssignGridListCtrl::OnAssignEditDone)
ON_MESSAGE(WM_GRIDLIST_COMBOPICK, &CAssignGridListCtrl::OnComboPick)
ON_WM_CHAR()
ON_NOTIFY_REFLECT_EX(LVN_ITEMCHANGED, &CAssignGridListCtrl::OnItemChanged)
ON_WM_CONTEXTMENU()
ON_COMMAND(ID_EDIT_CLEAR, &CAssignGridListCtrl::OnDeleteCommand)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CAssignGridListCtrl::CAssignGridListCtrl() = default;

// Covers a target still held when no OnDestroy has released it. Both places null the pointer, so
// it is deleted once.
CAssignGridListCtrl::~CAssignGridListCtrl() {
    if (m_pDropTarget != nullptr) {
        m_pDropTarget->Revoke();
        delete m_pDropTarget;
        m_pDropTarget = nullptr;
    }
}

// Gives null for a negative row, so the result of GetNextItem can be passed in unchecked. The
// pointer goes back to CObject first because AppendRecord stored it as one; casting the void
// pointer straight to CAssignItem would skip the type check.
CAssignGridListCtrl::CAssignItem* CAssignGridListCtrl::RecordAt(int row) const {
    if (row < 0)
        return nullptr;
    void* record = GetRowRecord(row);
    if (record == nullptr)
        return nullptr;
    return dynamic_cast<CAssignItem*>(static_cast<CObject*>(record));
}

BOOL CAssignGridListCtrl::GetRowCells(void* record, CStringArray& cells) {
    if (record == nullptr)
        return FALSE;
    auto* item = dynamic_cast<CAssignItem*>(static_cast<CObject*>(record));
    if (item == nullptr)
        return FALSE;
    // An empty scope is only shown as Default. The record is left empty, so drags and project
    // items still see no scope.
    cells.Add(item->m_strScope.IsEmpty() ? cc::LoadText(cc::IDS_SCOPE_DEFAULT) : item->m_strScope);
    cells.Add(item->m_strName);
    cells.Add(cc::ValueCellText(item->m_strValue));
    return TRUE;
}

// The column's table name carries the scope, mirroring PrepareDragData, which puts the row's scope
// there. Without a column the record keeps the initial values of CAssignItem.
CObject* CAssignGridListCtrl::CreateRowRecord(CColumnInfo* column) {
    auto* record = new CAssignItem;
    if (column == nullptr)
        return record;
    record->m_strScope = cc::DroppedScope(column->GetTableName(), m_bClassMethod);
    record->m_strName = column->GetColumnName();
    record->m_strValue = column->GetValue();
    return record;
}

// Accepts any content at this stage; InsertFromDSClipboard names the one kind of content that may
// become rows.
BOOL CAssignGridListCtrl::CanAcceptDSClipboard(TDSInfoClipboard*) {
    return TRUE;
}

// More than a query: asking about the scope column also switches the grid to its drop-down mode.
BOOL CAssignGridListCtrl::IsCellEditable(int column, int row) {
    if (column == 0)
        SetMode(cc::kGridComboDropDown);
    return column >= 0 && column < m_nColumns && row < GetItemCount();
}

// The current column decides which editor is asked, so it has to be set before this is called. A
// name or value editor counts only while its window is visible, and Windows reports a child of a
// hidden parent as not visible.
BOOL CAssignGridListCtrl::IsEditing() {
    switch (m_nCurrentColumn) {
        case 1:
            return m_nameEdit.GetSafeHwnd() != nullptr && m_nameEdit.IsWindowVisible();
        case 2:
            return m_valueEdit.GetSafeHwnd() != nullptr && m_valueEdit.IsWindowVisible();
        default:
            return CGridListCtrl::IsEditing();
    }
}

// Returns TRUE for a name or value cell only when its editor window was created and shown. The
// other columns are left to the base class.
BOOL CAssignGridListCtrl::BeginEdit(int row, int column) {
    // Cleared first so that the refusals below leave no stale rectangle; it is filled once the
    // editor is up.
    m_editorRect.SetRectEmpty();
    if (row < 0 || column < 0 || GetItemCount() == -1)
        return FALSE;
    if (column != 1 && column != 2) {
        SetMode(cc::kGridComboDropDown);
        return CGridListCtrl::BeginEdit(row, column);
    }
    // The editor is laid over the cell where it shows.
    EnsureVisible(row, FALSE);
    CRect cell;
    if (!GetCellRect(&cell, row, column))
        return FALSE;
    // Set before the window is created, because IsEditing, FinishEdit and PlaceEditor find the
    // open editor through these two fields.
    m_nCurrentRow = row;
    m_nCurrentColumn = column;
    // The editor is filled from the record when there is one. The list cell shows a value's line
    // breaks as blanks, so starting from the cell would lose them on commit.
    const CAssignItem* record = RecordAt(row);
    if (column == 1) {
        // The member object is used again for each edit, so a window left from an earlier one goes
        // before the next is created.
        if (m_nameEdit.GetSafeHwnd() != nullptr)
            m_nameEdit.DestroyWindow();
        if (!m_nameEdit.Create(this, cell))
            return FALSE;
        m_nameEdit.SetWindowText(record != nullptr ? record->m_strName : GetCellText(row, 1));
        // With the whole name selected, the first key typed replaces it.
        m_nameEdit.SetSel(0, -1);
        m_nameEdit.ShowWindow(SW_SHOW);
    } else {
        // One pixel wider on either side, the same widening PlaceValueEditor applies, so that both
        // start from one rectangle.
        cell.InflateRect(1, 0);
        if (m_valueEdit.GetSafeHwnd() != nullptr)
            m_valueEdit.DestroyWindow();
        if (!m_valueEdit.Create(this, cell))
            return FALSE;
        m_valueEdit.SetInitialText(record != nullptr ? record->m_strValue : GetCellText(row, 2));
        m_valueEdit.ShowWindow(SW_SHOW);
    }
    m_editorRect = cell;
    EnsureVisible(row, FALSE);
    return TRUE;
}

// Stores or drops the edit but leaves the name or value window standing, so a caller running
// inside that window's own message handler can put off destroying it. Returns null when no editor
// window exists, and also for the combo, which the base class ends itself.
CWnd* CAssignGridListCtrl::FinishEdit(BOOL commit) {
    const int row = m_nCurrentRow;
    const int column = m_nCurrentColumn;
    CSmartEdit* editor = nullptr;
    if (column == 1)
        editor = &m_nameEdit;
    else if (column == 2)
        editor = &m_valueEdit;
    const HWND window = editor != nullptr ? editor->GetSafeHwnd() : m_combo.GetSafeHwnd();
    if (window == nullptr)
        return nullptr;
    m_editorRect.SetRectEmpty();
    if (InGrid(row, column)) {
        if (editor != nullptr) {
            CString text;
            editor->GetWindowText(text);
            // An emptied editor leaves the cell as it was.
            if (commit && !text.IsEmpty())
                SetCellText(row, column, text);
        } else {
            CGridListCtrl::EndEdit(commit);
        }
        // Comes after the text is stored, so the announced item carries the new text. It runs for
        // a cancelled edit as well.
        ShowItemProperties(RecordAt(row), row);
    } else if (editor == nullptr) {
        CGridListCtrl::EndEdit(FALSE);
    }
    // The list takes the focus while the editor still exists, so the focus is not on a window that
    // is about to be destroyed.
    if (GetSafeHwnd() != nullptr)
        SetFocus();
    return editor;
}

// The usual way to end an edit: FinishEdit does the work, and a null result means no window is
// left for this method to destroy.
void CAssignGridListCtrl::EndEdit(BOOL commit) {
    if (CWnd* editor = FinishEdit(commit))
        editor->DestroyWindow();
}

// Offers the table current for the whole program, not one chosen by this grid's m_bClassMethod, so
// a switch made through another grid shows here too.
void CAssignGridListCtrl::FillComboItems(int column) {
    if (column != 0)
        return;
    const cc::ScopeTable table = cc::CurrentScopeTable();
    m_combo.SetItemTable(table.ids, table.count);
}

// Keeps list and record in step. For a value the two differ on purpose: the cell gets the text
// with blanks, the record the text as typed.
BOOL CAssignGridListCtrl::SetCellText(int row, int column, const CString& text) {
    const BOOL result =
        CGridListCtrl::SetCellText(row, column, column == 2 ? cc::ValueCellText(text) : text);
    if (CAssignItem* record = RecordAt(row)) {
        if (column == 0)
            record->m_strScope = text;
        else if (column == 1)
            record->m_strName = text;
        else if (column == 2)
            record->m_strValue = text;
    }
    return result;
}

void CAssignGridListCtrl::PlaceEditor() {
    if (!IsEditing()) {
        CGridListCtrl::PlaceEditor();
        return;
    }
    CRect cell;
    if (!GetCellRect(&cell, m_nCurrentRow, m_nCurrentColumn))
        return;
    if (m_nCurrentColumn == 1) {
        CRect now;
        m_nameEdit.GetWindowRect(&now);
        ScreenToClient(&now);
        // Moved only when the cell has really shifted, which spares a repaint on every call.
        if (now != cell) {
            m_nameEdit.MoveWindow(&cell, TRUE);
            m_nameEdit.Invalidate();
        }
        m_nameEdit.SetFocus();
        return;
    }
    // The owner places the value editor (PlaceValueEditor).
    if (m_nCurrentColumn == 2)
        return;
    CGridListCtrl::PlaceEditor();
}

// Leaves the editor alone unless the value cell is current and its window exists. The place is
// worked out from the cell and the client area together, since the editor is taller than its cell.
void CAssignGridListCtrl::PlaceValueEditor() {
    if (m_nCurrentColumn != 2 || m_valueEdit.GetSafeHwnd() == nullptr)
        return;
    CRect cell;
    if (!GetCellRect(&cell, m_nCurrentRow, 2))
        return;
    cell.InflateRect(1, 0);
    CRect client;
    GetClientRect(&client);
    const CRect place = cc::ValueEditorRect(cell, client);
    m_valueEdit.MoveWindow(&place, TRUE);
    m_valueEdit.Invalidate();
}

// Writes to the row under edit without ending the edit; m_nCurrentRow must still be the row
// BeginEdit set.
void CAssignGridListCtrl::SetEditedRowCell(int column, const CString& text) {
    SetCellText(m_nCurrentRow, column, text);
}

// ---- Rows -------------------------------------------------------------------------------

int CAssignGridListCtrl::AppendRecord(CAssignItem* record) {
    // Record and row both go to the end, so a record's position in the list stays equal to its row
    // number. The list now holds the pointer, and the caller must not delete it.
    m_pRowRecords->AddTail(static_cast<CObject*>(record));
    CStringArray cells;
    GetRowCells(static_cast<CObject*>(record), cells);
    const int row = GetItemCount();
    InsertRow(cells, row);
    // Row -1 addresses every row, so the selection is emptied before the new row becomes the only
    // selected one.
    SetRowSelected(-1, FALSE);
    SetRowSelected(row, TRUE);
    EnsureVisible(row, FALSE);
    ShowItemProperties(record, row);
    return row;
}

void CAssignGridListCtrl::AddNewAssignment(const CString& name) {
    if (m_pRowRecords == nullptr)
        return;
    // Committed first because BeginEdit below reuses the name editor and would discard what was
    // typed there.
    if (IsEditing())
        EndEdit(TRUE);
    auto* record = new CAssignItem;
    record->m_strScope = cc::DefaultScope(m_bClassMethod);
    if (!name.IsEmpty())
        record->m_strName = name;
    const int row = AppendRecord(record);
    // The new row opens on its name, whether or not one was given.
    BeginEdit(row, 1);
}

void CAssignGridListCtrl::AddAssignment(const CString& name, const CString& value,
                                        const CString& scope) {
    if (m_pRowRecords == nullptr)
        return;
    auto* record = new CAssignItem;
    record->m_strScope = !scope.IsEmpty() ? scope : cc::DefaultScope(m_bClassMethod);
    // A value made up of the placeholder character alone is not stored: the row starts with an
    // empty value and its editor opens at once. A longer value that contains the character is
    // stored as it is.
    const bool placeholder = value.GetLength() == 1 && value[0] == cc::kSelectionPlaceholder;
    if (!value.IsEmpty() && !placeholder)
        record->m_strValue = value;
    if (!name.IsEmpty())
        record->m_strName = name;
    const int row = AppendRecord(record);
    if (placeholder)
        BeginEdit(row, 2);
}

// Sets two things: this grid's flag, which picks default scopes and goes into project items, and
// the table shared by all grids. The last grid to call this decides what every grid offers.
void CAssignGridListCtrl::SetClassMethodScopes(BOOL classMethod) {
    m_bClassMethod = classMethod ? TRUE : FALSE;
    cc::UseClassMethodScopeTable(m_bClassMethod);
}

// May be called repeatedly: a second call does nothing while a target is held. After a failed
// registration the pointer is null again, so a later call can retry.
void CAssignGridListCtrl::RegisterDropTarget() {
    if (m_pDropTarget != nullptr || GetSafeHwnd() == nullptr)
        return;
    m_pDropTarget = new CAssignDropTarget(this);
    if (!m_pDropTarget->Register(this)) {
        delete m_pDropTarget;
        m_pDropTarget = nullptr;
    }
}

// ---- The properties window --------------------------------------------------------------

CProjectItemAction* CAssignGridListCtrl::MakeProjectItem(const CAssignItem& record, int row) const {
    // The caller owns the item. ShowItemProperties frees it after the broadcast, while
    // AppendSelectedItem passes it on in the list.
    auto* item = new CProjectItemAction(nullptr, 0);
    // Only a scope spelled exactly as the Cookie text brings the expiry, path, domain and secure
    // flag along.
    if (record.m_strScope == cc::LoadText(cc::IDS_SCOPE_COOKIE))
        item->SetCookieAssignment(record.m_strName, record.m_strValue, record.m_strScope,
                                  record.m_strCookieExpiry, record.m_strCookiePath,
                                  record.m_strCookieDomain, record.m_bCookieSecure, row);
    else
        item->SetAssignment(record.m_strName, record.m_strValue, record.m_strScope, row);
    item->m_pActionItem = m_pActionItem;
    item->m_bClassMethod = m_bClassMethod;
    return item;
}

void CAssignGridListCtrl::ShowItemProperties(CAssignItem* record, int row) {
    // With no record given, the passed row is ignored and the first selected row is used. With
    // nothing selected the row is -1, RecordAt gives null and nothing is announced.
    if (record == nullptr) {
        row = GetNextItem(-1, LVNI_SELECTED);
        record = RecordAt(row);
        if (record == nullptr)
            return;
    }
    CBroadcastNotify* broadcasts = cc::GetSmartEditHost().GetBroadcastNotify();
    if (broadcasts == nullptr)
        return;
    // Item and list end with this call, so receivers must take what they need during the broadcast
    // and keep no pointer to either.
    std::unique_ptr<CProjectItemAction> item(MakeProjectItem(*record, row));
    CProjectItemList items;
    items.AddTail(item.get());
    broadcasts->Broadcast(kBroadcastActionCurrent, reinterpret_cast<LPARAM>(&items), FALSE);
}

void CAssignGridListCtrl::AppendSelectedItem(CProjectItemList& list) {
    // Adds one item at most: the first selected row that has a record. Selected rows without a
    // record are passed over.
    for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0;
         row = GetNextItem(row, LVNI_SELECTED)) {
        const CAssignItem* record = RecordAt(row);
        if (record == nullptr)
            continue;
        CProjectItemAction* item = MakeProjectItem(*record, row);
        item->m_bClassMethod = m_bClassMethod;
        list.AddTail(item);
        return;
    }
}

// ---- Dragged rows -----------------------------------------------------------------------

void* CAssignGridListCtrl::PrepareDragData(CPoint dropScreenPoint, UINT) {
    // Fills the process-wide clipboard and returns its address. OnAssignDropData later recognises
    // a valid drop by that same address.
    TDSInfoClipboard& clipboard = GetDSInfoClipboard();
    clipboard.m_nDropX = dropScreenPoint.x;
    clipboard.m_nDropY = dropScreenPoint.y;
    clipboard.Clear();
    clipboard.m_content = TDSInfoClipboard::Content::kAssignmentRows;
    // One definition for every assignment grid: rows carry no data source of their own.
    static CDSPref s_dataSource;
    // The clipboard keeps a pointer to this object after the method returns, so it could not be a
    // plain local. The name is refreshed for each drag, as another grid may have set it last.
    s_dataSource.m_strName = m_strDataSourceName;
    clipboard.m_pDataSource = &s_dataSource;
    const int first = GetNextItem(-1, LVNI_SELECTED);
    if (first < 0)
        return nullptr;
    CTableInfo table;
    // The table entry is named after the first selected row only. Each column below carries the
    // scope of its own row, so a mixed selection such as User and Cookie keeps both.
    CString scope = RecordAt(first) != nullptr ? RecordAt(first)->m_strScope : CString();
    corvane::shell::StripEnclosingQuotes(scope);
    table.SetName(scope);
    CTableInfo* entry = clipboard.AddTableEntry(&table);
    for (int row = first; row >= 0; row = GetNextItem(row, LVNI_SELECTED)) {
        const CAssignItem* record = RecordAt(row);
        if (record == nullptr)
            continue;
        CString name = record->m_strName;
        CString rowScope = record->m_strScope;
        // Quotes are stripped from copies, so the records keep theirs.
        corvane::shell::StripEnclosingQuotes(name);
        corvane::shell::StripEnclosingQuotes(rowScope);
        // Every row travels, also two of the same name and scope.
        auto* column = new CColumnInfo;
        column->SetColumnName(name);
        column->SetTableName(rowScope);
        column->SetValue(record->m_strValue);
        entry->AddColumn(column);
    }
    return &clipboard;
}

void CAssignGridListCtrl::PostDropData(CWnd* target, void* data) {
    // Posted rather than sent, so the drop is handled after this call has returned. The data must
    // live until then, which the process-wide clipboard does.
    if (target != nullptr)
        PostMessageToAncestors(target->GetSafeHwnd(), WM_ASSIGN_DROPDATA, 0,
                               reinterpret_cast<LPARAM>(data));
}

LRESULT CAssignGridListCtrl::InsertFromDSClipboard(WPARAM, TDSInfoClipboard* clipboard) {
    // Data-source columns and condition rows are no assignments.
    int at = 0;
    const int inserted =
        InsertDroppedRows(clipboard, TDSInfoClipboard::Content::kAssignmentRows, CString(), &at);
    // Nothing was inserted, so the ancestors are not told of a change and the selection stays. The
    // result is passed back unchanged.
    if (inserted <= 0)
        return inserted;
    SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONMODIFIED, 0, 0);
    SelectRowRange(at, inserted);
    return 0;
}

// ---- Messages ---------------------------------------------------------------------------

LRESULT CAssignGridListCtrl::OnDragEnterMessage(WPARAM wParam, LPARAM lParam) {
    // The base handler is called for its effect alone; the answer to the drag comes from the
    // drag-data word.
    CDragListCtrl::OnDragEnter(wParam, lParam);
    return wParam == cc::kDragDataVariables ? 1 : 0;
}

LRESULT CAssignGridListCtrl::OnAssignDropData(WPARAM wParam, LPARAM lParam) {
    // Only the process-wide clipboard is read.
    TDSInfoClipboard* clipboard = &GetDSInfoClipboard();
    // The pointer from the message is only compared and never followed. One that is not the
    // clipboard's address is passed on as null.
    if (reinterpret_cast<TDSInfoClipboard*>(lParam) != clipboard)
        clipboard = nullptr;
    return InsertFromDSClipboard(wParam, clipboard);
}

LRESULT CAssignGridListCtrl::OnAssignEditDone(WPARAM, LPARAM) {
    return 0;
}

LRESULT CAssignGridListCtrl::OnComboPick(WPARAM, LPARAM) {
    // The null record makes ShowItemProperties look up the selected row itself.
    ShowItemProperties(nullptr, -1);
    return 1;
}

void CAssignGridListCtrl::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
    const int row = GetSelectedCount() == 1 ? GetNextItem(-1, LVNI_SELECTED) : -1;
    // Control characters, 0x7F, keys pressed with Ctrl, and typing without exactly one selected
    // row stay with the base grid. A negative GetKeyState means the key is down.
    if (nChar < 0x20 || nChar == 0x7F || ::GetKeyState(VK_CONTROL) < 0 || row < 0 ||
        IsEditing()) {
        CGridListCtrl::OnChar(nChar, nRepCnt, nFlags);
        return;
    }
    int column = -1;
    // The current cell wins if it lies on the selected row, then the column last clicked on that
    // row, then the name. If row 2 was clicked and the arrow keys moved to row 5, neither matches,
    // so column 1 is edited.
    if (m_nCurrentColumn >= 0 && m_nCurrentRow == row)
        column = m_nCurrentColumn;
    else if (HitTest(m_lastClick) == row)
        column = HitTestColumn(m_lastClick.x, m_lastClick.y);
    if (column < 0 || column >= m_nColumns)
        column = 1;
    if (!IsCellEditable(column, row) || !BeginEdit(row, column) || !IsEditing())
        return;
    // The character replaces the cell's text.
    const HWND editor = ::GetFocus();
    // The focus tells which editor opened, whatever the column. It must lie inside the grid, or
    // the character would go to a foreign window; IsChild also accepts deeper descendants, such as
    // the edit box within a combo.
    if (editor == nullptr || editor == GetSafeHwnd() || !::IsChild(GetSafeHwnd(), editor))
        return;
    ::SendMessage(editor, EM_SETSEL, 0, -1);
    ::SendMessage(editor, WM_CHAR, nChar, MAKELPARAM(nRepCnt, nFlags));
}

// Returns FALSE on every path, so the reflected notification also goes on to the parent.
BOOL CAssignGridListCtrl::OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(pNMHDR);
    // Only a change that leaves the row selected matters; focus changes and deselection are
    // ignored.
    if ((change->uChanged & LVIF_STATE) == 0 || (change->uNewState & LVIS_SELECTED) == 0)
        return FALSE;
    CAssignItem* record = RecordAt(change->iItem);
    if (record != nullptr && GetSelectedCount() == 1) {
        ShowItemProperties(record, change->iItem);
        return FALSE;
    }
    // With several rows selected, or one without a record, there is no single assignment to
    // describe, so a visible property window is hidden.
    cc::AssignGridHost& host = cc::GetAssignGridHost();
    if (host.IsPropertyWindowVisible())
        host.ShowPropertyWindow(FALSE);
    return FALSE;
}

void CAssignGridListCtrl::OnContextMenu(CWnd*, CPoint point) {
    // The Assign editor's own menu, not the grid's.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(GetSafeHwnd()),
                            MAKELPARAM(point.x, point.y));
}

void CAssignGridListCtrl::OnDeleteCommand() {
    if (!IsEditing()) {
        OnDeleteRowsCommand();
        return;
    }
    // With an editor open, Delete deletes text.
    CWnd* editor = &m_editor;
    if (m_nCurrentColumn == 1)
        editor = &m_nameEdit;
    else if (m_nCurrentColumn == 2)
        editor = &m_valueEdit;
    if (editor->GetSafeHwnd() == nullptr)
        return;
    // What the Delete key does: the selection, or else the character after the caret.
    auto* edit = static_cast<CEdit*>(editor);
    // In "abc" with the caret at 1, the selection grows from (1, 1) to (1, 2) and "b" is removed.
    // With the caret at 3, the text length, nothing is left to delete. WM_CLEAR leaves the Windows
    // clipboard alone, unlike a cut.
    int start = 0;
    int end = 0;
    edit->GetSel(start, end);
    if (start == end) {
        if (start >= edit->GetWindowTextLength())
            return;
        edit->SetSel(start, start + 1);
    }
    edit->SendMessage(WM_CLEAR, 0, 0);
}

// The drop registration is tied to the window, which still exists while this message is handled.
// Nulling the pointer lets RegisterDropTarget work again for a new window.
void CAssignGridListCtrl::OnDestroy() {
    CGridListCtrl::OnDestroy();
    if (m_pDropTarget != nullptr) {
        m_pDropTarget->Revoke();
        delete m_pDropTarget;
        m_pDropTarget = nullptr;
    }
}
