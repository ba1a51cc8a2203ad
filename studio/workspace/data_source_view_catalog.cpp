// The data-source view's catalogue: connecting a data source (with the login when its
// definition asks for one), fetching and inserting its tables and columns, its loaded label,
// the tool tips and the per-user primary-key flags in the registry.

#include <cstring>

#include "data/catalog_records.h"
#include "platform/afx/afx_message_box.h"
#include "platform/registry/registry.h"
#include "studio/services/data_source_dialogs.h"
#include "studio/services/workspace_accessors.h"
#include "studio/workspace/core/column_type_names.h"
#include "studio/workspace/core/data_source_catalog.h"
#include "studio/workspace/core/ds_type_managers.h"
#include "studio/workspace/data_source_view.h"
#include "studio/workspace/resource_text.h"

namespace {

constexpr UINT kConnectingTextId = 63955;
constexpr UINT kLoadingTablesTextId = 61309;
constexpr UINT kConnectFailedTextId = 61311;
constexpr UINT kDataSourcesKeyId = 63824;
constexpr UINT kPrimaryKeysKeyId = 63823;

const char kConnectFailedText[] =
    "Couldn't connect to the data source \"%s\". Check the user name and password or the data "
    "source configuration.";

// Every message here names the data source as the caller shows it, which is its host when it has
// no name (see ConnectAndFetchTables).
void ShowConnectFailed(const CString& name) {
    CString text;
    // Whatever text ResourceText yields is used as a format string, so the resource and the
    // built-in text alike must hold exactly one %s, for the name.
    text.Format(ResourceText(kConnectFailedTextId, kConnectFailedText), name.GetString());
    AfxMessageBox(text, MB_ICONSTOP | MB_OK);
}

// Takes the place of ShowConnectFailed when the definition asks for a login but no login dialog is
// registered: telling the user to check a password they were never asked for would not help.
void ShowLoginCannotBeAsked(const CString& name) {
    CString text;
    text.Format(
        "The data source \"%s\" could not be opened without a login, and Corvane Studio "
        "cannot ask for a login yet. Give the user name and password in the data "
        "source's own settings (UID and PWD for an ODBC data source).",
        name.GetString());
    AfxMessageBox(text, MB_ICONSTOP | MB_OK);
}

}  // namespace

// ConnectWithLogin counts TRUE as connected and calls Connect no more, so it relies on the dialog
// leaving the catalogue it was handed open when it returns IDOK.
BOOL CDataSourceView::RunLogin(CDSInfo* info, CDataSourceInfo* catalog, const CString& shownName) {
    const auto& run = DataSourceDialogServices().runDataSourceLogin;
    CString user;
    CString password;
    BOOL remember = FALSE;
    // An unset dialog service counts as a cancel. Nothing in the record has been touched yet, so a
    // cancelled login leaves the old user name and password in place.
    if (!run || run(shownName, catalog, &user, &password, &remember) != IDOK)
        return FALSE;
    // The login goes into the view's record in either case and serves later connections of this
    // session; "remember" decides only whether it is stored too and whether the data source goes
    // on asking.
    info->m_bAskEachTime = remember ? FALSE : TRUE;
    info->m_strUID = user;
    info->m_strPWD = password;
    if (remember) {
        TDSrcTypeManagerList managers;
        if (TDSrcTypeManager* manager = managers.FindByKind(info->m_dwKind)) {
            CString name = info->m_strName;
            // The stored definition is read afresh so that only the three login fields change in
            // it; saving the view's record outright would write its other fields over the stored
            // ones.
            CDSPref stored;
            // A data source never stored keeps what the view knows of it.
            if (manager->LoadDataSource(name, &stored) != 0)
                stored = *info;
            stored.m_bAskEachTime = FALSE;
            stored.m_strUID = user;
            stored.m_strPWD = password;
            manager->SaveDataSource(name, &stored);
        }
    }
    return TRUE;
}

// Shows no message box, leaving the report to the caller, who knows whether a login can still be
// asked. An exception becomes the result -1, so the status text is cleared on that path too.
int16_t CDataSourceView::ConnectQuietly(CDataSourceInfo* catalog) {
    CWaitCursor wait;
    SetStatusText(ResourceText(kConnectingTextId, "Connecting..."));
    int16_t result = -1;
    try {
        result = catalog->Connect();
    } catch (...) {
        result = -1;
    }
    SetStatusText(CString());
    return result;
}

// Three ways out for a kind other than Oracle: result 0 is connected with no dialog; a login
// refusal leads to the dialog, whose OK is connected and whose cancel is cancelled; another error
// is reported and failed.
CDataSourceView::LoginOutcome CDataSourceView::ConnectWithLogin(CDSInfo* info,
                                                                CDataSourceInfo* catalog,
                                                                const CString& shownName) {
    // An Oracle definition holds no login of its own to try.
    if (info->m_dwKind != kSourceOracle) {
        const int16_t result = ConnectQuietly(catalog);
        if (result == 0)
            return kLoginConnected;
        // Only a refusal for a login reason is worth a dialog, since a new password would not cure
        // another kind of error. The message is shown here, so the caller adds none for this
        // outcome.
        if (!catalog->RefusedLogin(result)) {
            ShowConnectFailed(shownName);
            return kLoginFailed;
        }
    }
    return RunLogin(info, catalog, shownName) ? kLoginConnected : kLoginCancelled;
}

// Works in two stages: open the connection, with or without the login dialog, then fetch the
// tables. The record's connect-failed and tables-loaded flags are settled on the way; the list
// itself is stored by the caller.
CObList* CDataSourceView::ConnectAndFetchTables(CDSInfo* info, BOOL bForce) {
    if (info == nullptr)
        return nullptr;
    // After a failure, unforced calls return at once instead of trying the server and showing the
    // message again. A forced call, such as the user expanding the node, tries anew.
    if (info->m_dwConnectFailed && !bForce)
        return nullptr;
    const CDSPref copy(*info);
    const CString shown = copy.m_strName.IsEmpty() ? copy.m_strHost : copy.m_strName;
    if (shown.IsEmpty())
        return nullptr;
    // An Oracle data source that asks each time, is marked loaded and has no user name is put back
    // to not loaded. Otherwise asksLogin below would be FALSE and the connection would be tried
    // without a user.
    if (info->m_dwKind == kSourceOracle && info->m_bAskEachTime && info->m_dwTablesLoaded &&
        info->m_strUID.IsEmpty()) {
        info->m_dwConnectFailed = TRUE;
        info->m_dwTablesLoaded = FALSE;
    }
    CDataSourceInfo catalog(copy);
    // A data source whose tables are loaded is not asked again: reloading it uses the login
    // already in its record, which the copy above carries.
    const BOOL asksLogin = info->m_bAskEachTime && !info->m_dwTablesLoaded;
    // Without a login dialog the data source's own settings are tried: a SQLite file, or a
    // data source whose login they hold, needs no more.
    const BOOL canAsk = DataSourceDialogServices().runDataSourceLogin ? TRUE : FALSE;
    LoginOutcome outcome = kLoginCancelled;
    if (asksLogin && canAsk) {
        outcome = ConnectWithLogin(info, &catalog, shown);
    } else {
        // Also reached when a login is wanted but there is no dialog for it; the message chosen
        // below depends on which case it was.
        const int16_t result = ConnectQuietly(&catalog);
        outcome = result == 0 ? kLoginConnected : kLoginFailed;
        if (result != 0 && asksLogin)
            ShowLoginCannotBeAsked(shown);
        else if (result != 0)
            ShowConnectFailed(shown);
    }
    const BOOL connected = outcome == kLoginConnected;
    if (connected) {
        // A cancel matches neither branch: it is no failure of the data source, so the
        // connect-failed flag stays as it was.
        info->m_dwConnectFailed = FALSE;
    } else if (outcome == kLoginFailed) {
        info->m_dwConnectFailed = TRUE;
        info->m_dwTablesLoaded = FALSE;
    }

    CWaitCursor wait;
    CString status = ResourceText(kLoadingTablesTextId, "Loading tables of ");
    if (!shown.IsEmpty())
        status += "\"" + shown + "\"";
    SetStatusText(status);
    // Set again at the end only when a list came back, so no path can leave the flag standing from
    // an earlier load.
    info->m_dwTablesLoaded = FALSE;
    CObList* tables = nullptr;
    if (connected) {
        // Starts as a failure, and an exception from GetTables or from Disconnect makes it one
        // again, so a list fetched before the throw is freed below.
        int16_t result = -1;
        try {
            result = catalog.GetTables(shown, &tables, TRUE, DataSourceDialogServices());
            catalog.Disconnect();
        } catch (...) {
            result = -1;
        }
        // A CObList doesn't delete its elements, so the tables go one by one before the list. An
        // empty list is dropped too: a data source with no tables counts as not loaded, and
        // expanding it connects again.
        if (tables != nullptr && (result != 0 || tables->IsEmpty())) {
            while (!tables->IsEmpty())
                delete tables->RemoveHead();
            delete tables;
            tables = nullptr;
        }
    }
    SetStatusText(CString());
    info->m_dwTablesLoaded = tables != nullptr ? TRUE : FALSE;
    return tables;
}

BOOL CDataSourceView::LoadDataSourceItem(HTREEITEM hItem, BOOL bForce) {
    if (!IsDataSourceItem(hItem))
        return FALSE;
    auto* info = reinterpret_cast<CDSInfo*>(m_tree.GetItemData(hItem));
    if (info == nullptr)
        return FALSE;
    // The fetched list passes to the data source here, and null is passed on as well when the load
    // failed.
    info->SetTables(ConnectAndFetchTables(info, bForce));
    if (info->m_pTables != nullptr) {
        InsertTables(info);
        return TRUE;
    }
    // A node left open after a failed load would show no tables; collapsed, its next expansion
    // reaches OnItemExpanding and tries again.
    if (m_tree.IsExpanded(hItem))
        m_tree.Expand(hItem, TVE_COLLAPSE);
    return FALSE;
}

void CDataSourceView::OnItemExpanding(NMHDR* pNMHDR, LRESULT* pResult) {
    const auto* tree = reinterpret_cast<NMTREEVIEW*>(pNMHDR);
    const HTREEITEM item = tree->itemNew.hItem;
    *pResult = 0;
    // TVE_EXPAND is 2 and TVE_COLLAPSE is 1, so the mask lets collapsing through untouched.
    if ((tree->action & TVE_EXPAND) == 0 || !IsDataSourceItem(item))
        return;
    const auto* info = reinterpret_cast<CDSInfo*>(m_tree.GetItemData(item));
    if (info == nullptr || info->m_dwTablesLoaded)
        return;
    // The load is forced because the user asked for it, whatever failed before. A result of 1
    // makes the tree control refuse the expansion.
    if (!LoadDataSourceItem(item, TRUE))
        *pResult = 1;
}

void CDataSourceView::InsertTables(CDSInfo* info) {
    // Comes before any column is inserted: the registry key of the primary-key flags contains this
    // node's label, so a later change of label would make InsertColumns read another key.
    UpdateDataSourceLabel(info);
    if (info->m_hTreeItem == nullptr || info->m_pTables == nullptr)
        return;
    const HTREEITEM node = info->m_hTreeItem;
    // Keeps the tree from repainting for every node. Nothing may return between here and the
    // matching SetRedraw(TRUE), or the tree would stay frozen.
    m_tree.SetRedraw(FALSE);
    for (HTREEITEM child = m_tree.GetChildItem(node); child != nullptr;) {
        // Taken before the delete, as a deleted item can no longer give its sibling. The children
        // removed are the placeholder or the tables of an earlier load.
        const HTREEITEM next = m_tree.GetNextSiblingItem(child);
        m_tree.DeleteItemKeepSelection(child);
        child = next;
    }
    // Catalogues mostly come in name order: while each table sorts after the one appended
    // before it, it is appended too, without walking the children.
    HTREEITEM lastAppended = nullptr;
    CString lastText;
    for (POSITION at = info->m_pTables->GetHeadPosition(); at != nullptr;) {
        auto* table = static_cast<CTableInfo*>(info->m_pTables->GetNext(at));
        // With A, C, B, D and A placed last: C is appended; B sorts before C, so its place is
        // searched; D sorts after C and is appended, giving A, B, C, D. Inserting B in the middle
        // leaves C the last child, so lastText still holds.
        const BOOL appends = lastAppended != nullptr && !table->m_strName.IsEmpty() &&
                             lastText.CompareNoCase(table->m_strName) <= 0;
        const HTREEITEM after = appends ? TVI_LAST : SortedInsertAfter(node, table->m_strName);
        table->m_hTreeItem = m_tree.InsertItem(
            TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, table->m_strName, kImageTable,
            kImageTableSelected, 0, 0, reinterpret_cast<LPARAM>(table), node, after);
        if (after == TVI_LAST) {
            lastAppended = table->m_hTreeItem;
            lastText = table->m_strName;
        }
        // Needs the table's node, both as the parent of the columns and to name their registry
        // key, so it follows the insertion.
        InsertColumns(table);
    }
    m_tree.SetRedraw(TRUE);
}

void CDataSourceView::InsertColumns(CTableInfo* table) {
    if (table == nullptr || table->m_hTreeItem == nullptr)
        return;
    // The columns of a table share the key of their flags: it is named and opened once for all
    // of them.
    const CString keys = PrimaryKeysRegistryKey(table->m_hTreeItem);
    CString openKey;
    const CColumnInfo* keyed = nullptr;  // a column of the table whose key is open
    HKEY flags = nullptr;
    for (POSITION at = table->m_lstColumns.GetHeadPosition(); at != nullptr;) {
        auto* column = static_cast<CColumnInfo*>(table->m_lstColumns.GetNext(at));
        // Compared with the column the open key was named after, so a table of 40 columns with one
        // owner opens its key once, not 40 times.
        const bool sameTable = keyed != nullptr &&
                               column->m_strTableName == keyed->m_strTableName &&
                               column->m_strOwner == keyed->m_strOwner;
        if (!sameTable) {
            keyed = column;
            const CString key = keys.IsEmpty() ? keys : keys + column->GetQualifiedTable();
            if (key != openKey) {
                if (flags != nullptr)
                    RegCloseKey(flags);
                flags = nullptr;
                // Noted even when the opening below fails, so that a key known to be missing is
                // not tried again while the name stays the same.
                openKey = key;
                if (!key.IsEmpty() &&
                    RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &flags) != ERROR_SUCCESS)
                    flags = nullptr;
            }
        }
        // A flag saved by the user overrides the one the column came with, and must be read before
        // the picture is chosen from it.
        if (flags != nullptr)
            ReadPrimaryKeyFlag(flags, column);
        // Each selected picture directly follows its plain one: 4 and 5 for a column, 6 and 7 for
        // a key column. The image + 1 here and in UpdateColumnItem depends on that order in the
        // picture strip.
        const int image = column->m_bKey ? kImageKeyColumn : kImageColumn;
        // Columns keep the order of the table's list, where tables are sorted by name.
        column->m_hTreeItem = m_tree.InsertItem(
            TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, column->m_strColumnName,
            image, image + 1, 0, 0, reinterpret_cast<LPARAM>(column), table->m_hTreeItem, TVI_LAST);
    }
    if (flags != nullptr)
        RegCloseKey(flags);
}

// A data source "sales" with the user "scott" becomes "sales (scott)"; without a user name the
// label stays as it is. The node is also selected, so each load moves the selection to its data
// source.
void CDataSourceView::UpdateDataSourceLabel(CDSInfo* info) {
    if (info == nullptr || info->m_hTreeItem == nullptr || info->m_strUID.IsEmpty())
        return;
    CString label;
    label.Format("%s (%s)", info->m_strName.GetString(), info->m_strUID.GetString());
    m_tree.SetItemText(info->m_hTreeItem, label);
    m_tree.SelectItem(info->m_hTreeItem);
    RedrawTree();
}

// ---------------------------------------------------------------------------------------------
// Tool tips

CString CDataSourceView::GetItemTipText(HTREEITEM hItem) {
    CString text;
    if (hItem == nullptr || IsKindRoot(hItem))
        return text;
    if (IsDataSourceItem(hItem)) {
        const auto* info = reinterpret_cast<CDSInfo*>(m_tree.GetItemData(hItem));
        if (info == nullptr)
            return text;
        corvane::shell::GetDataSourceKindName(info->m_dwKind, text);
        text += ":";
        const DWORD kind = info->m_dwKind;
        if (kind == kSourceODBC || kind == kSourceBrantwoodSQL || kind == kSourceJDBC)
            text += info->m_strDescription;
        else
            text += info->m_strHost;
    } else if (IsTableItem(hItem)) {
        const auto* table = reinterpret_cast<CTableInfo*>(m_tree.GetItemData(hItem));
        if (table == nullptr)
            return text;
        text = table->m_strOwner + ":" + table->m_strName;
    } else if (IsColumnItem(hItem)) {
        const auto* column = reinterpret_cast<CColumnInfo*>(m_tree.GetItemData(hItem));
        if (column == nullptr)
            return text;
        CString type;
        GetColumnTypeName(column->m_dwType, type);
        // A type named VARCHAR of length 20, as a key that allows no nulls, reads
        // "VARCHAR(20):Primary Key:Not Null".
        text.Format("%s(%d)", type.GetString(), static_cast<int>(column->m_nLength));
        if (column->m_bKey)
            text += ":Primary Key";
        if (!column->m_bNullable)
            text += ":Not Null";
    }
    // The tip's own buffer holds 79 characters and the terminator: longer texts are cut there.
    if (text.GetLength() > kDataSourceTipSize - 1)
        text = text.Left(kDataSourceTipSize - 1);
    return text;
}

BOOL CDataSourceView::OnToolTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult) {
    auto* tip = reinterpret_cast<TOOLTIPTEXTA*>(pNMHDR);
    *pResult = 0;
    // The tree keeps where the pointer last was; synthetic input leaves the cursor behind.
    const HTREEITEM item = m_tree.HitTest(m_tree.m_pointerPoint, nullptr);
    const CString text = GetItemTipText(item);
    if (text.IsEmpty())
        return FALSE;
    const size_t length = std::min(sizeof(tip->szText) - 1, size_t(text.GetLength()));
    memcpy(tip->szText, text.GetString(), length);
    tip->szText[length] = '\0';
    // Points into the notification's own buffer, because the local string is gone once the handler
    // returns.
    tip->lpszText = tip->szText;
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Primary-key flags

CString CDataSourceView::PrimaryKeyRegistryKey(const CColumnInfo* column,
                                               HTREEITEM hTableItem) const {
    if (column == nullptr)
        return CString();
    const CString keys = PrimaryKeysRegistryKey(hTableItem);
    return keys.IsEmpty() ? keys : keys + column->GetQualifiedTable();
}

// Climbs from the table to its data source and kind root. For a root labelled "ODBC" and a node
// labelled "sales (scott)" the key ends in "\ODBC\sales (scott)\PrimaryKeys\", ready for the table
// name. The label is used as shown, user included, so flags are kept apart for each login name.
CString CDataSourceView::PrimaryKeysRegistryKey(HTREEITEM hTableItem) const {
    if (hTableItem == nullptr)
        return CString();
    const HTREEITEM node = m_tree.GetParentItem(hTableItem);
    const HTREEITEM root = node != nullptr ? m_tree.GetParentItem(node) : nullptr;
    if (!IsKindRoot(root))
        return CString();
    CString key =
        ResourceText(kDataSourcesKeyId, "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\DataSources");
    key += "\\" + m_tree.GetItemText(root) + "\\" + m_tree.GetItemText(node) + "\\" +
           ResourceText(kPrimaryKeysKeyId, "PrimaryKeys") + "\\";
    return key;
}

void CDataSourceView::SavePrimaryKeyFlag(CColumnInfo* column) {
    if (column == nullptr || column->m_hTreeItem == nullptr)
        return;
    const CString key = PrimaryKeyRegistryKey(column, m_tree.GetParentItem(column->m_hTreeItem));
    if (key.IsEmpty())
        return;
    HKEY handle = nullptr;
    // Creates the missing levels of the path or opens the key that is there, so the first flag
    // saved for a table needs no preparation.
    if (RegCreateKeyA(HKEY_CURRENT_USER, key, &handle) != ERROR_SUCCESS)
        return;
    // A cleared flag is written as 0, not removed: a missing value would let the flag the column
    // comes with return at the next load.
    const DWORD value = column->m_bKey ? 1 : 0;
    RegSetValueExA(handle, column->m_strColumnName, 0, REG_DWORD,
                   reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(handle);
}

// The single-column counterpart of the reading in InsertColumns; it opens and closes the key for
// one column, and a key that doesn't exist leaves the flag alone.
void CDataSourceView::LoadPrimaryKeyFlag(CColumnInfo* column, HTREEITEM hTableItem) {
    const CString key = PrimaryKeyRegistryKey(column, hTableItem);
    if (key.IsEmpty())
        return;
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return;
    ReadPrimaryKeyFlag(handle, column);
    RegCloseKey(handle);
}

void CDataSourceView::ReadPrimaryKeyFlag(HKEY key, CColumnInfo* column) {
    DWORD value = 0;
    DWORD type = 0;
    // Holds the buffer size going in and the size of the data coming out. A longer value makes the
    // query fail and a shorter one fails the size test, so only a full DWORD changes the flag.
    DWORD size = sizeof value;
    if (RegQueryValueExA(key, column->m_strColumnName, nullptr, &type,
                         reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof value)
        column->m_bKey = value != 0 ? TRUE : FALSE;
}

// The column's flag must already have its new value: it is saved and shown here, not switched.
BOOL CDataSourceView::UpdateColumnItem(CColumnInfo* column) {
    // Without its node the column's key would have no kind or data source to be named after.
    if (column == nullptr || column->m_hTreeItem == nullptr)
        return FALSE;
    SavePrimaryKeyFlag(column);
    const int image = column->m_bKey ? kImageKeyColumn : kImageColumn;
    m_tree.SetItemImage(column->m_hTreeItem, image, image + 1);
    m_tree.SelectItem(column->m_hTreeItem);
    RedrawTree();
    return TRUE;
}
