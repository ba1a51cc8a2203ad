/*
 * Implements a workspace tab that shows a project as a tree and keeps three things in step: the
 * project document with its folders and items, the tree entries that stand for those items, and
 * other parts of the studio, which hear of changes through broadcasts. Edits such as renaming and
 * removing change the item, announce it and save the project. Outside changes come back in through
 * OnBroadcast, and many of them end in RefreshDependencyFolders, which rebuilds the data source
 * and object entries from the document. The insertingItem flag, set by InsertItem and read by the
 * expand handlers, keeps filling the tree apart from folders the user opens.
 */
#include "studio/workspace/project_view.h"

#include <vector>

#include "platform/afx/afx_message_box.h"
#include "platform/afx/menu.h"
#include "platform/afx/win_app.h"
#include "platform/win32/window_api.h"
#include "studio/controls/control_messages.h"
#include "studio/services/action_windows.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/services/editor_services.h"
#include "studio/services/main_frame_services.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/core/file_kinds.h"
#include "studio/workspace/project_writer.h"
#include "studio/workspace/resource_text.h"
#include "studio/workspace/site_command_dialogs.h"
#include "studio/workspace/workspace_wnd.h"

// The insert is written %1, not %s, so this text needs the numbered-insert kind of formatting and
// would come out unchanged from printf-style calls.
const char kProjectRootLabelFormat[] = "%1 Project";
// Takes an unsigned number and then the extension without its dot: 3 and "zep" give
// "Project3.zep".
const char kNewProjectNameFormat[] = "Project%u.%s";
const char kProjectExtensionText[] = "zep";
// MFC's file dialog filter form: a description and its pattern for each choice, parted by "|",
// with "||" closing the list. A changed pattern belongs in the description too, since the user
// sees only that half.
const char kProjectFilterText[] = "Corvane Studio Projects (*.zep)|*.zep|All Files (*.*)|*.*||";
const char kOpenProjectTitle[] = "Open a Project File";
const char kCreateProjectTitle[] = "Create a Project File";
const char kProjectReadOnlyWarning[] =
    "Warning!  This project file is read-only.\r\n\r\n  Any changes you make to it will not be "
    "saved.";
const char kProjectReadErrorText[] =
    "An error occured while reading the project file.  It may be corrupt or may have been "
    "edited outside of Corvane Studio.";
const char kProjectConvertReadOnlyText[] = "Cannot convert this project.  It is marked read-only.";
const char kProjectNotValidText[] = "The file you selected is not a valid Corvane project file.";
const char kProjectSaveFileErrorText[] =
    "A file error occurred saving the project file.  No changes were made.";
const char kProjectNoAccessText[] =
    "Could not save \"%s\" because you do not have the necessary access privledges.";
const char kCloseProjectDocumentsQuestion[] =
    "Close all open documents associated with this project?";
const char kMissingFileQuestion[] =
    "The file, %s, does not exist or has been moved. Do you want to remove it from the project?";
const char kSignatureSaveFilesQuestion[] =
    "Changing the AST signature requires saving all open application files in the project.  Do "
    "you wish to continue?";
const char kFilesNotUpdatedCaption[] = "Files Not Updated!";
const char kFilesNotUpdatedText[] =
    "One or more files could not be updated.  The file(s) may have been deleted or moved.";
const char kSignatureNotUpdatedText[] =
    "The AST code on one or more files could not be updated.  The file(s) have not been added "
    "to the project.";
// Goes with CanStoreItemName, which refuses the two characters named here. The %s is filled with
// the refused name, so the text must be formatted before it is shown.
const char kProjectNameNotStorableText[] =
    "The name \"%s\" cannot be stored in a project.  Names may not hold \":\" or \"\\\" and must "
    "use only characters of the Western European character set.";

namespace {

// The specification of an action item of an actions window.
TQuerySpecification* SpecificationOf(CActionItem* action) {
    // The action item service can be unset and the action can be null; both give a null
    // specification instead of a crash.
    const auto& items = corvane::shell::Editors().actionItems;
    return items && action != nullptr ? items->GetSpecification(action) : nullptr;
}

constexpr UINT IDS_ROOT_LABEL = 2135;
// TVS_EDITLABELS is what makes the tree send the label edit notifications this view handles.
// TVS_SHOWSELALWAYS keeps the selection visible while the focus is in another window, which
// matters because the commands act on that selection.
constexpr DWORD kProjectTreeStyle = WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES |
                                    TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_EDITLABELS;
// Names longer than this are cut when made unique.
constexpr int kMaxItemNameLength = 256;

// Activation reaches the studio once, however the activations nest.
BOOL g_activatingProjectView = FALSE;

}  // namespace

// Brings a path to the form used for lookups in the project: "C:/work/a.zaf" becomes
// "C:\work\a.zaf". Only the separators change; letter case and relative parts stay as they are.
CString BackslashForm(const CString& path) {
    CString form = path;
    form.Replace('/', '\\');
    return form;
}

// Separators are made alike before comparing, so "src/a.zaf" and "src\a.zaf" match. The comparison
// itself is exact, so letter case counts.
BOOL SameStoredPath(const CString& a, const CString& b) {
    return BackslashForm(a) == BackslashForm(b);
}

// Decides whether a name can be written to the project file and read back as the same name.
// RenameItem asks this before it touches the item, so a refused name leaves the project as it was.
BOOL CanStoreItemName(const CString& name) {
    // "." and ".." are refused whole because they mean directories when read as a path; names that
    // merely contain dots, such as "a.b", pass.
    if (name.IsEmpty() || name == "." || name == "..")
        return FALSE;
    for (int i = 0; i < name.GetLength(); ++i) {
        // The cast matters where char is signed: the byte 0xE9 would be -23, fall below 0x20 and
        // be refused, and the tests against 0x81 and the others could never match.
        const auto c = static_cast<unsigned char>(name[i]);
        // ":" and the separators would read back as paths; the code page leaves these bytes
        // without a character.
        if (c < 0x20 || c == ':' || c == '\\' || c == '/' || c == 0x81 || c == 0x8D || c == 0x8F ||
            c == 0x90 || c == 0x9D)
            return FALSE;
    }
    return TRUE;
}

// One set of dialog hooks for the whole program, built on the first call and returned by
// reference, so a hook set through it is seen by every project view. A hook may be empty:
// CanModifySignature tests for that.
ProjectViewDialogs& ProjectViewDialogServices() {
    static ProjectViewDialogs dialogs;
    return dialogs;
}

// The notification entries in the map below are bound to kItemViewTreeId, the id OnCreate gives
// the tree; with another id there the tree's notifications would miss these handlers. Commands
// that have a handler but no update entry, such as ID_PROJECT_OPEN_ITEM, are enabled by MFC
// itself.
IMPLEMENT_DYNCREATE(CProjectView, CItemView)

BEGIN_MESSAGE_MAP(CProjectView, CItemView)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_ACTIVATE()
ON_MESSAGE(BroadcastMessage, &CProjectView::OnBroadcast)
ON_NOTIFY(TVN_ITEMEXPANDING, kItemViewTreeId, &CProjectView::OnItemExpanding)
ON_NOTIFY(TVN_ITEMEXPANDED, kItemViewTreeId, &CProjectView::OnItemExpanded)
ON_NOTIFY(TVN_SELCHANGED, kItemViewTreeId, &CProjectView::OnSelChanged)
ON_NOTIFY(TVN_KEYDOWN, kItemViewTreeId, &CProjectView::OnKeyDown)
ON_NOTIFY(NM_DBLCLK, kItemViewTreeId, &CProjectView::OnDblClk)
ON_NOTIFY(NM_SETFOCUS, kItemViewTreeId, &CProjectView::OnTreeSetFocus)
ON_MESSAGE(WM_DRAGDROP_ENTER, &CProjectView::OnDragTypeQuery)
ON_MESSAGE(WM_DRAGDROP_BEGIN, &CProjectView::OnDragAllowedQuery)
ON_MESSAGE(WM_DRAGDROP_GETDATA, &CProjectView::OnDragKindQuery)
ON_WM_DROPFILES()
ON_NOTIFY(TVN_BEGINLABELEDIT, kItemViewTreeId, &CProjectView::OnBeginLabelEdit)
ON_NOTIFY(TVN_ENDLABELEDIT, kItemViewTreeId, &CProjectView::OnEndLabelEdit)
ON_MESSAGE(WM_GRIDLIST_DELETE, &CProjectView::OnTreeDeleteKey)
ON_MESSAGE(WM_DRAGDROP_OVER, &CProjectView::OnDropTargetQuery)
ON_MESSAGE(WM_DRAGDROP_MOVE, &CProjectView::OnDropMessage)
ON_MESSAGE(WM_TREEDLX_ENDEDIT, &CProjectView::OnCheckBoxClicked)
ON_COMMAND(ID_PROJECT_OPEN_ITEM, &CProjectView::OnOpenCommand)
ON_COMMAND(ID_PROJECT_AST_SIGNATURE, &CProjectView::OnModifySignatureCommand)
ON_UPDATE_COMMAND_UI(ID_PROJECT_AST_SIGNATURE, &CProjectView::OnUpdateModifySignature)
ON_COMMAND(ID_PROJECT_NEW_FOLDER, &CProjectView::OnNewFolder)
ON_UPDATE_COMMAND_UI(ID_PROJECT_NEW_FOLDER, &CProjectView::OnUpdateNewFolder)
ON_COMMAND(ID_PROJECT_ADD_FILES, &CProjectView::OnAddFiles)
ON_UPDATE_COMMAND_UI(ID_PROJECT_ADD_FILES, &CProjectView::OnUpdateAlways)
ON_COMMAND(ID_PROJECT_ADD_FILES_TO_FOLDER, &CProjectView::OnAddFilesToFolder)
ON_UPDATE_COMMAND_UI(ID_PROJECT_ADD_FILES_TO_FOLDER, &CProjectView::OnUpdateAddFilesToFolder)
ON_COMMAND(ID_PROJECT_REMOVE, &CProjectView::OnRemove)
ON_UPDATE_COMMAND_UI(ID_PROJECT_REMOVE, &CProjectView::OnUpdateRemove)
ON_COMMAND(ID_RENAME_SELECTED, &CProjectView::OnRename)
ON_UPDATE_COMMAND_UI(ID_RENAME_SELECTED, &CProjectView::OnUpdateRename)
ON_COMMAND(ID_EDIT_CLEAR, &CProjectView::OnDelete)
ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR, &CProjectView::OnUpdateDelete)
ON_COMMAND(ID_PROJECT_PRESENTATION_PAGE, &CProjectView::OnPresentationPage)
ON_COMMAND(ID_PROJECT_RESOLVE_DEPENDENCY, &CProjectView::ResolveDependency)
ON_COMMAND(ID_PROJECT_ADD_SITE, &CProjectView::OnAddSite)
ON_UPDATE_COMMAND_UI(ID_PROJECT_ADD_SITE, &CProjectView::OnUpdateAddSite)
ON_COMMAND(ID_PROJECT_DEPLOY, &CProjectView::OnDeploy)
ON_UPDATE_COMMAND_UI(ID_PROJECT_DEPLOY, &CProjectView::OnUpdateDeploy)
ON_COMMAND(ID_PROJECT_DEPLOY_TO, &CProjectView::OnDeployTo)
ON_UPDATE_COMMAND_UI(ID_PROJECT_DEPLOY_TO, &CProjectView::OnUpdateDeploy)
ON_COMMAND(ID_PROJECT_DOWNLOAD, &CProjectView::OnDownload)
ON_UPDATE_COMMAND_UI(ID_PROJECT_DOWNLOAD, &CProjectView::OnUpdateDeploy)
ON_COMMAND(ID_PROJECT_DOWNLOAD_FROM, &CProjectView::OnDownloadFrom)
ON_UPDATE_COMMAND_UI(ID_PROJECT_DOWNLOAD_FROM, &CProjectView::OnUpdateDeploy)
ON_COMMAND(ID_PROJECT_DEFAULT_SITE, &CProjectView::OnDefaultSite)
ON_COMMAND(ID_PROJECT_BROWSE_SITE, &CProjectView::BrowseSite)
ON_UPDATE_COMMAND_UI(ID_PROJECT_BROWSE_SITE, &CProjectView::OnUpdateBrowseSite)
ON_COMMAND_RANGE(ID_SCC_GET_LATEST, ID_SCC_ADD, &CProjectView::OnSccCommand)
END_MESSAGE_MAP()

CProjectView::CProjectView() {
    // With check boxes off, InsertItem does not ask for a file's source control state as it adds
    // the entry.
    tree.SetCheckBoxes(FALSE);
}

CProjectView::~CProjectView() = default;

// The window starts with an empty rectangle, so nothing shows until it is given a size.
BOOL CProjectView::CreateInWorkspace(CWorkspaceWnd* pWorkspace, CWnd* pParent, UINT nID) {
    return CreateViewWindow(pWorkspace, "ProjectView", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0),
                            pParent, nID);
}

// Returning -1 makes Windows abandon the creation of the window. Registering for broadcasts comes
// last, so none can arrive before the tree exists.
int CProjectView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CItemView::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (!tree.Create(kProjectTreeStyle, CRect(0, 0, 0, 0), this, kItemViewTreeId))
        return -1;
    // With several entries selectable at once, the handlers must not take the caret item for the
    // selection; they walk the selected items or take the first one.
    tree.ModifyTreeCtrlStyle(0, TVXS_MULTISEL, FALSE);
    tree.SetIndent(kProjectTreeIndent);
    // Dropped files reach the view, not the tree.
    ::DragAcceptFiles(tree.m_hWnd, FALSE);
    ::DragAcceptFiles(m_hWnd, TRUE);
    // Without the broadcast service the view still opens, but it hears of no outside changes.
    if (CBroadcastNotify* broadcast = AfxGetBroadcast()) {
        // The list ends at the zero, so new codes go before it. A code handled in OnBroadcast has
        // to be listed here as well, or its case is not reached through this registration.
        static const UINT codes[] = {kBroadcastProjectItemsAdded,
                                     kBroadcastProjectItemsDeleted,
                                     kBroadcastProjectOpened,
                                     kBroadcastProject1013,
                                     kBroadcastFolderItemsDownloaded,
                                     kBroadcastDownloadedFileRemoved,
                                     kBroadcastSiteApplied,
                                     kBroadcastAddedToSourceControl,
                                     kBroadcastPropertiesCommand,
                                     kBroadcastSourceControlRefresh,
                                     kBroadcastSourceControlCheckedIn,
                                     kBroadcastSourceControlCheckedOut,
                                     kBroadcastSourceControlAdded,
                                     kBroadcastDataSourceUndefined,
                                     kBroadcastDataSourceDefined,
                                     kBroadcastActionPropertiesChanged,
                                     kBroadcastWorkspace6005,
                                     kBroadcastSiteChosen,
                                     kBroadcastSiteCommand,
                                     kBroadcastApplicationFileOpening,
                                     kBroadcastApplicationFileOpened,
                                     kBroadcastFilePropertiesApplied,
                                     kBroadcastDocumentSaved,
                                     kBroadcastDocumentClosed,
                                     kBroadcastDependencyResolved,
                                     0};
        broadcast->RegisterCodes(this, codes);
    }
    return 0;
}

void CProjectView::OnDestroy() {
    // Its transfers end with the tab; so does the dialog that shows them.
    DestroyTransferProgressDialog();
    // Clearing drops the project without writing it. The path that saves first is
    // OnRemovedFromWorkspace.
    projectDocument.Clear();
    // Done while the window still exists, so the broadcast service keeps no pointer to a view that
    // is going away.
    if (CBroadcastNotify* broadcast = AfxGetBroadcast())
        broadcast->Unregister(this);
    CItemView::OnDestroy();
}

void CProjectView::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
    CItemView::OnActivate(nState, pWndOther, bMinimized);
    // WA_ACTIVE and WA_CLICKACTIVE, activation by keyboard or code and by mouse, are treated
    // alike.
    if (nState == WA_INACTIVE)
        OnDeactivateView();
    else
        OnActivateView();
}

void CProjectView::OnActivateView() {
    // A listener that reacts to the broadcast by moving the focus can bring control back here
    // through OnTreeSetFocus. The flag ends that nested call at once; without it the two could
    // call each other without end. It is shared by all project views, so activating a second one
    // from inside the broadcast is also not announced.
    if (g_activatingProjectView)
        return;
    g_activatingProjectView = TRUE;
    Broadcast(kBroadcastProjectViewActive, reinterpret_cast<LPARAM>(this));
    g_activatingProjectView = FALSE;
}

void CProjectView::OnTreeSetFocus(NMHDR* pNMHDR, LRESULT* pResult) {
    (void)pNMHDR;
    // Clicking into the tree may give it the focus without a WM_ACTIVATE for the view, so taking
    // the focus counts as activation too.
    OnActivateView();
    *pResult = 0;
}

BOOL CProjectView::CanDelete() {
    return CanRemove();
}

void CProjectView::FillContextMenu(CMenu* pMenu, int x, int y) {
    // The base entries go in first, so the project's own entries are added to a menu that is
    // already filled.
    CItemView::FillContextMenu(pMenu, x, y);
    AddProjectMenuEntries(pMenu);
}

void CProjectView::OnRemovedFromWorkspace(CWorkspaceWnd* pWorkspace) {
    (void)pWorkspace;
    // The save has to come before Clear, since afterwards there would be no project content left
    // to write.
    SaveProjectDocument();
    projectDocument.Clear();
    if (tree.GetSafeHwnd() != nullptr)
        tree.DeleteAllItems();
}

// ---- Helpers ----------------------------------------------------------------------------------

void CProjectView::Broadcast(UINT code, LPARAM data, BOOL post) {
    // Does nothing when the broadcast service is absent, so callers need not test for it. The data
    // is passed as a bare LPARAM: sender and receiver must agree for each code on its type and on
    // who frees it.
    if (CBroadcastNotify* broadcast = AfxGetBroadcast())
        broadcast->Broadcast(code, data, post);
}

BOOL CProjectView::CheckOutProject(BOOL labelEditForm) {
    return labelEditForm ? projectDocument.CheckOutForEdit(TRUE, FALSE, TRUE)
                         : projectDocument.CheckOutForEdit(FALSE, TRUE, TRUE);
}

int CProjectView::SaveProjectDocument() {
    return projectDocument.Save();
}

HTREEITEM CProjectView::GetRootTreeItem() const {
    // Null before the tree window is created and after it is gone, so the walks that start here
    // simply find nothing.
    return tree.GetSafeHwnd() != nullptr ? tree.GetRootItem() : nullptr;
}

void CProjectView::SelectOnly(HTREEITEM hItem) {
    // In a multiple-selection tree, selecting one entry does not by itself deselect the others, so
    // the old selection is cleared first. A null item therefore means "select nothing". Caret and
    // anchor move along, so later keyboard and range selection start from the new entry.
    tree.ClearSelection();
    if (hItem == nullptr)
        return;
    tree.SelectItem(hItem, TVXSEL_SELECT | TVXSEL_CARET | TVXSEL_ANCHOR);
    tree.EnsureVisible(hItem);
}

namespace {

// The next tree item in tree order (children first), or null after the last.
HTREEITEM NextInTreeOrder(const CTreeCtrl& tree, HTREEITEM hItem) {
    if (HTREEITEM child = tree.GetChildItem(hItem))
        return child;
    // With no child to go down to, the walk takes the next sibling, or climbs until an ancestor
    // has one. In root(A(a1, a2), B) the order is root, A, a1, a2, B: after a2 the climb reaches
    // A, whose sibling is B. Climbing past the root gives null.
    for (HTREEITEM h = hItem; h != nullptr; h = tree.GetParentItem(h)) {
        if (HTREEITEM next = tree.GetNextSiblingItem(h))
            return next;
    }
    return nullptr;
}

}  // namespace

// The position counts every entry from the root at 0, including those inside collapsed folders, so
// it does not depend on what is open. TreeItemAt turns it back into an entry, as long as the tree
// has not changed in between. An entry that is not in the tree gives -1.
int CProjectView::TreeIndexOf(HTREEITEM hItem) const {
    int index = 0;
    for (HTREEITEM h = GetRootTreeItem(); h != nullptr; h = NextInTreeOrder(tree, h), ++index) {
        if (h == hItem)
            return index;
    }
    return -1;
}

HTREEITEM CProjectView::TreeItemAt(int index) const {
    HTREEITEM last = nullptr;
    int at = 0;
    for (HTREEITEM h = GetRootTreeItem(); h != nullptr; h = NextInTreeOrder(tree, h), ++at) {
        if (at == index)
            return h;
        last = h;
    }
    // An index past the end gives the last entry, which suits putting the selection back after
    // entries were removed: in a tree of five, index 9 gives the one at 4. A negative index also
    // ends here, and an empty tree gives null.
    return last;
}

CProjectItem* CProjectView::FindItemByPath(const CString& path, CProjectItemFolder* within) {
    // Without a folder the whole project is searched. An empty path finds nothing, and the path
    // may be written with either separator.
    CProjectItemFolder* folder = within != nullptr ? within : projectDocument.GetRootFolder();
    return path.IsEmpty() ? nullptr : folder->FindFileByPath(BackslashForm(path), TRUE);
}

// ---- Inserting --------------------------------------------------------------------------------

int CProjectView::GetProjectItemImage(CProjectItem* item) {
    int image = GetItemImage(item);
    // A file the project lists but the disk no longer has is shown ghosted.
    if (item != nullptr && item->IsFile() && (item->m_dwFlags & kProjectItemMissing) != 0) {
        // The ghosted picture is made once for each image index and then reused. If it cannot be
        // made, the normal picture is returned.
        if (GetGhostImage(image) < 0)
            AddGhostImage(image);
        if (GetGhostImage(image) >= 0)
            image = GetGhostImage(image);
    }
    return image;
}

HTREEITEM CProjectView::InsertItem(HTREEITEM hParent, CProjectItem* item, int nImage,
                                   int nSelectedImage, BOOL bSkipFolderCheck) {
    if (item == nullptr)
        return nullptr;
    // -1 asks for the item's own picture and also replaces the nSelectedImage passed in, so a
    // caller cannot set the selected picture alone.
    if (nImage == -1) {
        nImage = GetProjectItemImage(item);
        nSelectedImage = nImage;
    }
    // The old value is put back instead of FALSE, so an insert nested in another does not end the
    // outer one's state early. While the flag is set, the expand handlers leave the folder's
    // stored open state alone.
    const BOOL wasInserting = insertingItem;
    insertingItem = TRUE;
    const HTREEITEM hItem =
        CItemView::InsertItem(hParent, item, nImage, nSelectedImage, bSkipFolderCheck);
    insertingItem = wasInserting;
    if (hItem != nullptr && item->IsFile() && tree.GetCheckBoxes())
        UpdateSccState(static_cast<CProjectItemFile*>(item)->m_strPath);
    return hItem;
}

// Puts an item into a folder and shows it. Pass TRUE for alreadyInFolder when the document has
// already attached the item; the uniqueness test and AddChild are then skipped. The item is not
// deleted here when it is refused.
HTREEITEM CProjectView::AddItemToFolder(CProjectItemFolder* folder, CProjectItem* item,
                                        BOOL alreadyInFolder) {
    if (folder == nullptr || item == nullptr)
        return nullptr;
    const HTREEITEM hFolder = FindItem(folder);
    if (!alreadyInFolder) {
        // Tested before AddChild, so a refused item leaves the folder unchanged.
        if (!projectDocument.IsItemUnique(item))
            return nullptr;
        if (!folder->AddChild(item, FALSE, FALSE))
            return nullptr;
        item->m_pParent = folder;
    }
    // The folder has no entry of its own, so there is nowhere to show the item. It stays in the
    // document all the same, so a null result does not prove that the item was not added.
    if (hFolder == nullptr)
        return nullptr;
    return InsertItem(hFolder, item);
}

// Takes an item out of tree and document and saves the project. Fixed items and the standard
// folders are refused. TRUE means the item was allowed to go, even if it had no parent to be taken
// from.
BOOL CProjectView::RemoveItem(CProjectItem* item) {
    if (item == nullptr || (item->m_dwFlags & (kProjectItemFixed | kProjectItemStandard)) != 0)
        return FALSE;
    CProjectItemFolder* pages = projectDocument.GetPagesFolder();
    // A file below the pages folder has a twin with the same path below the files folder. Removing
    // the page entry keeps the twin but clears its page mark, so that it no longer counts as a
    // presentation page.
    if (!item->IsFolder() && pages != nullptr && item->IsDescendantOf(pages)) {
        CProjectItem* twin = projectDocument.GetFilesFolder()->FindFileByPath(
            static_cast<CProjectItemFile*>(item)->m_strPath, TRUE);
        if (twin != nullptr && twin->IsFile())
            static_cast<CProjectItemFile*>(twin)->m_dwPresentationPage = 0;
    }
    if (CProjectItemFolder* parent = item->m_pParent) {
        // Sent while the item still exists, because receivers read it through the pointer. This
        // view receives the code too: its handler releases the item's dependencies and rebuilds
        // the dependency folders.
        Broadcast(kBroadcastProjectItemsDeleted, reinterpret_cast<LPARAM>(item));
        // The entries go before the items: deleting an entry reports on the items below it.
        const HTREEITEM hItem = FindItem(item);
        // Membership is tested again because the broadcast's handlers have run and may have
        // changed the folders. The entry is likewise looked up only after the broadcast, since
        // rebuilding the dependency folders can replace tree handles taken earlier.
        if (parent->Contains(item, FALSE)) {
            if (hItem != nullptr)
                tree.DeleteItem(hItem);
            parent->RemoveChild(item, TRUE);
        }
    }
    SaveProjectDocument();
    return TRUE;
}

// Returns FALSE with the old name in place when the new one is empty, cannot be stored or is
// already taken. On success listeners are told and the project is saved.
BOOL CProjectView::RenameItem(CProjectItem* item, const CString& newName) {
    if (item == nullptr || newName.IsEmpty() || !CanStoreItemName(newName))
        return FALSE;
    if (item->m_pParent != nullptr) {
        const CString oldName = item->m_strName;
        // IsItemUnique judges the item as it stands, so the new name has to be on it during the
        // test and the old one is put back if it fails. The root has no parent and skips the test.
        item->m_strName = newName;
        if (!projectDocument.IsItemUnique(item)) {
            item->m_strName = oldName;
            return FALSE;
        }
    }
    item->m_strName = newName;
    Broadcast(kBroadcastProjectItemLabelEdited, reinterpret_cast<LPARAM>(item));
    SaveProjectDocument();
    return TRUE;
}

// Changes name until it is unique for this item, by putting a counter at its end.
void CProjectView::MakeUniqueItemName(CProjectItem* item, CString& name) {
    if (item == nullptr)
        return;
    const CString original = item->m_strName;
    item->m_strName = name;
    if (projectDocument.IsItemUnique(item)) {
        // A name that is free is left as it came, and the item gets its own name back. On the
        // numbering path below, the item instead ends up carrying the new name, so callers must
        // not assume it is unchanged.
        item->m_strName = original;
        return;
    }
    CString base = name;
    // Digits at the end are dropped first, so "Folder12" is numbered from "Folder" and does not
    // become "Folder121". A name of digits only, such as "2024", leaves an empty base and yields
    // "1", "2" and so on.
    while (!base.IsEmpty() && base[base.GetLength() - 1] >= '0' &&
           base[base.GetLength() - 1] <= '9')
        base = base.Left(base.GetLength() - 1);
    CString candidate;
    // Counting starts at 1 on each call, so gaps are filled: if "Folder12" is taken but "Folder1"
    // is free, the result is "Folder1".
    for (long counter = 1;; ++counter) {
        CString number;
        number.Format("%ld", counter);
        CString stem = base;
        bool last = false;
        // The stem gives way to the number, not the other way round. A base of 256 characters with
        // counter 1 would be 257 long, so it is cut to 255 and the result is exactly 256; from 10
        // on it is cut to 254.
        if (stem.GetLength() + number.GetLength() > kMaxItemNameLength) {
            const int keep = kMaxItemNameLength - number.GetLength();
            if (keep <= 0) {
                candidate = base;
                last = true;
            } else {
                stem = stem.Left(keep);
            }
        }
        if (!last)
            candidate = stem + number;
        item->m_strName = candidate;
        if (last || projectDocument.IsItemUnique(item))
            break;
    }
    name = candidate;
    item->m_strName = candidate;
}

// ---- Collecting -------------------------------------------------------------------------------

int CProjectView::CollectItems(DWORD mask, CProjectItemList& list, int selection,
                               BOOL withAncestors, BOOL wholeProject) {
    // The selection argument filters by state: 1 takes selected items, 0 unselected ones and -1
    // both. The list gets pointers to the project's own items, so the caller must not delete them.
    // The result is the number collected.
    list.RemoveAll();
    const HTREEITEM hRoot = GetRootTreeItem();
    if (hRoot == nullptr)
        return 0;
    const BOOL rootSelected = tree.IsSelected(hRoot);
    // The root is handled here because the recursive walk starts at its children. Its state was
    // read into rootSelected before the temporary deselection below.
    if ((mask & kProjectKindRoot) != 0) {
        const BOOL matches = selection == -1 || (selection == 1 && rootSelected) ||
                             (selection == 0 && !rootSelected);
        if (matches && GetItemObject(hRoot) != nullptr)
            list.AddTail(GetItemObject(hRoot));
    }
    // A selected root would make every item count as selected.
    const BOOL deselectRoot = rootSelected && withAncestors && !wholeProject;
    // Lifted only for the walk and put back after it. With the root and one folder selected, just
    // that folder's contents then count. With wholeProject the root stays selected, so everything
    // below it counts.
    if (deselectRoot)
        tree.SelectItem(hRoot, TVXSEL_DESELECT);
    CollectItemsUnder(hRoot, mask, list, selection, withAncestors);
    if (deselectRoot)
        tree.SelectItem(hRoot, TVXSEL_SELECT);
    return static_cast<int>(list.GetCount());
}

void CProjectView::CollectItemsUnder(HTREEITEM hParent, DWORD mask, CProjectItemList& list,
                                     int selection, BOOL withAncestors) {
    for (HTREEITEM h = tree.GetChildItem(hParent); h != nullptr; h = tree.GetNextSiblingItem(h)) {
        // Children are collected before the entry itself, so in the list a folder follows its
        // contents.
        if (tree.ItemHasChildren(h) || tree.GetChildItem(h) != nullptr)
            CollectItemsUnder(h, mask, list, selection, withAncestors);
        if (GetNodeKind(h) != kItemNodeProjectItem)
            continue;
        CProjectItem* item = GetItemObject(h);
        if (item == nullptr || !item->MatchesKindMask(mask))
            continue;
        BOOL selected = tree.IsSelected(h);
        // An item below a selected folder counts as selected when ancestors are asked for. The
        // climb stops at the first selected ancestor.
        if (!selected && withAncestors) {
            for (HTREEITEM up = tree.GetParentItem(h); up != nullptr && !selected;
                 up = tree.GetParentItem(up))
                selected = tree.IsSelected(up);
        }
        if (selection == -1 || (selection == 1 && selected) || (selection == 0 && !selected))
            list.AddTail(item);
    }
}

// Tells whether the action lies in an application or class file that belongs to this project. An
// action without a document, or one in a file that was never saved and so has no path, gives
// FALSE.
BOOL CProjectView::FindZafItemForAction(CActionItem* actionItem) {
    if (actionItem == nullptr)
        return FALSE;
    // The file that holds the action, which need not be the active one.
    const auto& items = corvane::shell::Editors().actionItems;
    CZeltaActionDocument* document = items ? items->GetActionDocument(actionItem) : nullptr;
    if (document == nullptr)
        return FALSE;
    const CString path = static_cast<CDocument*>(document)->GetPathName();
    if (path.IsEmpty())
        return FALSE;
    CProjectItem* item = projectDocument.GetRootFolder()->FindFileByPath(path, TRUE);
    return item != nullptr && (item->IsZAF() || item->IsZCF());
}

int CProjectView::CollectFileItems(CProjectItemList& list, int& startIndex, BOOL startOption,
                                   BOOL fromRoot) {
    // The list is filled with new copies that carry only name and path, unlike CollectItems, which
    // hands out the project's own items. The caller owns the copies. The list is not emptied
    // first.
    startIndex = 0;
    HTREEITEM hStart = GetRootTreeItem();
    if (!fromRoot) {
        HTREEITEM hCaret = tree.GetFocusedItem();
        if (hCaret != nullptr && startOption) {
            hStart = hCaret;
        } else if (hCaret != nullptr) {
            // Climbs from the focused entry to its ancestor directly below the root: from root >
            // Files > sub > a.zaf it ends at Files. An entry at that level, or the root itself,
            // stays as it is.
            while (tree.GetParentItem(hCaret) != nullptr &&
                   tree.GetParentItem(tree.GetParentItem(hCaret)) != nullptr)
                hCaret = tree.GetParentItem(hCaret);
            hStart = hCaret;
        }
    }
    CProjectItemFolder* files = projectDocument.GetFilesFolder();
    BOOL started = FALSE;
    for (HTREEITEM h = GetRootTreeItem(); h != nullptr; h = NextInTreeOrder(tree, h)) {
        if (h == hStart) {
            // Entries above the start are skipped, so startIndex is the number of entries the list
            // held when the walk reached the start.
            started = TRUE;
            startIndex = static_cast<int>(list.GetCount());
        }
        if (!started || GetNodeKind(h) != kItemNodeProjectItem)
            continue;
        CProjectItem* item = GetItemObject(h);
        // Only files below the files folder count. A presentation page's entry for the same file
        // lies elsewhere and would otherwise bring it in twice.
        if (item == nullptr || !item->IsFile() || !item->IsDescendantOf(files))
            continue;
        const CString& path = static_cast<CProjectItemFile*>(item)->m_strPath;
        CProjectItemFile* copy = nullptr;
        switch (GetFileKind(path)) {
            case kFileKindApplication:
                copy = new CProjectItemZAF(nullptr, 0);
                break;
            case kFileKindClass:
                copy = new CProjectItemZCF(nullptr, 0);
                break;
            case kFileKindText:
                copy = new CProjectItemText(nullptr, 0);
                break;
            default:
                break;
        }
        // Files of other kinds, pictures for example, have no matching copy type and are left out.
        if (copy == nullptr)
            continue;
        copy->m_strName = item->m_strName;
        copy->m_strPath = path;
        list.AddTail(copy);
    }
    return static_cast<int>(list.GetCount());
}

// Makes the tree entries of the two dependency folders match the document, which must be updated
// first. Tree handles below these folders are invalid afterwards, so no caller may keep one across
// this call.
void CProjectView::RefreshDependencyFolders() {
    for (CProjectItemFolder* folder :
         {projectDocument.GetDataSourcesFolder(), projectDocument.GetObjectsFolder()}) {
        if (folder == nullptr)
            continue;
        HTREEITEM hFolder = FindItem(folder);
        if (hFolder == nullptr)
            continue;
        // Every entry is dropped and the walk then inserts each item again, so entries whose item
        // has gone disappear without being compared one by one.
        DeleteChildren(hFolder);
        HTREEITEM cursor = hFolder;
        CProjectItemIterator walk(folder, kProjectKindAll);
        walk.WalkTree(&CItemView::InsertMissingItem, this, &cursor, nullptr);
    }
}

// The root stands before all other entries, so if it is selected it is the first selected one.
// Others may be selected along with it.
BOOL CProjectView::IsRootSelected() {
    const HTREEITEM hFirst = tree.GetSafeHwnd() != nullptr ? tree.GetFirstSelectedItem() : nullptr;
    return hFirst != nullptr && hFirst == GetRootTreeItem();
}

void CProjectView::SetStandardFolderImages() {
    const struct {
        CProjectItemFolder* folder;
        int image;
    } standard[] = {{projectDocument.GetFilesFolder(), kProjectImageFiles},
                    {projectDocument.GetPagesFolder(), kProjectImagePages},
                    {projectDocument.GetDataSourcesFolder(), kProjectImageDataSources},
                    {projectDocument.GetObjectsFolder(), kProjectImageObjects},
                    {projectDocument.GetSitesFolder(), kProjectImageSites}};
    for (const auto& entry : standard) {
        if (entry.folder == nullptr)
            continue;
        CProjectItemImage image;
        image.value = static_cast<UINT_PTR>(entry.image);
        // The picture is stored on the folder for entries made later, and set on the entry that
        // already exists, which would otherwise keep the old one until the tree is refilled.
        entry.folder->SetImage(image);
        if (HTREEITEM hFolder = FindItem(entry.folder))
            tree.SetItemImage(hFolder, entry.image, entry.image);
    }
}

// ---- Tree notifications -----------------------------------------------------------------------

void CProjectView::OnItemExpanding(NMHDR* pNMHDR, LRESULT* pResult) {
    const auto* tv = reinterpret_cast<NMTREEVIEW*>(pNMHDR);
    *pResult = 0;
    const HTREEITEM hItem = tv->itemNew.hItem;
    CProjectItem* item =
        GetNodeKind(hItem) == kItemNodeProjectItem ? GetItemObject(hItem) : nullptr;
    // The low two bits hold the basic action. Masking removes extra flags such as
    // TVE_COLLAPSERESET, which would make a plain comparison fail.
    if ((tv->action & 3) == TVE_COLLAPSE) {
        if (insertingItem || item == nullptr || !item->IsFolder())
            return;
        auto* folder = static_cast<CProjectItemFolder*>(item);
        // A result of TRUE forbids the collapse. The root and folders not marked collapsible stay
        // open, and their expanded flag is left as it is.
        if (hItem == GetRootTreeItem() || (folder->m_dwFolderFlags & kFolderCollapsible) == 0) {
            *pResult = TRUE;
            return;
        }
        folder->SetFolderFlags(kFolderExpanded, FALSE);
        return;
    }
    if ((tv->action & 3) != TVE_EXPAND || item == nullptr)
        return;
    // An object's children are created when it is first opened, which keeps filling the tree
    // cheap. Once it has children they are not created again; one that got none is tried again at
    // the next opening.
    if (item->IsObject() && tree.GetChildItem(hItem) == nullptr)
        PopulateObject(hItem);
    else if (item->IsFolder() && !insertingItem)
        static_cast<CProjectItemFolder*>(item)->SetFolderFlags(kFolderExpanded, TRUE);
}

void CProjectView::OnItemExpanded(NMHDR* pNMHDR, LRESULT* pResult) {
    const auto* tv = reinterpret_cast<NMTREEVIEW*>(pNMHDR);
    *pResult = 0;
    CProjectItem* item = GetItemObject(tv->itemNew.hItem);
    // Entries that are not folders, and folders whose flags have the highest bit set, keep their
    // picture when opened or closed.
    if (item == nullptr || !item->IsFolder() || static_cast<LONG>(item->m_dwFlags) < 0)
        return;
    const BOOL open = (tv->action & 3) == TVE_EXPAND;
    if (insertingItem) {
        // While the tree is filled nothing is scrolled into view.
        const int picture = open ? kItemImageFolderOpen : kItemImageFolderClosed;
        tree.SetItemImage(tv->itemNew.hItem, picture, picture);
    } else {
        UpdateExpandImage(tv->itemNew.hItem, open);
    }
}

void CProjectView::OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult) {
    (void)pNMHDR;
    *pResult = 0;
    CProjectItemList selected;
    CollectItems(kProjectKindAll, selected, 1, FALSE, FALSE);
    // The list is in tree order; the first selected item decides.
    const HTREEITEM hFirst = tree.GetFirstSelectedItem();
    CProjectItem* first = hFirst != nullptr ? GetItemObject(hFirst) : nullptr;
    // If the first selected item is a data source, or an object that does not lie directly in the
    // objects folder, an empty list goes out. Listeners then see no selection, whatever else is
    // selected.
    if (first != nullptr &&
        (first->IsDataSource() ||
         (first->IsObject() && first->m_pParent != projectDocument.GetObjectsFolder())))
        selected.RemoveAll();
    // The list is a local variable passed by address, so receivers have to read it during the
    // broadcast and must not keep the pointer.
    Broadcast(kBroadcastProjectSelectionChanged, reinterpret_cast<LPARAM>(&selected));
}

// For TVN_KEYDOWN a nonzero result keeps the typed character out of the tree's incremental search.
void CProjectView::OnKeyDown(NMHDR* pNMHDR, LRESULT* pResult) {
    (void)pNMHDR;
    *pResult = 1;
}

void CProjectView::OnDblClk(NMHDR* pNMHDR, LRESULT* pResult) {
    (void)pNMHDR;
    *pResult = 0;
    const HTREEITEM hFirst = tree.GetFirstSelectedItem();
    CProjectItem* item = hFirst != nullptr ? GetItemObject(hFirst) : nullptr;
    // Folders are left alone: with the result at 0 the tree goes on to its own double-click
    // handling, which opens or closes them.
    if (item != nullptr && !item->IsFolder())
        OpenItem(item);
}

LRESULT CProjectView::OnDragTypeQuery(WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    return (wParam & kItemDragProjectItems) != 0 ? TRUE : FALSE;
}

LRESULT CProjectView::OnDragAllowedQuery(WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    // The items come as an array of tree handles closed by a null handle.
    const auto* items = reinterpret_cast<const HTREEITEM*>(lParam);
    if (items == nullptr)
        return FALSE;
    CProjectItemFolder* dataSources = projectDocument.GetDataSourcesFolder();
    for (; *items != nullptr; ++items) {
        CProjectItem* item = GetItemObject(*items);
        // One item that may be dragged is enough to allow the whole drag. Items below the data
        // sources folder, and those whose flags have the highest bit set, do not count towards it.
        if (item != nullptr && static_cast<LONG>(item->m_dwFlags) >= 0 &&
            (dataSources == nullptr || !item->IsDescendantOf(dataSources)))
            return TRUE;
    }
    return FALSE;
}

LRESULT CProjectView::OnDragKindQuery(WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    (void)lParam;
    // A single selected object makes the whole drag an object drag, even if files are selected
    // with it.
    for (HTREEITEM h = tree.GetFirstSelectedItem(); h != nullptr; h = tree.GetNextSelectedItem(h)) {
        CProjectItem* item = GetItemObject(h);
        if (item != nullptr && item->IsObject())
            return kItemDragObject;
    }
    return kItemDragProjectItems;
}

void CProjectView::OnOpenCommand() {
    OnOpen();
}

void CProjectView::OnModifySignatureCommand() {
    ModifyProjectSignature();
}

void CProjectView::OnUpdateAlways(CCmdUI* pCmdUI) {
    pCmdUI->Enable(TRUE);
}

// The command depends only on whether a dialog for it has been supplied, not on the selection or
// on an open project.
BOOL CProjectView::CanModifySignature() const {
    return ProjectViewDialogServices().runModifySignature ? TRUE : FALSE;
}

void CProjectView::OnUpdateModifySignature(CCmdUI* pCmdUI) {
    pCmdUI->Enable(CanModifySignature());
}

// ---- Broadcasts -------------------------------------------------------------------------------

LRESULT CProjectView::OnBroadcast(WPARAM wParam, LPARAM lParam) {
    // The code decides what lParam points to and whether it is freed here. The cases that delete
    // their data take ownership, so the sender must have allocated it with new and must not use it
    // afterwards.
    switch (static_cast<UINT>(wParam)) {
        case kBroadcastProjectItemsAdded:
            if (lParam != 0)
                projectDocument.AddFileDependencies(reinterpret_cast<CProjectItem*>(lParam));
            RefreshDependencyFolders();
            return 0;
        case kBroadcastProjectItemsDeleted:
            // The dependencies are released while the item still exists; RemoveItem sends this
            // code before it takes the item out for that reason.
            if (lParam != 0)
                projectDocument.ReleaseItemDependencies(reinterpret_cast<CProjectItem*>(lParam));
            RefreshDependencyFolders();
            return 0;
        case kBroadcastProjectOpened:
        case kBroadcastProject1013:
            UpdateAllSccStates();
            return 0;
        case kBroadcastFolderItemsDownloaded: {
            auto* items = reinterpret_cast<CProjectItemList*>(lParam);
            if (items == nullptr)
                return 0;
            // The new files go into the parent of the first listed item, so the sender is expected
            // to send items of one folder only.
            if (!items->IsEmpty() && items->GetHead() != nullptr) {
                CStringList paths;
                items->GetPathList(paths);
                AddFiles(items->GetHead()->m_pParent, paths);
            }
            // The listed items only carry the paths to AddFiles. They are deleted one by one
            // because emptying the list would not free them, and then the list itself goes.
            for (POSITION pos = items->GetHeadPosition(); pos != nullptr;)
                delete items->GetNext(pos);
            delete items;
            return 0;
        }
        case kBroadcastDownloadedFileRemoved: {
            auto* paths = reinterpret_cast<CStringList*>(lParam);
            if (paths != nullptr)
                RemoveItemsByPath(*paths);
            // A null pointer may reach this line; deleting it does nothing.
            delete paths;
            return 0;
        }
        case kBroadcastSiteApplied:
            SaveProjectDocument();
            return 0;
        case kBroadcastAddedToSourceControl:
            PopulateTree();
            return 0;
        case kBroadcastPropertiesCommand: {
            const HTREEITEM hFirst = tree.GetFirstSelectedItem();
            CProjectItem* first = hFirst != nullptr ? GetItemObject(hFirst) : nullptr;
            if (first != nullptr && first->IsFile())
                OnPresentationPage();
            return 0;
        }
        case kBroadcastSourceControlRefresh:
            // Here no list means that every file's state is refreshed. For the check-in, check-out
            // and add codes below, no list means there is nothing to do.
            if (lParam != 0)
                UpdateSccStates(*reinterpret_cast<const CStringList*>(lParam));
            else
                UpdateAllSccStates();
            return 0;
        case kBroadcastSourceControlCheckedIn:
        case kBroadcastSourceControlCheckedOut:
        case kBroadcastSourceControlAdded:
            if (lParam != 0)
                UpdateSccStates(*reinterpret_cast<const CStringList*>(lParam));
            return 0;
        case kBroadcastDataSourceUndefined: {
            // The window with the focus is remembered so that rebuilding the folders does not take
            // the user out of the editor. It may have been destroyed in the meantime, hence the
            // IsWindow test before the focus goes back.
            CWnd* focus = CWnd::GetFocus();
            auto* action = reinterpret_cast<CActionItem*>(lParam);
            if (FindZafItemForAction(action)) {
                projectDocument.AddActionDependencies(SpecificationOf(action));
                RefreshDependencyFolders();
            }
            if (focus != nullptr && ::IsWindow(focus->m_hWnd))
                focus->SetFocus();
            return 0;
        }
        case kBroadcastDataSourceDefined: {
            auto* action = reinterpret_cast<CActionItem*>(lParam);
            if (FindZafItemForAction(action)) {
                projectDocument.RemoveActionDependencies(SpecificationOf(action));
                RefreshDependencyFolders();
            }
            return 0;
        }
        case kBroadcastWorkspace6005:
            if (GetActiveWorkspaceView() == this) {
                OnRemove();
                projectDocument.AddFileDependencies(reinterpret_cast<CProjectItem*>(lParam));
                RefreshDependencyFolders();
            }
            return 0;
        case kBroadcastSiteChosen:
            AddSites(reinterpret_cast<CProjectItemList*>(lParam));
            return 0;
        case kBroadcastSiteCommand:
            OnSiteChanged(reinterpret_cast<CProjectItemSite*>(lParam));
            return 0;
        case kBroadcastApplicationFileOpening: {
            const auto* path = reinterpret_cast<LPCSTR>(lParam);
            // The item lets go of its document before the file opens, and gets one again when
            // kBroadcastApplicationFileOpened follows. The path here is a plain string that stays
            // with its sender, while the later code passes a CString that is deleted on arrival.
            CProjectItem* item = path != nullptr ? FindItemByPath(path) : nullptr;
            if (item != nullptr && item->IsZAF())
                static_cast<CProjectItemZAF*>(item)->ReleaseDocument();
            else if (item != nullptr && item->IsZCF())
                static_cast<CProjectItemZCF*>(item)->ReleaseDocument();
            return 0;
        }
        case kBroadcastApplicationFileOpened: {
            auto* path = reinterpret_cast<CString*>(lParam);
            CProjectItem* item = path != nullptr ? FindItemByPath(*path) : nullptr;
            if (item != nullptr && item->IsZAF())
                static_cast<CProjectItemZAF*>(item)->GetDocument(FALSE);
            else if (item != nullptr && item->IsZCF())
                static_cast<CProjectItemZCF*>(item)->GetDocument(FALSE);
            delete path;
            return 0;
        }
        case kBroadcastFilePropertiesApplied: {
            // The datum is the file object whose header changed, not a document.
            const auto* model = reinterpret_cast<const TZeltaFile*>(lParam);
            if (model == nullptr)
                return 0;
            CProjectItemFolder* root = projectDocument.GetRootFolder();
            CProjectItem* item =
                root != nullptr ? root->FindAppFileItemByDocument(model, TRUE) : nullptr;
            CProjectDocumentAccess* access = GetProjectDocumentAccess();
            // The item may not hold this document itself when an editor has the file open. The
            // open documents are then searched for the one with this model, and its path leads to
            // the item.
            if (item == nullptr && root != nullptr && access != nullptr) {
                CList<CDocument*, CDocument*> documents;
                access->GetOpenActionDocuments(documents);
                for (POSITION pos = documents.GetHeadPosition();
                     pos != nullptr && item == nullptr;) {
                    CDocument* document = documents.GetNext(pos);
                    if (access->GetModel(document) == model)
                        item = FindItemByPath(access->GetPathName(document));
                }
            }
            if (item != nullptr && item->IsZAF()) {
                auto* file = static_cast<CProjectItemZAF*>(item);
                file->SetModified(TRUE);
                // No editor shows the file: nobody would ask to save it and Ctrl+S cannot
                // reach it, so the change is written now rather than by whatever saves the
                // project next, unasked.
                if (file->OwnsDocument())
                    file->SaveDocument();
            }
            return 0;
        }
        case kBroadcastDocumentSaved: {
            const auto* path = reinterpret_cast<LPCSTR>(lParam);
            // Saving a file outside the project changes none of the project's dependencies, so the
            // rebuild is skipped for it.
            if (path != nullptr && FindItemByPath(path) != nullptr)
                RefreshDependencyFolders();
            return 0;
        }
        case kBroadcastDocumentClosed: {
            // The closed window's document is gone: an item that refers to it lets it go unread.
            const auto* path = reinterpret_cast<LPCSTR>(lParam);
            CProjectItem* item = path != nullptr ? FindItemByPath(path) : nullptr;
            if (item != nullptr && item->IsZAF())
                static_cast<CProjectItemZAF*>(item)->ReleaseDocument();
            else if (item != nullptr && item->IsZCF())
                static_cast<CProjectItemZCF*>(item)->ReleaseDocument();
            return 0;
        }
        case kBroadcastDependencyResolved:
            RefreshDependencyFolders();
            return 0;
        default:
            break;
    }
    // Codes without a case of their own, such as kBroadcastActionPropertiesChanged, go to the base
    // class.
    return CItemView::OnBroadcast(wParam, lParam);
}

// ---- The shell's project operations -----------------------------------------------------------

BOOL CProjectView::IsProjectEmpty() {
    // Having no project open, seen by its empty path, also counts as empty.
    return projectDocument.GetPathName().IsEmpty() || projectDocument.IsEmpty();
}

CString CProjectView::GetProjectPath() {
    return projectDocument.GetPathName();
}

// Returns TRUE when the file is in the project afterwards, including when it was there before, and
// FALSE for an empty path, with no project open or when the document refuses it. It does not save
// the project; SaveProject does that.
BOOL CProjectView::AddFileToProject(LPCSTR lpszPath) {
    if (lpszPath == nullptr || *lpszPath == '\0' || projectDocument.GetPathName().IsEmpty())
        return FALSE;
    CProjectItemFolder* files = projectDocument.GetFilesFolder();
    if (FindItemByPath(lpszPath, files) != nullptr)
        return TRUE;
    CProjectItem* item = projectDocument.AddFileToProject(files, BackslashForm(lpszPath));
    if (item == nullptr)
        return FALSE;
    // The document has already attached the item, so only the tree entry is missing. The broadcast
    // goes out only once that entry exists; this view then answers it by collecting the file's
    // dependencies.
    if (AddItemToFolder(files, item, TRUE) != nullptr)
        Broadcast(kBroadcastProjectItemsAdded, reinterpret_cast<LPARAM>(item));
    return TRUE;
}

int CProjectView::SaveProject() {
    return SaveProjectDocument();
}

// Only entries that are themselves selected count: a file in a selected folder is left out unless
// it is selected too.
int CProjectView::CollectSelectedPaths(BOOL bIncludeFolders, CStringList& paths) {
    paths.RemoveAll();
    CProjectItemList items;
    CollectItems(bIncludeFolders ? (kProjectKindAnyFile | kProjectKindFolder) : kProjectKindAnyFile,
                 items, 1, FALSE, FALSE);
    items.GetPathList(paths);
    return static_cast<int>(paths.GetCount());
}

CDocument* CProjectView::GetProjectDocument() {
    // Points at a member of the view, so it is valid only while the view exists and must not be
    // deleted.
    return &projectDocument;
}

void CProjectView::ResolveDependencies(const TDependencyList& dependencies) {
    (void)dependencies;
    // The project's folders follow the application files themselves (0x7003 and 0x7005).
    RefreshDependencyFolders();
}

int CProjectView::CollectItemPaths(DWORD kindMask, int selection, BOOL withAncestors,
                                   BOOL wholeProject, CStringList& paths) {
    paths.RemoveAll();
    CProjectItemList items;
    CollectItems(kindMask, items, selection, withAncestors, wholeProject);
    for (POSITION pos = items.GetHeadPosition(); pos != nullptr;) {
        CProjectItem* item = items.GetNext(pos);
        // Only the root has no parent; it stands for the project file itself. It appears only when
        // the mask asks for the root, and adds nothing while the project has no path.
        if (item->m_pParent == nullptr) {
            if (!projectDocument.GetPathName().IsEmpty())
                paths.AddTail(projectDocument.GetPathName());
        } else if (item->IsFile()) {
            // Callers hand the paths to the file system and the source-control provider: the
            // program's form of the stored path, once (a presentation page's twin is the same
            // file).
            CString path = static_cast<CProjectItemFile*>(item)->m_strPath;
            path.Replace('\\', '/');
            if (paths.Find(path) == nullptr)
                paths.AddTail(path);
        }
    }
    return static_cast<int>(paths.GetCount());
}

// Saves the documents of the matching items, taking the same filters as CollectItemPaths. Nothing
// is returned, so a caller that needs to know whether the project file was written has to use
// SaveProject.
void CProjectView::SaveItemDocuments(DWORD kindMask, int selection, BOOL withAncestors,
                                     BOOL wholeProject) {
    CProjectItemList items;
    CollectItems(kindMask, items, selection, withAncestors, wholeProject);
    for (POSITION pos = items.GetHeadPosition(); pos != nullptr;) {
        CProjectItem* item = items.GetNext(pos);
        if (item->m_pParent == nullptr)
            SaveProjectDocument();
        else if (item->IsFile())
            item->SaveDocument();
    }
}

// ---- Registration -----------------------------------------------------------------------------

void RegisterProjectView() {
    // Has to run before a workspace asks for a view of this kind. The factory makes a new view on
    // each call and gives it up to the caller; its window is created later, through
    // CreateInWorkspace.
    SetWorkspaceViewFactory(corvane::shell::kWorkspaceProjectView,
                            []() -> CWorkspaceView* { return new CProjectView; });
}
