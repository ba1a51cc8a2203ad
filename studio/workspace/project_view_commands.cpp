// The Project tab's commands: the enable rules, the context menu, New Folder and the in-place
// rename of folders, Remove and Delete with the presentation-page twins, the Presentation Page
// toggle and Resolve Dependency.

#include <vector>

#include "platform/afx/afx_message_box.h"
#include "platform/afx/menu.h"
#include "platform/afx/win_app.h"
#include "platform/win32/window_api.h"
#include "studio/services/broadcast.h"
#include "studio/workspace/project_dependencies.h"
#include "studio/workspace/project_view.h"
#include "studio/workspace/resource_text.h"

namespace {

// Serves the commands of a project tree, from deciding what the selection allows to changing the
// project document. The Can... rules feed the update handlers and the context menu, and removal
// asks its rule again before it acts. A rename runs across several messages: the command opens a
// label edit, and the begin and end notifications accept, refuse or reopen it, sharing
// editLabelText and g_renamePosted. Removal and the presentation page toggle both go through
// RemovePresentationPages, which keeps the marks on files and their twins in the pages folder in
// step. These routines move the tree selection, so callers note items and row indexes beforehand.
constexpr UINT IDS_NEW_FOLDER_NAME = 114;
constexpr UINT IDS_COULD_NOT_CREATE_FOLDER = 145;
constexpr UINT IDS_REMOVE_ITEMS_QUESTION = 61360;
constexpr UINT IDS_MISSING_FILE_QUESTION = 64049;

// The fallback texts here are handed to ResourceText together with the matching IDS_ number.
const char kNewFolderNameText[] = "New Folder %d";
const char kCouldNotCreateFolderText[] = "Could not create the folder";
const char kRemoveItemsQuestionText[] =
    "Are you sure you want to remove the selected item(s) from this project?";
// A folder name the project file could not hold, or that would name another directory once the
// folder is deployed.
const char kFolderNameRefusedText[] =
    "The name \"%s\" cannot be used for a folder of the project.\r\n\r\nA folder name may not be "
    "\".\" or \"..\" and may not contain \":\", \"\\\" or \"/\".";

// Context-menu texts.
const char kBrowseSiteMenuText[] = "&Browse Site";
const char kDownloadFromMenuText[] = "Download Fro&m...";
const char kDownloadMenuText[] = "Do&wnload";
const char kDeployToMenuText[] = "Deploy &To...";
const char kDeployMenuText[] = "&Deploy";
const char kDefaultSiteMenuText[] = "Default &Site";
const char kAddSiteMenuText[] = "Add Sit&e...";
const char kRenameMenuText[] = "Rena&me";
const char kNewFolderMenuText[] = "New &Folder";
const char kModifySignatureMenuText[] = "Modif&y Project AST Signature...";
const char kCloseMenuText[] = "&Close";
const char kResolveDependencyMenuText[] = "Resolve Dependency...";
const char kRemoveMenuText[] = "Remo&ve";
const char kPresentationPageMenuText[] = "Presentation Pa&ge";
const char kOpenMenuText[] = "&Open";
const char kAddFilesToFolderMenuText[] = "A&dd Files to Folder...";
const char kAddFilesMenuText[] = "A&dd Files...";

// Reads the flags straight from the item, so the caller must rule out null first, as IsUserFolder
// does by testing it at the head of its condition.
BOOL IsFixedOrStandard(const CProjectItem* item) {
    return (item->m_dwFlags & (kProjectItemFixed | kProjectItemStandard)) != 0;
}

// The test behind renaming: a folder with neither the fixed nor the standard flag. Null gives
// FALSE, so the result of GetItemObject can be passed in unchecked.
BOOL IsUserFolder(const CProjectItem* item) {
    return item != nullptr && item->IsFolder() && !IsFixedOrStandard(item);
}

// Null on either side gives FALSE, so callers can pass the pages or files folder without first
// checking that the project has one.
BOOL IsInside(const CProjectItem* item, const CProjectItemFolder* folder) {
    return item != nullptr && folder != nullptr && item->IsDescendantOf(folder);
}

BOOL IsAppOrClassFile(const CProjectItem* item) {
    return item != nullptr && (item->IsZAF() || item->IsZCF());
}

// Looks only at the direct children of the sites folder and returns the first site marked as
// default. Null means either that there is no sites folder or that no site is marked, and callers
// treat both alike.
CProjectItemSite* DefaultSiteOf(CProjectItemFolder* sites) {
    if (sites == nullptr)
        return nullptr;
    for (POSITION pos = sites->m_children.GetHeadPosition(); pos != nullptr;) {
        CProjectItem* child = sites->m_children.GetNext(pos);
        if (child->IsSite() && static_cast<CProjectItemSite*>(child)->m_bDefaultSite)
            return static_cast<CProjectItemSite*>(child);
    }
    return nullptr;
}

// Every file item with the path in the folder's branch, in tree order.
void CollectFilesByPath(CProjectItemFolder* folder, const CString& path,
                        std::vector<CProjectItem*>& out) {
    // The result is gathered into a vector before anything is removed, because deleting children
    // while GetNext walks the same list would invalidate the position. Paths are compared
    // case-sensitively, and the same path may turn up several times, for example once under the
    // files folder and once under the pages folder.
    if (folder == nullptr)
        return;
    for (POSITION pos = folder->m_children.GetHeadPosition(); pos != nullptr;) {
        CProjectItem* child = folder->m_children.GetNext(pos);
        if (child->IsFolder())
            CollectFilesByPath(static_cast<CProjectItemFolder*>(child), path, out);
        else if (child->IsFile() && static_cast<CProjectItemFile*>(child)->m_strPath == path)
            out.push_back(child);
    }
}

// The re-entrance guard of the rename that a refused label edit posts.
bool g_renamePosted = false;

// Names a folder may not take: the project file would not read them back, or deploying the folder
// would write outside the folder's own directory.
BOOL IsStorableFolderName(const CString& name) {
    // The two dot names are matched whole, so "..a" passes while ".." does not.
    if (name.IsEmpty() || name == "." || name == "..")
        return FALSE;
    // FindOneOf gives the index of the first match or -1. "a/b" gives 1 and is refused; "ab" gives
    // -1 and is accepted.
    return name.FindOneOf(":\\/") < 0;
}

// Another folder beside the item has the name (case ignored).
BOOL HasSiblingFolderNamed(const CProjectItem* item, const CString& name) {
    // A folder without a parent has no siblings, so no name can clash.
    const CProjectItemFolder* parent = item->m_pParent;
    if (parent == nullptr)
        return FALSE;
    for (POSITION pos = parent->m_children.GetHeadPosition(); pos != nullptr;) {
        const CProjectItem* child = parent->m_children.GetNext(pos);
        // The item itself is left out, so changing only the case of its own name, "docs" to
        // "Docs", is not taken for a clash. Files are ignored: a folder may share its name with a
        // file beside it.
        if (child != item && child->IsFolder() && child->m_strName.CompareNoCase(name) == 0)
            return TRUE;
    }
    return FALSE;
}

// Compares window handles rather than CWnd pointers, because GetFocus may hand back a temporary
// object for the same window. While a label is being edited the focus is in the edit control,
// which has its own handle, so the answer is FALSE and Delete or Rename is not applied to the tree
// item.
BOOL HasKeyboardFocus(const CWnd* view, const CWnd& tree) {
    CWnd* focus = CWnd::GetFocus();
    if (focus == nullptr)
        return FALSE;
    return focus->m_hWnd == tree.m_hWnd || focus->m_hWnd == view->m_hWnd;
}

}  // namespace

// ---- Enable rules -------------------------------------------------------------------------------

BOOL CProjectView::CanRemove() {
    // Walks the selection until one item settles the answer. A file directly in the pages folder
    // settles it as FALSE, since such twins go by way of their mark; a site, or a file or folder
    // that is neither fixed nor standard, settles it as TRUE. Other items, such as a standard
    // folder, are passed over, and a selection of nothing else ends in FALSE.
    HTREEITEM hFirst = tree.GetFirstSelectedItem();
    if (hFirst == GetRootTreeItem() || IsTransferRunning())
        return FALSE;
    CProjectItemFolder* pages = projectDocument.GetPagesFolder();
    for (HTREEITEM h = hFirst; h != nullptr; h = tree.GetNextSelectedItem(h)) {
        CProjectItem* item = GetItemObject(h);
        if (item == nullptr)
            return TRUE;
        if (item->IsFile() && item->m_pParent == pages)
            return FALSE;
        if ((item->IsFile() || item->IsFolder()) && !IsFixedOrStandard(item))
            return TRUE;
        if (item->IsSite())
            return TRUE;
    }
    return FALSE;
}

// Finds the item in steps: first selected, then focused, then the root, which is itself refused. A
// file stands for the folder that holds it, so with a file selected the question is whether its
// parent takes sub-folders.
BOOL CProjectView::CanCreateFolder() {
    HTREEITEM h = tree.GetFirstSelectedItem();
    if (h == nullptr)
        h = tree.GetFocusedItem();
    if (h == nullptr)
        h = GetRootTreeItem();
    if (h == nullptr || h == GetRootTreeItem())
        return FALSE;
    CProjectItem* item = GetItemObject(h);
    if (item == nullptr)
        return FALSE;
    CProjectItemFolder* folder =
        item->IsFolder() ? static_cast<CProjectItemFolder*>(item) : item->m_pParent;
    return folder != nullptr && (folder->m_dwFolderFlags & kFolderSubfoldersAllowed) != 0 &&
           folder != projectDocument.GetRootFolder();
}

// Exactly one selected item is required, because the in-place edit works on a single label.
BOOL CProjectView::CanRename() {
    if (tree.GetSelectedCount() != 1)
        return FALSE;
    return IsUserFolder(GetItemObject(tree.GetFirstSelectedItem()));
}

// Needs a default site as the destination and no transfer under way. After that one suitable item
// is enough: the root, the files folder, or a file or folder inside the files folder. Rows without
// an item object are skipped rather than ending the search.
BOOL CProjectView::CanDeploy() {
    if (IsTransferRunning() || DefaultSiteOf(projectDocument.GetSitesFolder()) == nullptr)
        return FALSE;
    CProjectItemFolder* files = projectDocument.GetFilesFolder();
    for (HTREEITEM h = tree.GetFirstSelectedItem(); h != nullptr; h = tree.GetNextSelectedItem(h)) {
        CProjectItem* item = GetItemObject(h);
        if (item == nullptr)
            continue;
        if (item == projectDocument.GetRootFolder() || item == files)
            return TRUE;
        if ((item->IsFolder() || item->IsFile()) && IsInside(item, files))
            return TRUE;
    }
    return FALSE;
}

// Climbs until the parent is the root and returns the item just below it. For root > Files > img >
// a.png it moves from a.png to img to Files, then stops because the parent of Files has no parent.
// The root itself is returned unchanged.
HTREEITEM CProjectView::GetTopLevelItem(HTREEITEM hItem) const {
    if (hItem == nullptr)
        return nullptr;
    HTREEITEM hParent = tree.GetParentItem(hItem);
    if (hParent == nullptr)
        return hItem;
    while (tree.GetParentItem(hParent) != nullptr) {
        hItem = hParent;
        hParent = tree.GetParentItem(hParent);
    }
    return hItem;
}

// Goes by the focused item, not the selection. The branch is recognised by comparing the name of
// its top-level item with that of the files folder; failing that, only the root item, which has no
// parent, is accepted.
BOOL CProjectView::CanAddFilesToFolder() {
    HTREEITEM hCaret = tree.GetFocusedItem();
    if (hCaret == nullptr)
        return FALSE;
    CProjectItem* top = GetItemObject(GetTopLevelItem(hCaret));
    CProjectItemFolder* files = projectDocument.GetFilesFolder();
    if (top != nullptr && files != nullptr && top->m_strName == files->m_strName)
        return TRUE;
    return tree.GetParentItem(hCaret) == nullptr;
}

void CProjectView::OnUpdateNewFolder(CCmdUI* pCmdUI) {
    pCmdUI->Enable(CanCreateFolder());
}

void CProjectView::OnUpdateDeploy(CCmdUI* pCmdUI) {
    pCmdUI->Enable(CanDeploy());
}

void CProjectView::OnUpdateAddSite(CCmdUI* pCmdUI) {
    pCmdUI->Enable(CanAddSite());
}

void CProjectView::OnUpdateBrowseSite(CCmdUI* pCmdUI) {
    pCmdUI->Enable(GetDefaultSite() != nullptr);
}

void CProjectView::OnUpdateRemove(CCmdUI* pCmdUI) {
    pCmdUI->Enable(CanRemove());
}

void CProjectView::OnUpdateRename(CCmdUI* pCmdUI) {
    if (!HasKeyboardFocus(this, tree)) {
        // Without the focus the command is passed on, so that another handler in the route can set
        // the state of the same command. Disabling it here would settle it for the whole window.
        pCmdUI->ContinueRouting();
        return;
    }
    pCmdUI->Enable(CanRename());
}

void CProjectView::OnUpdateDelete(CCmdUI* pCmdUI) {
    if (!HasKeyboardFocus(this, tree)) {
        pCmdUI->ContinueRouting();
        return;
    }
    pCmdUI->Enable(CanRemove());
}

void CProjectView::OnUpdateAddFilesToFolder(CCmdUI* pCmdUI) {
    pCmdUI->Enable(CanAddFilesToFolder());
}

// ---- Context menu -------------------------------------------------------------------------------

void CProjectView::AddProjectMenuEntries(CMenu* pMenu) {
    if (pMenu == nullptr)
        return;
    // Each entry goes to the top, so the menu reads in the reverse order of the calls.
    auto add = [pMenu](UINT id, const char* text, BOOL enabled, BOOL checked = FALSE) {
        // Position 0 pushes earlier entries down: Browse Site is added first and so ends up lowest
        // in this block, while the entry added last stands at the top. A new entry must therefore
        // be placed in the code by reading the menu from bottom to top.
        pMenu->InsertMenu(0,
                          MF_BYPOSITION | MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED) |
                              (checked ? MF_CHECKED : MF_UNCHECKED),
                          id, text);
    };

    HTREEITEM hRoot = GetRootTreeItem();
    CProjectItemFolder* files = projectDocument.GetFilesFolder();
    CProjectItemSite* defaultSite = DefaultSiteOf(projectDocument.GetSitesFolder());
    const UINT selectedCount = tree.GetSelectedCount();
    // Set only when one item is selected. The site entry and the Close rule depend on it, and both
    // test for null because the row may have no item object.
    CProjectItem* single =
        selectedCount == 1 ? GetItemObject(tree.GetFirstSelectedItem()) : nullptr;
    BOOL anyFile = FALSE;
    BOOL anyDeployable = FALSE;
    BOOL anyFolder = FALSE;
    BOOL anyUnresolved = FALSE;
    CProjectItem* last = nullptr;
    for (HTREEITEM h = tree.GetFirstSelectedItem(); h != nullptr; h = tree.GetNextSelectedItem(h)) {
        CProjectItem* item = GetItemObject(h);
        if (item == nullptr)
            continue;
        // Ends as the last selected item that has an object. With several files selected, this one
        // alone decides whether the presentation page entry appears and whether it is checked.
        last = item;
        if (item->IsFile())
            anyFile = TRUE;
        // A file counts wherever it lies, whereas CanDeploy also asks that it be inside the files
        // folder. This flag only decides which entries are put in the menu.
        if (item->IsFile() || item == projectDocument.GetRootFolder() || item == files ||
            IsUserFolder(item))
            anyDeployable = TRUE;
        if (item->IsFolder() && item != projectDocument.GetRootFolder())
            anyFolder = TRUE;
        if ((item->IsObject() || item->IsDataSource()) &&
            (item->m_dwFlags & kProjectItemUnresolved) != 0)
            anyUnresolved = TRUE;
    }
    const BOOL rootSelected = hRoot != nullptr && tree.IsSelected(hRoot);

    add(ID_PROJECT_BROWSE_SITE, kBrowseSiteMenuText, defaultSite != nullptr);
    // The transfer entries appear only when they can run, so they are added as enabled without a
    // further test. The site entry below is an alternative to them, and never shares the menu with
    // them.
    if (anyDeployable && defaultSite != nullptr && !IsTransferRunning()) {
        add(ID_PROJECT_DOWNLOAD_FROM, kDownloadFromMenuText, TRUE);
        add(ID_PROJECT_DOWNLOAD, kDownloadMenuText, TRUE);
        add(ID_PROJECT_DEPLOY_TO, kDeployToMenuText, TRUE);
        add(ID_PROJECT_DEPLOY, kDeployMenuText, TRUE);
    } else if (single != nullptr && single->IsSite()) {
        // The default site shows a checked, greyed entry, as there is nothing left to switch; any
        // other site shows it unchecked and enabled.
        const BOOL isDefault = static_cast<CProjectItemSite*>(single)->m_bDefaultSite;
        add(ID_PROJECT_DEFAULT_SITE, kDefaultSiteMenuText, !isDefault, isDefault);
    }
    add(ID_PROJECT_ADD_SITE, kAddSiteMenuText, CanAddSite());
    // Because later entries go above, this line separates the site and transfer entries below it
    // from the rename and folder entries above it.
    pMenu->InsertMenu(0, MF_BYPOSITION | MF_SEPARATOR);
    add(ID_RENAME_SELECTED, kRenameMenuText, CanRename());
    add(ID_PROJECT_NEW_FOLDER, kNewFolderMenuText, CanCreateFolder());
    if (selectedCount == 1 && rootSelected)
        add(ID_PROJECT_AST_SIGNATURE, kModifySignatureMenuText, CanModifySignature());
    AddSccMenuItems(pMenu, 0);
    // Catches a single item that is none of the listed kinds. It gets the Close entry and, having
    // neither file nor folder in the selection, the plain Add Files entry, just as the root or an
    // empty selection does.
    const BOOL plainSingle = single != nullptr && !single->IsFolder() && !single->IsFile() &&
                             !single->IsObject() && !single->IsDataSource() && !single->IsSite();
    const BOOL withClose = rootSelected || selectedCount == 0 || plainSingle;
    if (withClose)
        add(ID_PROJECT_CLOSE, kCloseMenuText, TRUE);
    if (anyUnresolved)
        add(ID_PROJECT_RESOLVE_DEPENDENCY, kResolveDependencyMenuText, TRUE);
    add(ID_PROJECT_REMOVE, kRemoveMenuText, CanRemove());
    // Files take precedence over folders: a selection of a file and a folder offers Open and no
    // Add Files entry.
    if (anyFile) {
        if (!IsAppOrClassFile(last)) {
            const BOOL isPage = last != nullptr && last->IsFile() &&
                                static_cast<CProjectItemFile*>(last)->m_dwPresentationPage != 0;
            add(ID_PROJECT_PRESENTATION_PAGE, kPresentationPageMenuText, TRUE, isPage);
        }
        add(ID_PROJECT_OPEN_ITEM, kOpenMenuText, TRUE);
    } else if (anyFolder) {
        add(ID_PROJECT_ADD_FILES_TO_FOLDER, kAddFilesToFolderMenuText, CheckOutProject(TRUE));
    } else if (withClose) {
        add(ID_PROJECT_ADD_FILES_TO_FOLDER, kAddFilesMenuText, CheckOutProject(TRUE));
    }
}

// ---- New Folder and rename ----------------------------------------------------------------------

void CProjectView::OnNewFolder() {
    if (!CheckOutProject())
        return;
    Broadcast(kBroadcastShowWorkspace, reinterpret_cast<LPARAM>(this));
    CProjectItemFolder* target = nullptr;
    // With nothing selected the new folder goes into the files folder. A selected row without an
    // item object leaves the target null and ends in the error message below, not in that default.
    if (HTREEITEM hFirst = tree.GetFirstSelectedItem()) {
        CProjectItem* item = GetItemObject(hFirst);
        if (item != nullptr)
            target = item->IsFolder() ? static_cast<CProjectItemFolder*>(item) : item->m_pParent;
    } else {
        target = projectDocument.GetFilesFolder();
    }
    // Only folders that take sub-folders; the project root holds the standard folders alone.
    if (target == nullptr || target == projectDocument.GetRootFolder() ||
        (target->m_dwFolderFlags & kFolderSubfoldersAllowed) == 0) {
        AfxMessageBox(ResourceText(IDS_COULD_NOT_CREATE_FOLDER, kCouldNotCreateFolderText),
                      MB_ICONSTOP);
        return;
    }
    CProjectItemFolder* folder =
        target->AddFolder(ResourceText(IDS_NEW_FOLDER_NAME, kNewFolderNameText), 0, 0);
    if (folder == nullptr) {
        AfxMessageBox(ResourceText(IDS_COULD_NOT_CREATE_FOLDER, kCouldNotCreateFolderText),
                      MB_ICONSTOP);
        return;
    }
    HTREEITEM hFolder = AddItemToFolder(target, folder, TRUE);
    CString name = folder->m_strName;
    MakeUniqueItemName(folder, name);
    // The old selection must go first: OnRename and CanRename work from the first selected item,
    // so the new folder has to be the only one selected.
    tree.ClearSelection();
    if (hFolder != nullptr) {
        tree.SelectItem(hFolder, TVXSEL_SELECT | TVXSEL_CARET | TVXSEL_ANCHOR);
        tree.SetItemText(hFolder, name);
        tree.EnsureVisible(hFolder);
    }
    Invalidate();
    Broadcast(kBroadcastProjectItemsAdded, reinterpret_cast<LPARAM>(folder));
    // The folder is already in the project and the tree at this point. Cancelling the edit keeps
    // it under the name it has; it does not undo the creation.
    BeginRename(folder);
}

void CProjectView::OnRename() {
    // A rename posted after a refused label edit has had its second chance once this ends.
    struct EndRetry {
        ~EndRetry() { g_renamePosted = false; }
    } endRetry;
    if (!HasKeyboardFocus(this, tree))
        return;
    if (!CheckOutProject())
        return;
    Broadcast(kBroadcastShowWorkspace, reinterpret_cast<LPARAM>(this));
    CProjectItem* item = GetItemObject(tree.GetFirstSelectedItem());
    // Any folder gets this far; OnBeginLabelEdit then refuses the fixed and standard ones.
    if (item != nullptr && item->IsFolder())
        BeginRename(item);
    else
        ::MessageBeep(0xFFFFFFFF);
}

void CProjectView::BeginRename(CProjectItem* item) {
    if (item == nullptr || !CheckOutProject())
        return;
    HTREEITEM hItem = FindItem(item);
    if (hItem == nullptr)
        return;
    Broadcast(kBroadcastProjectItemRenamed, reinterpret_cast<LPARAM>(item));
    // The tree view control starts a label edit only while it has the focus, so this must come
    // before EditLabel.
    tree.SetFocus();
    tree.EditLabel(hItem);
}

void CProjectView::OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
    // For this notification a nonzero result cancels the edit. It is set to 1 at the start so that
    // each early exit refuses, and only the final check turns it to 0.
    const auto* info = reinterpret_cast<NMTVDISPINFO*>(pNMHDR);
    *pResult = 1;
    if (!CheckOutProject(TRUE)) {
        // Asked again with the menu's form, which may offer a check-out.
        if (!g_renamePosted) {
            // Set before posting so that the retry happens once. The posted command runs OnRename,
            // which asks for the check-out and opens the edit again; if that is refused as well,
            // the flag is still set and nothing more is posted. Posting rather than sending lets
            // this notification finish first.
            g_renamePosted = true;
            PostMessage(WM_COMMAND, ID_RENAME_SELECTED, 0);
        }
        return;
    }
    g_renamePosted = false;
    const HTREEITEM hItem = info->item.hItem;
    // Filled only while empty. OnEndLabelEdit leaves it in place when it reopens the edit for
    // another try, and empties it when a folder's name is accepted or the edit is cancelled.
    if (editLabelText.IsEmpty())
        editLabelText = tree.GetItemText(hItem);
    if (IsUserFolder(GetItemObject(hItem)) && CheckOutProject(TRUE))
        *pResult = 0;
}

void CProjectView::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
    const auto* info = reinterpret_cast<NMTVDISPINFO*>(pNMHDR);
    const HTREEITEM hItem = info->item.hItem;
    *pResult = 0;
    CProjectItem* item = GetItemObject(hItem);
    // The control passes a null text when the edit is cancelled. An empty text is treated the same
    // way, so clearing the label leaves the old name without any message.
    if (info->item.pszText == nullptr || info->item.pszText[0] == '\0') {
        editLabelText.Empty();
        return;
    }
    if (item == nullptr || !item->IsFolder()) {
        CItemView::OnEndLabelEdit(pNMHDR, pResult);
        return;
    }
    const CString text(info->item.pszText);
    // Three checks in order: a form the project can hold, no sibling folder of that name, then the
    // rename itself. Only the first failure shows a message; a clash or a failed RenameItem goes
    // straight to the reopened edit. The result stays 0 for all three, so the control drops the
    // typed text.
    if (!IsStorableFolderName(text)) {
        CString message;
        message.Format(kFolderNameRefusedText, text.GetString());
        AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    } else if (HasSiblingFolderNamed(item, text)) {
        // Folder names compare without case, as the project file reads them back.
    } else if (RenameItem(item, text)) {
        editLabelText.Empty();
        *pResult = 1;
        return;
    }
    // The old name stays; the user gets the edit back to choose another.
    tree.SetItemText(hItem, editLabelText);
    tree.EditLabel(hItem);
}

// ---- Remove and Delete --------------------------------------------------------------------------

void CProjectView::OnRemove() {
    // The menu disables Remove for a selection it may not take; the other roads here (the tree's
    // Delete key, Edit > Delete, the workspace's delete request) ask the same rule, so that a
    // selected project root can never take the whole project with it.
    if (!CanRemove()) {
        ::MessageBeep(0xFFFFFFFF);
        return;
    }
    if (!CheckOutProject())
        return;
    Broadcast(kBroadcastShowWorkspace, reinterpret_cast<LPARAM>(this));
    RemoveSelectedItems();
}

void CProjectView::OnDelete() {
    // The command can arrive while another window has the focus, and must then leave the tree's
    // selection alone.
    if (!HasKeyboardFocus(this, tree))
        return;
    OnRemove();
}

LRESULT CProjectView::OnTreeDeleteKey(WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    (void)lParam;
    // No focus test is needed here, as the key press comes from the tree itself. OnRemove still
    // applies the removal rule.
    OnRemove();
    return 1;
}

void CProjectView::RemoveSelectedItems() {
    if (!CheckOutProject())
        return;
    if (AfxMessageBox(ResourceText(IDS_REMOVE_ITEMS_QUESTION, kRemoveItemsQuestionText),
                      MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    BeginWaitCursor();
    CProjectItemFolder* root = projectDocument.GetRootFolder();
    HTREEITEM hRoot = GetRootTreeItem();
    // The items are gathered before the first removal because RemovePresentationTwin can clear and
    // reset the tree selection part way through the loop.
    CProjectItemList collected;
    if (hRoot != nullptr && tree.IsSelected(hRoot))
        collected.AddTail(root);
    CProjectItemList below;
    if (hRoot != nullptr)
        CollectItemsUnder(hRoot, kProjectKindAll, below, 1, TRUE);
    collected.AddTail(&below);
    // Taken as an index because the tree handle may be gone after the removal. If it is 4, the row
    // that TreeItemAt(4) finds afterwards gets the selection; if there is none, the tree is left
    // with nothing selected.
    const int firstIndex = TreeIndexOf(tree.GetFirstSelectedItem());

    // Files and other leaves first, then the folders (deepest first, as collected). An item that
    // went with an earlier one (a presentation page's twin, a released dependency) is no longer in
    // the project and is passed over.
    std::vector<CProjectItem*> folders;
    for (POSITION pos = collected.GetHeadPosition(); pos != nullptr;) {
        CProjectItem* item = collected.GetNext(pos);
        if (item != root && !root->Contains(item, TRUE))
            continue;
        if (item->IsFolder()) {
            folders.push_back(item);
            continue;
        }
        // May set item to null, which means the file stays in the project for now; hence the test
        // before RemoveItem. The loop variable is a copy, so the list is not affected.
        RemovePresentationTwin(item);
        if (item != nullptr)
            RemoveItem(item);
    }
    for (CProjectItem* folder : folders) {
        if (folder == root || root->Contains(folder, TRUE))
            RemoveItem(folder);
    }

    tree.ClearSelection();
    if (HTREEITEM hSelect = TreeItemAt(firstIndex))
        tree.SelectItem(hSelect, TVXSEL_SELECT | TVXSEL_CARET | TVXSEL_ANCHOR);
    tree.Invalidate();
    SaveProjectDocument();
    RefreshDependencyFolders();
    EndWaitCursor();
}

// For a marked file outside the pages folder, removes the twin in place of the file and sets the
// caller's pointer to null. The file stays, now unmarked, so removing it a second time finds no
// mark and takes the file itself. Unmarked files, files inside the pages folder and other kinds of
// item come back unchanged, and the caller removes them.
void CProjectView::RemovePresentationTwin(CProjectItem*& item) {
    if (item == nullptr || !item->IsFile())
        return;
    auto* file = static_cast<CProjectItemFile*>(item);
    CProjectItemFolder* pages = projectDocument.GetPagesFolder();
    if (file->m_dwPresentationPage == 0 || pages == nullptr || IsInside(file, pages))
        return;
    CStringList paths;
    paths.AddTail(file->m_strPath);
    RemovePresentationPages(paths);
    // Without a twin the mark would keep the file from ever being removed.
    file->m_dwPresentationPage = 0;
    item = nullptr;
}

// For each path, removes the matching files in the pages folder and then clears the mark on the
// files of that path under the files folder. Without a pages folder it returns at once and the
// marks stay as they were. It also replaces the tree selection and saves, so a caller in the
// middle of a loop must not depend on either.
void CProjectView::RemovePresentationPages(const CStringList& paths) {
    CProjectItemFolder* pages = projectDocument.GetPagesFolder();
    if (pages == nullptr)
        return;
    const int firstIndex = TreeIndexOf(tree.GetFirstSelectedItem());
    for (POSITION pos = paths.GetHeadPosition(); pos != nullptr;) {
        const CString& path = paths.GetNext(pos);
        std::vector<CProjectItem*> twins;
        CollectFilesByPath(pages, path, twins);
        for (CProjectItem* twin : twins) {
            if (pages->Contains(twin, TRUE))
                RemoveItem(twin);
        }
        ClearPresentationFlag(path);
    }
    tree.ClearSelection();
    if (HTREEITEM hSelect = TreeItemAt(firstIndex))
        tree.SelectItem(hSelect, TVXSEL_SELECT | TVXSEL_CARET | TVXSEL_ANCHOR);
    SaveProjectDocument();
    tree.Invalidate();
}

// Removes by path over the whole project, without a question or a check-out request of its own. A
// path can match a file and its twin together; when the first removal takes the twin along, the
// Contains test skips it on its own turn.
void CProjectView::RemoveItemsByPath(const CStringList& paths) {
    CProjectItemFolder* root = projectDocument.GetRootFolder();
    const int firstIndex = TreeIndexOf(tree.GetFirstSelectedItem());
    for (POSITION pos = paths.GetHeadPosition(); pos != nullptr;) {
        const CString& path = paths.GetNext(pos);
        std::vector<CProjectItem*> items;
        CollectFilesByPath(root, path, items);
        for (CProjectItem* item : items) {
            if (!root->Contains(item, TRUE))
                continue;
            RemovePresentationTwin(item);
            if (item != nullptr)
                RemoveItem(item);
        }
    }
    tree.ClearSelection();
    if (HTREEITEM hSelect = TreeItemAt(firstIndex))
        tree.SelectItem(hSelect, TVXSEL_SELECT | TVXSEL_CARET | TVXSEL_ANCHOR);
    tree.Invalidate();
    SaveProjectDocument();
}

void CProjectView::AskRemoveMissingItem(CProjectItem* item, UINT messageId) {
    if (item == nullptr)
        return;
    // The text must hold exactly one %s, since Format below supplies only the item's name. For any
    // other message number the fallback is the bare name.
    const CString format = ResourceText(
        messageId, messageId == IDS_MISSING_FILE_QUESTION ? kMissingFileQuestion : "%s");
    CString question;
    question.Format(format, item->m_strName.GetString());
    if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const int firstIndex = TreeIndexOf(tree.GetFirstSelectedItem());
    // A marked file loses only its twin and its mark here, and item becomes null; the file itself
    // stays in the project.
    RemovePresentationTwin(item);
    if (item != nullptr)
        RemoveItem(item);
    SaveProjectDocument();
    tree.ClearSelection();
    if (HTREEITEM hSelect = TreeItemAt(firstIndex))
        tree.SelectItem(hSelect, TVXSEL_SELECT | TVXSEL_CARET | TVXSEL_ANCHOR);
}

// ---- Presentation pages -------------------------------------------------------------------------

void CProjectView::OnPresentationPage() {
    // The selection is copied first, because switching a page off ends in RemovePresentationPages,
    // which clears the selection this loop is reading.
    std::vector<CProjectItem*> items;
    for (HTREEITEM h = tree.GetFirstSelectedItem(); h != nullptr; h = tree.GetNextSelectedItem(h)) {
        if (CProjectItem* item = GetItemObject(h))
            items.push_back(item);
    }
    CProjectItemFolder* root = projectDocument.GetRootFolder();
    // A toggle may take another selected item (a twin) out of the project.
    for (CProjectItem* item : items) {
        if (root->Contains(item, TRUE))
            TogglePresentationPage(item);
    }
}

void CProjectView::TogglePresentationPage(CProjectItem* item) {
    // Application and class files are never presentation pages.
    if (item == nullptr || !item->IsFile() || IsAppOrClassFile(item))
        return;
    if (!CheckOutProject())
        return;
    auto* file = static_cast<CProjectItemFile*>(item);
    CProjectItemFolder* pages = projectDocument.GetPagesFolder();
    // Any nonzero mark becomes 0, and 0 becomes 1. The branches below read the new value: 0
    // removes the twins, 1 adds the path to the pages folder.
    file->m_dwPresentationPage = file->m_dwPresentationPage != 0 ? 0 : 1;
    // A copy, not a reference: if the toggled item is itself in the pages folder, the removal
    // below may take it out of the project, and the path is still needed.
    const CString path = file->m_strPath;
    CStringList paths;
    paths.AddTail(path);
    if (file->m_dwPresentationPage == 0) {
        if (IsInside(file, pages))
            ClearPresentationFlag(path);
        RemovePresentationPages(paths);
    } else {
        AddPathsToFolder(pages, paths, TRUE);
    }
}

// Searches the files folder only, so marks elsewhere in the project are left alone. The cast is
// sound because CollectFilesByPath returns nothing but file items.
void CProjectView::ClearPresentationFlag(const CString& path) {
    std::vector<CProjectItem*> items;
    CollectFilesByPath(projectDocument.GetFilesFolder(), path, items);
    for (CProjectItem* item : items)
        static_cast<CProjectItemFile*>(item)->m_dwPresentationPage = 0;
    tree.Invalidate();
}

// ---- Resolve Dependency -------------------------------------------------------------------------

void CProjectView::ResolveDependency() {
    if (!CheckOutProject())
        return;
    CProjectItem* item = GetItemObject(tree.GetFirstSelectedItem());
    // Only the first selected item is handled, and nothing happens unless it carries the
    // unresolved flag. The leading :: is needed because this method hides the free function of the
    // same name.
    if (item != nullptr && (item->m_dwFlags & kProjectItemUnresolved) != 0)
        ::ResolveDependency(item);
}
