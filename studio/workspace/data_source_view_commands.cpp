// The data-source view's commands, context menu, deletion by command, key and broadcast, and
// the drag of tables and columns out of the tree.

#include "platform/afx/afx_message_box.h"
#include "platform/afx/menu.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/window_api.h"
#include "studio/services/data_source_dialogs.h"
#include "studio/services/shell_menus.h"
#include "studio/services/user_message_box.h"
#include "studio/shell/core/command_ids.h"
#include "studio/workspace/core/data_source_catalog.h"
#include "studio/workspace/core/ds_type_managers.h"
#include "studio/workspace/data_source_view.h"
#include "studio/workspace/resource_text.h"

namespace {

// String ids handed to ResourceText together with an English fallback text, so each use site below
// carries its own default wording.
constexpr UINT kPropertiesTextId = 2050;
constexpr UINT kDeleteQuestionId = 63680;

// A command id with its default text. The text has two parts split by a line feed: the longer
// prompt first, then the short name, as in "Reload the selected data source\nReload".
struct CommandText {
    UINT id;
    const char* prompt;
};

const CommandText kCommandTexts[] = {
    {ID_DATASOURCE_NEW, "New data source\nNew Data Source"},
    {ID_DATASOURCE_NEW_JDBC, "New JDBC data source\nNew JDBC Data Source"},
    {ID_DATASOURCE_NEW_ODBC, "New ODBC data source\nNew ODBC Data Source"},
    {ID_DATASOURCE_NEW_ORACLE, "New Oracle data source\nNew Oracle Data Source"},
    {ID_DATASOURCE_MODIFY, "Modify selected data source\nModify"},
    {ID_DATASOURCE_DELETE, "Delete selected data source\nDelete"},
    {ID_DATASOURCE_SET, "Set the data source\nSet Data Source"},
    {ID_DATASOURCE_SELECT_TABLES, "Select the tables to use\nSelect Tables"},
    {ID_DATASOURCE_RELOAD, "Reload the selected data source\nReload"},
    {ID_DATASOURCE_PRIMARY_KEY, "Primary key\nPrimary Key"},
};

// The status-bar prompt of a command: its string-table text up to the line feed.
CString CommandPrompt(UINT id) {
    // An id that is not in the table keeps the empty fallback, so its prompt comes from the
    // resource text alone.
    const char* fallback = "";
    for (const CommandText& command : kCommandTexts) {
        if (command.id == id)
            fallback = command.prompt;
    }
    CString text = ResourceText(id, fallback);
    // Find gives -1 when there is no line feed, and then the whole text is the prompt. "Modify
    // selected data source\nModify" is cut to "Modify selected data source".
    const int feed = text.Find('\n');
    return feed >= 0 ? text.Left(feed) : text;
}

// The "DataSource" popup of the studio's context menus, copied.
BOOL LoadDataSourcePopup(CMenu& menu) {
    // Keeps the loaded menu resource alive while its items are copied into the caller's menu. The
    // popup pointer is used only before the resource is destroyed, and FALSE comes back if
    // loading, creating or copying fails.
    CMenu resource;
    CMenu* popup = LoadContextMenu(kContextMenuDataSource, &resource);
    const BOOL loaded =
        popup != nullptr && menu.CreatePopupMenu() && CWorkspaceView::InsertMenuItems(&menu, popup);
    resource.DestroyMenu();
    return loaded;
}

// GetKeyState reports the key as of the last input message this thread took from its queue, with
// the high bit set while the key is down. The low toggle bit is masked out so that it cannot count
// as pressed.
BOOL IsControlDown() {
    return (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

// Frees the list together with its elements. Null is accepted because SelectTables also calls this
// when no list was handed out.
void DeleteTableList(CObList* tables) {
    if (tables == nullptr)
        return;
    while (!tables->IsEmpty())
        delete tables->RemoveHead();
    delete tables;
}

}  // namespace

// Only dispatches. The handlers test the focused or selected items again themselves, so they do
// not depend on IsCommandEnabled having been asked first.
void CDataSourceView::OnDataSourceCommand(UINT nID) {
    switch (nID) {
        case ID_DATASOURCE_MODIFY:
            ModifyDataSource();
            break;
        case ID_DATASOURCE_DELETE:
            DeleteSelectedDataSources();
            break;
        case ID_DATASOURCE_SELECT_TABLES:
            SelectTables();
            break;
        case ID_DATASOURCE_RELOAD:
            ReloadDataSource();
            break;
        case ID_DATASOURCE_PRIMARY_KEY:
            TogglePrimaryKey();
            break;
        case ID_DATASOURCE_NEW:
        case ID_DATASOURCE_NEW_JDBC:
        case ID_DATASOURCE_NEW_ODBC:
        case ID_DATASOURCE_NEW_ORACLE:
            AddNewDataSource(nID);
            break;
        default:
            break;
    }
}

// Tells whether the data sources under this kind root can be created or edited, which holds when
// the matching dialog callback is set.
BOOL CDataSourceView::HasDefinitionDialog(HTREEITEM root) const {
    const DataSourceDialogs& dialogs = DataSourceDialogServices();
    // This test must come first: a kind root member may itself be null, and a null argument would
    // then match it and report a dialog for a root that does not exist.
    if (root == nullptr)
        return FALSE;
    if (root == m_hJDBCRoot)
        return dialogs.runJDBCConfiguration ? TRUE : FALSE;
    if (root == m_hODBCRoot)
        return dialogs.runODBCDataSource ? TRUE : FALSE;
    if (root == m_hOracleRoot)
        return dialogs.runOracleDataSource ? TRUE : FALSE;
    return FALSE;
}

// Finds the kind root that the general New command applies to. With several roots selected the
// list order decides, so Oracle and JDBC together give Oracle. Null means that no root is
// selected, and New is then disabled and does nothing.
HTREEITEM CDataSourceView::SelectedKindRoot() {
    for (HTREEITEM root : {m_hOracleRoot, m_hODBCRoot, m_hJDBCRoot}) {
        if (root != nullptr && m_tree.IsSelected(root))
            return root;
    }
    return nullptr;
}

// The conditions for single-item commands combine a selection count of 1 with the type of the
// focused item, because the handlers work on the focused item.
BOOL CDataSourceView::IsCommandEnabled(UINT nID) {
    const HTREEITEM focused = m_tree.GetFocusedItem();
    const UINT count = m_tree.GetSelectedCount();
    // A kind whose definition dialog is not there yet cannot be added to or edited.
    switch (nID) {
        case ID_DATASOURCE_NEW:
            return HasDefinitionDialog(SelectedKindRoot());
        case ID_DATASOURCE_NEW_JDBC:
            return HasDefinitionDialog(m_hJDBCRoot);
        case ID_DATASOURCE_NEW_ODBC:
            return HasDefinitionDialog(m_hODBCRoot);
        case ID_DATASOURCE_NEW_ORACLE:
            return HasDefinitionDialog(m_hOracleRoot);
        case ID_DATASOURCE_MODIFY:
            return count == 1 && IsDataSourceItem(focused) &&
                   HasDefinitionDialog(GetKindRootOf(focused));
        case ID_DATASOURCE_RELOAD:
            return count == 1 && IsDataSourceItem(focused);
        // No count is required here, since DeleteSelectedDataSources walks the whole selection and
        // skips whatever is not a data source. The focused item must still be one.
        case ID_DATASOURCE_DELETE:
            return IsDataSourceItem(focused);
        // The tables must already have been loaded for this data source; SelectTables makes the
        // same test before it connects.
        case ID_DATASOURCE_SELECT_TABLES: {
            if (count != 1 || !IsDataSourceItem(focused))
                return FALSE;
            const auto* info = reinterpret_cast<CDSInfo*>(m_tree.GetItemData(focused));
            return info != nullptr && info->m_dwTablesLoaded &&
                   DataSourceDialogServices().runSelectTables;
        }
        case ID_DATASOURCE_PRIMARY_KEY:
            return count == 1 && IsColumnItem(focused);
        default:
            return FALSE;
    }
}

BOOL CDataSourceView::IsCommandChecked(UINT nID) {
    if (nID != ID_DATASOURCE_PRIMARY_KEY)
        return FALSE;
    // Only the primary key command has a check mark, and it mirrors the m_bKey flag that
    // TogglePrimaryKey flips on the focused column.
    const HTREEITEM focused = m_tree.GetFocusedItem();
    if (!IsColumnItem(focused))
        return FALSE;
    const auto* column = reinterpret_cast<CColumnInfo*>(m_tree.GetItemData(focused));
    return column != nullptr && column->m_bKey;
}

void CDataSourceView::FillContextMenu(CMenu* pMenu, int, int) {
    if (pMenu == nullptr)
        return;
    pMenu->AppendMenu(MF_SEPARATOR);
    pMenu->AppendMenu(MF_STRING, ID_VIEW_PROPERTIES,
                      ResourceText(kPropertiesTextId, "P&roperties"));
    CMenu popup;
    if (LoadDataSourcePopup(popup))
        InsertMenuItems(pMenu, &popup);

    // Picks the New command that fits the kind the focused item belongs to. ODBC is the default,
    // also when there is no kind root. The null tests keep a missing root from matching a root
    // member that is null.
    const HTREEITEM root = GetKindRootOf(m_tree.GetFocusedItem());
    UINT newId = ID_DATASOURCE_NEW_ODBC;
    if (root != nullptr && root == m_hOracleRoot)
        newId = ID_DATASOURCE_NEW_ORACLE;
    else if (root != nullptr && root == m_hJDBCRoot)
        newId = ID_DATASOURCE_NEW_JDBC;
    // The item at the top is replaced by the New command chosen above, so this has to run after
    // the popup's items were inserted. The label is only the prompt part, without the short name
    // behind the line feed.
    pMenu->DeleteMenu(0, MF_BYPOSITION);
    pMenu->InsertMenu(0, MF_BYPOSITION | MF_STRING, newId, CommandPrompt(newId));

    BOOL rootSelected = FALSE;
    // The selection arrives as an array that ends with a null handle and belongs to the caller,
    // hence the delete[] after the walk. The pointer itself may be null.
    HTREEITEM* selected = m_tree.GetSelectedItemArray();
    for (HTREEITEM* walk = selected; walk != nullptr && *walk != nullptr; ++walk)
        rootSelected = rootSelected || IsKindRoot(*walk);
    delete[] selected;

    const UINT count = pMenu->GetMenuItemCount();
    for (UINT i = 0; i < count; ++i) {
        const UINT id = pMenu->GetMenuItemID(static_cast<int>(i));
        // GetMenuItemID gives 0 for a separator and -1 for an item that opens a submenu; neither
        // has a command to gray or check.
        if (id == 0 || id == static_cast<UINT>(-1))
            continue;
        // Graying happens only while a kind root is selected, and the primary key command is then
        // always grayed. The id range matters: IsCommandEnabled returns FALSE for ids it does not
        // know, so without the range test Properties would be grayed too. A new data source
        // command needs an id inside the range to be handled here.
        if (rootSelected &&
            (id == ID_DATASOURCE_PRIMARY_KEY ||
             (id >= ID_DATASOURCE_NEW && id <= ID_DATASOURCE_PRIMARY_KEY && !IsCommandEnabled(id))))
            pMenu->EnableMenuItem(id, MF_BYCOMMAND | MF_GRAYED);
        if (id >= ID_DATASOURCE_NEW && id <= ID_DATASOURCE_PRIMARY_KEY && IsCommandChecked(id))
            pMenu->CheckMenuItem(id, MF_BYCOMMAND | MF_CHECKED);
    }
}

// ---------------------------------------------------------------------------------------------
// New, Modify, Delete

void CDataSourceView::AddNewDataSource(UINT nID) {
    HTREEITEM root = nullptr;
    switch (nID) {
        case ID_DATASOURCE_NEW_JDBC:
            root = m_hJDBCRoot;
            break;
        case ID_DATASOURCE_NEW_ODBC:
            root = m_hODBCRoot;
            break;
        case ID_DATASOURCE_NEW_ORACLE:
            root = m_hOracleRoot;
            break;
        case ID_DATASOURCE_NEW:
            root = SelectedKindRoot();
            break;
        default:
            break;
    }
    // The root stays null for an unknown id, for a kind that has no root in the tree, and for the
    // general New command without a selected root.
    if (root == nullptr)
        return;
    TDSrcTypeManagerList managers;
    TDSrcTypeManager* manager = ManagerOfRoot(root, managers);
    // A manager returns 0 on success. Any other result leaves the tree as it was and does not
    // restart the JDBC environment.
    if (manager == nullptr ||
        manager->NewDataSource(this, DataSourceDialogServices(), MessageBoxPrompt()) != 0)
        return;
    InsertDataSources(root);
    if (root == m_hJDBCRoot)
        RestartJDBCEnvironment();
}

// Edits the focused data source through its kind's manager, then reads the stored definition back
// to decide whether the node is updated in place or replaced.
void CDataSourceView::ModifyDataSource() {
    const HTREEITEM node = m_tree.GetFocusedItem();
    if (m_tree.GetSelectedCount() != 1 || !IsDataSourceItem(node))
        return;
    const HTREEITEM root = m_tree.GetParentItem(node);
    TDSrcTypeManagerList managers;
    TDSrcTypeManager* manager = ManagerOfRoot(root, managers);
    if (manager == nullptr)
        return;
    // The name before editing is kept so that a rename shows up as a difference once the manager
    // has written to its own copy.
    const CString shownName = GetDataSourceName(node);
    CString name = shownName;
    if (manager->EditDataSource(this, name, DataSourceDialogServices(), MessageBoxPrompt()) != 0)
        return;

    CDSPref edited;
    // Reading back goes through a separate copy because name is still needed unchanged for the
    // comparison and the removal below.
    CString editedName = name;
    const BOOL editedRead = manager->LoadDataSource(editedName, &edited) == 0;
    auto* info = reinterpret_cast<CDSInfo*>(m_tree.GetItemData(node));
    // A definition that can still be read under the edited name is never removed, also when
    // another one happens to be stored under the node's "name (user)" label.
    // A manager that hands a new name back moved the definition: the node goes with the old
    // name and the refresh below shows the new one.
    if (editedRead && info != nullptr && name == shownName) {
        // Assigns only the CDSPref part of the node's object. The node keeps its CDSInfo, and the
        // fields that CDSInfo adds are not touched by this assignment.
        static_cast<CDSPref&>(*info) = edited;
        if (m_tree.IsExpanded(node))
            m_tree.Expand(node, TVE_COLLAPSE);
        InsertDataSources(root);
        // The tables known so far belong to the definition before the edit. Clearing the flag
        // keeps Select Tables disabled until they have been loaded again.
        info->m_dwTablesLoaded = FALSE;
    } else {
        // The definition is removed only when it could not be read back. After a rename it is
        // readable under the new name, so only the old node goes.
        if (!editedRead) {
            CString removed = name;
            manager->RemoveDataSource(removed, MessageBoxPrompt());
        }
        RemoveDataSourceNode(node);
        InsertDataSources(root);
    }
    if (root == m_hJDBCRoot)
        RestartJDBCEnvironment();
}

// Removes the selected data sources one by one, each with its own question and its own error
// message. Declining or failing on one item leaves its node in place and goes on to the next.
void CDataSourceView::DeleteSelectedDataSources() {
    HTREEITEM* selected = m_tree.GetSelectedItemArray();
    if (selected == nullptr || selected[0] == nullptr) {
        delete[] selected;
        return;
    }
    const BOOL jdbc = GetKindRootOf(selected[0]) == m_hJDBCRoot && m_hJDBCRoot != nullptr;
    // Holding Ctrl skips the question. The key is read once before the loop, so one answer holds
    // for the whole selection even if the key is released while a message box is open.
    const BOOL askNone = IsControlDown();
    BOOL jdbcChanged = FALSE;
    for (HTREEITEM* walk = selected; *walk != nullptr; ++walk) {
        const HTREEITEM node = *walk;
        if (!IsDataSourceItem(node))
            continue;
        const HTREEITEM root = m_tree.GetParentItem(node);
        TDSrcTypeManagerList managers;
        TDSrcTypeManager* manager = ManagerOfRoot(root, managers);
        if (manager == nullptr)
            continue;
        // The question shows the label from the tree, while the manager is given the name from
        // GetDataSourceName; the two texts can differ.
        const CString label = m_tree.GetItemText(node);
        if (!askNone) {
            CString question;
            question.Format(ResourceText(kDeleteQuestionId,
                                         "Are you sure you want to remove the %s data source?\n"),
                            label.GetString());
            // The second button is the default, so pressing Enter at once answers No.
            if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
                continue;
        }
        CString name = GetDataSourceName(node);
        const int16_t result = manager->RemoveDataSource(name, MessageBoxPrompt());
        if (result != 0) {
            // The ODBC manager has already said why; the others have not.
            if (!(manager->GetKind() == kSourceODBC && result == -1)) {
                CString text;
                text.Format(
                    "The data source \"%s\" could not be removed: its definition could "
                    "not be changed.",
                    name.GetString());
                AfxMessageBox(text, MB_ICONSTOP | MB_OK);
            }
            continue;
        }
        // The node goes only after the manager has reported success, so the tree keeps showing a
        // data source whose definition is still stored.
        RemoveDataSourceNode(node);
        if (root == m_hJDBCRoot) {
            // The view's own JDBC list is brought in line before the restart that follows the
            // loop.
            m_jdbcList.RemoveByName(CText(name.GetString()));
            jdbcChanged = TRUE;
        }
    }
    delete[] selected;
    if (jdbc && jdbcChanged)
        RestartJDBCEnvironment();
}

// The command acts only while the keyboard focus is on the view or its tree. Without this test, a
// delete meant for another window would remove the data sources selected here.
void CDataSourceView::OnEditDelete() {
    const HWND focus = ::GetFocus();
    if (focus != nullptr && (focus == m_hWnd || focus == m_tree.GetSafeHwnd()))
        DeleteSelectedDataSources();
}

// Takes the Delete key before the tree control gets it; TRUE marks the message as handled, so it
// is not dispatched. The exact window comparison leaves Delete alone in other windows, including
// child windows of the tree such as a label edit box.
BOOL CDataSourceView::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_DELETE &&
        (pMsg->hwnd == m_hWnd || pMsg->hwnd == m_tree.GetSafeHwnd())) {
        DeleteSelectedDataSources();
        return TRUE;
    }
    return CWorkspaceView::PreTranslateMessage(pMsg);
}

// ---------------------------------------------------------------------------------------------
// Select Tables, Reload, Primary Key

void CDataSourceView::SelectTables() {
    const HTREEITEM node = m_tree.GetFocusedItem();
    if (!IsDataSourceItem(node))
        return;
    auto* info = reinterpret_cast<CDSInfo*>(m_tree.GetItemData(node));
    if (info == nullptr || !info->m_dwTablesLoaded)
        return;
    // The connection works from a copy of the definition rather than from the node's own object.
    const CDSPref copy(*info);
    if (copy.IsUndefined())
        return;
    // A definition without a name is shown by its host in the status bar and in the error text.
    const CString shown = copy.m_strName.IsEmpty() ? copy.m_strHost : copy.m_strName;

    CWaitCursor wait;
    SetStatusText(ResourceText(61309, "Loading tables of ") + "\"" + shown + "\"");
    CDataSourceInfo catalog(copy);
    // Starts as a failure, so the value is already right if Connect throws before returning one.
    int16_t connected = -1;
    BOOL thrown = FALSE;
    try {
        connected = catalog.Connect();
    } catch (...) {
        thrown = TRUE;
    }
    if (thrown || connected != 0) {
        // Both kinds of failure are recorded on the node, but only an exception brings up a
        // message box here; a plain nonzero result ends the command without one.
        info->m_dwConnectFailed = TRUE;
        if (thrown) {
            CString text;
            text.Format(ResourceText(61311,
                                     "Couldn't connect to the data source \"%s\". Check the user "
                                     "name and password or the data source configuration."),
                        shown.GetString());
            AfxMessageBox(text, MB_ICONSTOP | MB_OK);
        }
        SetStatusText(CString());
        return;
    }
    // Until SetTables takes it, the list belongs to this method. It is declared outside the try
    // block so that it can still be freed after an exception.
    CObList* tables = nullptr;
    int16_t result = -1;
    try {
        result = catalog.ChooseTables(&tables, 0, TRUE, DataSourceDialogServices());
        // Columns are read only for a completed choice. Their result replaces the dialog's, so a
        // failure while reading columns also discards the chosen tables.
        if (result == 0 && tables != nullptr) {
            result = catalog.GetColumnsOfTables(tables);
            catalog.QualifyColumnsOnDuplicateNames(tables);
        }
        catalog.Disconnect();
    } catch (...) {
        result = -1;
    }
    if (result == 0 && tables != nullptr) {
        // Table and column nodes carry pointers to their objects as item data, so the old nodes go
        // before the table list is exchanged. The next sibling is fetched first because a deleted
        // handle can no longer be asked for it.
        for (HTREEITEM child = m_tree.GetChildItem(node); child != nullptr;) {
            const HTREEITEM next = m_tree.GetNextSiblingItem(child);
            m_tree.DeleteItemKeepSelection(child);
            child = next;
        }
        // From here the list belongs to the data source object and must not be freed in this
        // method. InsertTables then builds the nodes from that object, so this order is needed.
        info->SetTables(tables);
        InsertTables(info);
        if (!m_tree.IsExpanded(node))
            m_tree.Expand(node, TVE_EXPAND);
        RedrawTree();
    } else {
        // Reached when the choice was not completed, when reading columns failed or when an
        // exception was caught; the list may be null in these cases.
        DeleteTableList(tables);
    }
    SetStatusText(CString());
}

// Collapses the node, loads it again and expands it only if that worked. After a failed load it
// stays collapsed, and a node that loading has already opened is not expanded twice.
void CDataSourceView::ReloadDataSource() {
    const HTREEITEM node = m_tree.GetFocusedItem();
    if (!IsDataSourceItem(node))
        return;
    if (m_tree.IsExpanded(node))
        m_tree.Expand(node, TVE_COLLAPSE);
    if (LoadDataSourceItem(node, TRUE) && !m_tree.IsExpanded(node))
        m_tree.Expand(node, TVE_EXPAND);
}

void CDataSourceView::TogglePrimaryKey() {
    const HTREEITEM node = m_tree.GetFocusedItem();
    if (!IsColumnItem(node))
        return;
    auto* column = reinterpret_cast<CColumnInfo*>(m_tree.GetItemData(node));
    if (column == nullptr)
        return;
    // Changes the flag on the column object held by the tree and then refreshes its node. Nothing
    // is written to the database here.
    column->m_bKey = column->m_bKey ? FALSE : TRUE;
    UpdateColumnItem(column);
}

// ---------------------------------------------------------------------------------------------
// Drag

LRESULT CDataSourceView::OnCanDrag(WPARAM, LPARAM) {
    HTREEITEM* selected = m_tree.GetSelectedItemArray();
    // With no selection the focused item stands in for it. The null in the second slot gives this
    // array the same ending as the selection array, so one loop serves both.
    HTREEITEM focused[2] = {m_tree.GetFocusedItem(), nullptr};
    const HTREEITEM* items = selected != nullptr && selected[0] != nullptr ? selected : focused;
    // With neither a selection nor a focused item the first entry is null and the answer is FALSE.
    BOOL draggable = items[0] != nullptr;
    for (const HTREEITEM* walk = items; *walk != nullptr && draggable; ++walk)
        draggable = IsTableItem(*walk) || IsColumnItem(*walk);
    // The items pointer may refer to this array, so it is freed only after the walk.
    delete[] selected;
    return draggable;
}

LRESULT CDataSourceView::OnDragDataQuery(WPARAM, LPARAM) {
    // Only tables and columns start a drag (OnCanDrag); the windows that take them accept
    // this word, and show where the drop would go meanwhile.
    return static_cast<LRESULT>(kDragDataDataSource);
}

// Fills the clipboard object from GetDSInfoClipboard with the selection and the drop point. It
// holds pointers to the tree's own table and column objects. An empty selection still returns the
// clipboard, with just the point set. Null means that the selection spans more than one data
// source.
TDSInfoClipboard* CDataSourceView::FillClipboardFromSelection(const POINT& point) {
    TDSInfoClipboard& clipboard = GetDSInfoClipboard();
    clipboard.Clear();
    clipboard.m_nDropX = point.x;
    clipboard.m_nDropY = point.y;
    HTREEITEM* selected = m_tree.GetSelectedItemArray();
    if (selected == nullptr || selected[0] == nullptr) {
        delete[] selected;
        return &clipboard;
    }
    // The first item fixes the data source that the other tables and columns must share.
    clipboard.m_pDataSource = GetDataSourceInfo(selected[0]);
    const BOOL single = selected[1] == nullptr;
    TDSInfoClipboard* result = &clipboard;
    for (HTREEITEM* walk = selected; *walk != nullptr; ++walk) {
        const HTREEITEM item = *walk;
        if (single && IsDataSourceItem(item))
            clipboard.m_pDataSource = reinterpret_cast<CDSInfo*>(m_tree.GetItemData(item));
        if (IsKindRoot(item) || IsDataSourceItem(item))
            continue;
        // With two tables of one source followed by a table of another, the first two have been
        // added when the third ends the walk. The null result, not an empty clipboard, is what
        // tells the caller.
        if (GetDataSourceInfo(item) != clipboard.m_pDataSource) {
            result = nullptr;
            break;
        }
        if (IsTableItem(item)) {
            clipboard.AddTable(reinterpret_cast<CTableInfo*>(m_tree.GetItemData(item)));
        } else if (IsColumnItem(item)) {
            // A column's table is found through its parent node, so a column can be dragged
            // without its table being selected.
            auto* table =
                reinterpret_cast<CTableInfo*>(m_tree.GetItemData(m_tree.GetParentItem(item)));
            auto* column = reinterpret_cast<CColumnInfo*>(m_tree.GetItemData(item));
            if (table != nullptr && column != nullptr)
                clipboard.AddColumn(table, column, FALSE);
        }
    }
    delete[] selected;
    return result;
}

LRESULT CDataSourceView::OnTreeDrop(WPARAM, LPARAM lParam) {
    // The tree names the window under the drop and keeps the last pointer position it saw;
    // synthetic input does not move the live cursor.
    CPoint point = m_tree.m_lastDragPoint;
    // The stored point is relative to the tree, while WindowFromPoint and the drop position in the
    // clipboard need screen coordinates.
    m_tree.ClientToScreen(&point);
    CWnd* target = lParam != 0 ? CWnd::FromHandle(reinterpret_cast<HWND>(lParam))
                               : CWnd::WindowFromPoint(point);
    TDSInfoClipboard* clipboard = FillClipboardFromSelection(point);
    if (target == nullptr || target == this)
        return 0;
    CWnd* main = AfxGetMainWnd();
    // Offers the drop to the target and then to its parents, up to and including the main window.
    // The messages are posted and handled after this method has returned, so the pointer must
    // refer to the clipboard object that outlives the call, not to a local. For a selection across
    // data sources the posted pointer is null, and receivers have to expect that.
    for (CWnd* walk = target; walk != nullptr; walk = walk->GetParent()) {
        walk->PostMessage(WM_DRAGDROP_DATA, 0, reinterpret_cast<LPARAM>(clipboard));
        if (walk == main)
            break;
    }
    return 0;
}
