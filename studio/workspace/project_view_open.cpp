// The Project tab's project: creating, opening, closing and reopening it, the studio documents
// that belong to it, and the tree rebuilt from the document.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "base/paths.h"
#include "platform/afx/afx_message_box.h"
#include "platform/afx/common_dialogs.h"
#include "platform/afx/doc_template.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/view.h"
#include "studio/services/application_services.h"
#include "studio/shell/core/registry_values.h"
#include "studio/workspace/project_view.h"
#include "studio/workspace/project_writer.h"
#include "studio/workspace/resource_text.h"

namespace {

constexpr UINT IDS_ROOT_LABEL = 2135;
constexpr UINT IDS_NEW_PROJECT_NAME = 4105;
constexpr UINT IDS_PROJECT_EXTENSION_TEXT = 63845;
constexpr UINT IDS_PROJECT_FILTER = 63843;
constexpr UINT IDS_OPEN_PROJECT_TITLE = 64065;
constexpr UINT IDS_CREATE_PROJECT_TITLE = 64066;
constexpr UINT IDS_PROJECT_READ_ONLY = 64292;
constexpr UINT IDS_PROJECT_READ_ERROR = 61373;
constexpr UINT IDS_PROJECT_CONVERT_READ_ONLY = 61372;
constexpr UINT IDS_PROJECT_NOT_VALID = 61359;
constexpr UINT IDS_PROJECT_SAVE_ERROR = 32932;
constexpr UINT IDS_PROJECT_NO_ACCESS = 61335;
constexpr UINT IDS_CLOSE_PROJECT_DOCUMENTS = 61357;

// The reader's results (project_writer.h numbers them the same way).
constexpr int kOpenRead = 0;
// OpenProjectFile counts results 0 and 7 as an open project and the others as failures. A result
// with no name here, such as 1 or 4, lands in its default branch and gets the not-valid message.
constexpr int kOpenNotReadable = 2;
constexpr int kOpenNotSaved = 3;
constexpr int kOpenDeclined = 5;
constexpr int kOpenConvertReadOnly = 6;
constexpr int kOpenReadOnly = 7;

std::string Native(const CString& path) {
    return ToNativePath(std::string_view(path.GetString(), size_t(path.GetLength())));
}

// The project file exists and may not be written (no write bit, or no permission): its changes
// are dropped, not saved.
BOOL IsReadOnlyProjectFile(const CString& path) {
    // A project without a path counts as writable, so the callers take the ordinary Close route
    // for it.
    if (path.IsEmpty())
        return FALSE;
    const std::string native = Native(path);
    struct stat info {};
    // A file that cannot be examined, for instance because it was deleted, is also not read-only.
    // Only a file that is there can make the callers drop changes.
    if (native.empty() || ::stat(native.c_str(), &info) != 0)
        return FALSE;
    // Both tests are needed. Mode 0444 is caught by its missing write bits even for a superuser,
    // whom access() would let through. Mode 0644 owned by somebody else has a write bit, but
    // access() refuses it.
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
           ::access(native.c_str(), W_OK) != 0;
}

CString FileNameOf(const CString& path) {
    // ReverseFind gives -1 for a separator that does not occur, so the larger result is the last
    // separator of either kind. In "a\b/c.x" the two finds give 1 and 3, and Mid(4) returns "c.x".
    // With no separator both are -1 and the whole path is the name.
    const int cut = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    return cut < 0 ? path : path.Mid(cut + 1);
}

// The filter with '|' separators as the common dialog takes it.
CString ProjectFilter() {
    return ResourceText(IDS_PROJECT_FILTER, kProjectFilterText);
}

// Inserts the folder's items under the tree item in their order, each folder's own items after
// it. A whole project goes in this way: the items are known to be new and to come in order, so
// the placing and passing expansions of a single insertion are not needed. Objects and data
// sources still go through the view, which builds an object's members.
void InsertBranch(CProjectView& view, HTREEITEM hParent, CProjectItemFolder* folder) {
    CCheckTreeCtrl& tree = view.GetTree();
    // Read from the control, so PopulateTree has to settle the check boxes before it calls this.
    const BOOL checkBoxes = tree.GetCheckBoxes();
    for (POSITION pos = folder->m_children.GetHeadPosition(); pos != nullptr;) {
        CProjectItem* item = folder->m_children.GetNext(pos);
        HTREEITEM hItem = nullptr;
        if (item->IsObject() || item->IsDataSource()) {
            hItem = view.InsertItem(hParent, item);
        } else {
            const int image = view.GetProjectItemImage(item);
            TVINSERTSTRUCT insert{};
            insert.hParent = hParent;
            insert.hInsertAfter = TVI_LAST;
            insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
            // The structure's text field is not const, though an insertion only reads the text.
            insert.item.pszText = const_cast<LPSTR>(static_cast<LPCSTR>(item->m_strName));
            insert.item.iImage = image;
            insert.item.iSelectedImage = image;
            hItem = tree.InsertItem(&insert, TRUE);
            // The node must be tied to its item before UpdateSccState runs, because that method
            // finds file nodes through GetItemObject and the node kind.
            view.AttachItemNode(hItem, item);
            if (hItem != nullptr && checkBoxes && item->IsFile())
                view.UpdateSccState(static_cast<CProjectItemFile*>(item)->m_strPath);
        }
        // Recursion follows the folder's own insertion, since its handle is the parent of what
        // comes next. If the insertion failed, the whole branch below it is left out.
        if (hItem != nullptr && item->IsFolder())
            InsertBranch(view, hItem, static_cast<CProjectItemFolder*>(item));
    }
}

}  // namespace

// ---- The tree ---------------------------------------------------------------------------------

void CProjectView::PopulateTree() {
    if (tree.GetSafeHwnd() == nullptr)
        return;
    // Drawing stays off while the tree is rebuilt. Any return added below this point has to turn
    // it on again, as the failed root insertion does.
    tree.SetRedraw(FALSE);
    tree.DeleteAllItems();
    const BOOL checkBoxes = projectDocument.IsSccOpen();
    tree.SetCheckBoxes(checkBoxes);

    CProjectItemFolder* root = projectDocument.GetRootFolder();
    // The qualified call goes straight to the base class, so the root does not pass through this
    // class's own InsertItem.
    const HTREEITEM hRoot =
        CItemView::InsertItem(nullptr, root, kProjectImageRoot, kProjectImageRoot, TRUE);
    if (hRoot == nullptr) {
        tree.SetRedraw(TRUE);
        return;
    }
    CString label = ResourceText(IDS_ROOT_LABEL, kProjectRootLabelFormat);
    // The title replaces %1, and the result replaces the text the root was inserted with.
    label.Replace("%1", projectDocument.GetTitle());
    tree.SetItemText(hRoot, label);
    if (checkBoxes) {
        tree.SetItemHasCheckBox(hRoot, TRUE);
        // When this path matches GetProjectPath(), UpdateSccState handles the root and may switch
        // the whole tree's check boxes off again, for example for a project not under control. It
        // therefore runs before InsertBranch, which reads that setting.
        UpdateSccState(projectDocument.GetPathName());
    }

    // Stays TRUE through the insertions and the expansions below, and is reset before drawing
    // resumes.
    insertingItem = TRUE;
    InsertBranch(*this, hRoot, root);

    tree.Expand(hRoot, TVE_EXPAND);
    // The folders from the document, not from the tree: the same set, without a walk of every
    // tree item.
    CProjectItemIterator folders(root, kProjectKindFolder);
    for (CProjectItem* item = folders.First(); item != nullptr; item = folders.Next()) {
        // The root was expanded just above, so it needs no second turn here.
        if (item == root || !item->IsFolder())
            continue;
        auto* folder = static_cast<CProjectItemFolder*>(item);
        if ((folder->m_dwFolderFlags & kFolderExpanded) == 0)
            continue;
        if (HTREEITEM hFolder = FindItem(folder))
            tree.Expand(hFolder, TVE_EXPAND);
        // Sets the flag once more after the expansion, so the document still has the folder as
        // expanded whatever happened to its tree item, even if FindItem found none.
        folder->SetFolderFlags(kFolderExpanded, TRUE);
    }
    insertingItem = FALSE;
    tree.SetRedraw(TRUE);
    tree.Invalidate();
}

// ---- Opening ----------------------------------------------------------------------------------

BOOL CProjectView::OpenProjectFile(LPCSTR lpszPath) {
    return OpenProjectFile(lpszPath, FALSE) == 1;
}

// Returns 1 when a project is open afterwards and 0 otherwise. The quiet flag holds back only the
// "opened" broadcast; the selection broadcast and the message boxes still appear.
int CProjectView::OpenProjectFile(LPCSTR lpszPath, BOOL quiet) {
    // An empty path is refused before the current project is touched.
    if (lpszPath == nullptr || *lpszPath == '\0')
        return 0;
    // A read-only project cannot be saved, so it would never let go of the view.
    if (IsReadOnlyProjectFile(projectDocument.GetPathName()))
        projectDocument.Clear();
    BeginWaitCursor();
    const int status = projectDocument.OpenProject(lpszPath);
    EndWaitCursor();
    if (status == kOpenRead || status == kOpenReadOnly) {
        // The folder images come before PopulateTree, which takes each item's image while
        // inserting it.
        SetStandardFolderImages();
        PopulateTree();
        if (HTREEITEM hRoot = GetRootTreeItem())
            tree.EnsureVisible(hRoot);
        if (!quiet)
            Broadcast(kBroadcastProjectOpened, reinterpret_cast<LPARAM>(&projectDocument));
        if (status == kOpenReadOnly)
            AfxMessageBox(ResourceText(IDS_PROJECT_READ_ONLY, kProjectReadOnlyWarning),
                          MB_OK | MB_ICONEXCLAMATION);
        // The list lives on this stack frame and is broadcast by address, so a receiver must copy
        // what it wants to keep. With nothing selected an empty list still goes out, which tells
        // receivers that the earlier selection no longer holds.
        CProjectItemList selected;
        if (tree.GetFirstSelectedItem() != nullptr)
            CollectItems(kProjectKindAll | kProjectKindRoot, selected, 1, FALSE, FALSE);
        Broadcast(kBroadcastProjectSelectionChanged, reinterpret_cast<LPARAM>(&selected));
        return 1;
    }
    // The document let go of the project it had (but for a failed save of it): the tree must
    // not show items that are gone.
    if (status != kOpenNotSaved)
        PopulateTree();
    switch (status) {
        case kOpenNotReadable:
            AfxMessageBox(ResourceText(IDS_PROJECT_READ_ERROR, kProjectReadErrorText),
                          MB_OK | MB_ICONSTOP);
            break;
        // The one failure that shows no message. The caller still gets 0, and the tree has already
        // been rebuilt.
        case kOpenDeclined:
            break;
        case kOpenConvertReadOnly:
            AfxMessageBox(ResourceText(IDS_PROJECT_CONVERT_READ_ONLY, kProjectConvertReadOnlyText),
                          MB_OK | MB_ICONSTOP);
            break;
        case kOpenNotSaved:
            AfxMessageBox(ResourceText(IDS_PROJECT_SAVE_ERROR, kProjectSaveFileErrorText),
                          MB_OK | MB_ICONSTOP);
            break;
        default:
            AfxMessageBox(ResourceText(IDS_PROJECT_NOT_VALID, kProjectNotValidText),
                          MB_OK | MB_ICONSTOP);
            break;
    }
    return 0;
}

BOOL CProjectView::BrowseOpenProject() {
    return OpenProject(FALSE) == 1;
}

// Returns 0 when the dialog is cancelled, leaving the current project as it was; otherwise the
// result is that of OpenProjectFile.
int CProjectView::OpenProject(BOOL quiet) {
    const CString extension = ResourceText(IDS_PROJECT_EXTENSION_TEXT, kProjectExtensionText);
    CFileDialog dialog(TRUE, extension, "*." + extension, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                       ProjectFilter(), AfxGetMainWnd());
    const CString title = ResourceText(IDS_OPEN_PROJECT_TITLE, kOpenProjectTitle);
    // The dialog structure keeps only a pointer, so title, and directory below, must stay alive
    // and unchanged until DoModal returns.
    dialog.m_ofn.lpstrTitle = title;
    CString directory;
    LoadLastDirectory(directory);
    if (!directory.IsEmpty())
        dialog.m_ofn.lpstrInitialDir = directory;
    if (dialog.DoModal() != IDOK)
        return 0;
    const CString path = dialog.GetPathName();
    // The directory is remembered as soon as a file is chosen, even if opening it then fails.
    SaveLastDirectory(path);
    return OpenProjectFile(path, quiet);
}

// ---- Creating ---------------------------------------------------------------------------------

BOOL CProjectView::NewProject() {
    const CString extension = ResourceText(IDS_PROJECT_EXTENSION_TEXT, kProjectExtensionText);
    CString name;
    // The suggested number is one above the count so far: after two new projects the format
    // receives 3. The extension is passed as a plain pointer because Format takes variable
    // arguments.
    name.Format(ResourceText(IDS_NEW_PROJECT_NAME, kNewProjectNameFormat),
                static_cast<unsigned>(CProjectDocument::GetNewProjectCount() + 1),
                extension.GetString());
    CFileDialog dialog(FALSE, extension, name, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY,
                       ProjectFilter(), AfxGetMainWnd());
    const CString title = ResourceText(IDS_CREATE_PROJECT_TITLE, kCreateProjectTitle);
    dialog.m_ofn.lpstrTitle = title;
    CString directory;
    LoadLastDirectory(directory);
    if (!directory.IsEmpty())
        dialog.m_ofn.lpstrInitialDir = directory;
    if (dialog.DoModal() != IDOK)
        return FALSE;
    const CString path = dialog.GetPathName();

    // The project's files are stored relative to its own path, so that path must have a stored
    // form of its own; another name is the user's to choose, not ours to make up.
    if (!CanStorePathInProject(BackslashForm(path))) {
        CString text;
        text.Format(kProjectNameNotStorableText, FileNameOf(path).GetString());
        AfxMessageBox(text, MB_OK | MB_ICONSTOP);
        return FALSE;
    }

    if (CloseProjectDocuments(TRUE)) {
        Broadcast(kBroadcastProjectClosing, reinterpret_cast<LPARAM>(&projectDocument));
        if (IsReadOnlyProjectFile(projectDocument.GetPathName())) {
            projectDocument.Clear();
        } else if (projectDocument.Close() != kOpenRead && projectDocument.IsModifiedOnDisk()) {
            AfxMessageBox(ResourceText(IDS_PROJECT_SAVE_ERROR, kProjectSaveFileErrorText),
                          MB_OK | MB_ICONSTOP);
        }
    }
    // Unlike in OpenProject, the directory is remembered only after success. Listeners hear of the
    // new project once the tree already shows it.
    if (projectDocument.NewProject(path) == 1) {
        SaveLastDirectory(path);
        SetStandardFolderImages();
        PopulateTree();
        Broadcast(kBroadcastProjectCreated, reinterpret_cast<LPARAM>(&projectDocument));
        return TRUE;
    }
    // Any other result of NewProject is reported as a lack of access to the chosen file, by name
    // without its folder.
    CString text;
    text.Format(ResourceText(IDS_PROJECT_NO_ACCESS, kProjectNoAccessText),
                FileNameOf(path).GetString());
    AfxMessageBox(text, MB_OK | MB_ICONSTOP);
    return FALSE;
}

// ---- Closing ----------------------------------------------------------------------------------

BOOL CProjectView::CloseProject() {
    return CloseProject(FALSE, FALSE) == 1;
}

// Returns 1 once the project is closed, and 0 when the user keeps a document open or the close
// fails. After success, repopulate rebuilds the tree from the document as it now is; without it
// the tree is left with no items at all.
int CProjectView::CloseProject(BOOL repopulate, BOOL quiet) {
    // Asked before the broadcast, so a refusal leaves the listeners untold and the project
    // untouched.
    if (!CloseProjectDocuments(TRUE))
        return 0;
    if (!quiet)
        Broadcast(kBroadcastProjectClosing, reinterpret_cast<LPARAM>(&projectDocument));
    int closed = kOpenRead;
    if (IsReadOnlyProjectFile(projectDocument.GetPathName())) {
        // Its changes were refused all along; there is nothing to write.
        projectDocument.Clear();
        // Clear is used here in place of Close, so the source-control binding and the root's local
        // path are dropped in steps of their own.
        projectDocument.CloseSccBinding();
        projectDocument.GetRootFolder()->m_strLocalPath.Empty();
    } else {
        closed = projectDocument.Close();
    }
    if (closed == kOpenRead) {
        if (repopulate)
            PopulateTree();
        else if (tree.GetSafeHwnd() != nullptr)
            tree.DeleteAllItems();
        return 1;
    }
    // A failed close is reported only when the file was changed on disk; other failures just
    // return 0. In both cases the tree keeps its items.
    if (projectDocument.IsModifiedOnDisk())
        AfxMessageBox(ResourceText(IDS_PROJECT_SAVE_ERROR, kProjectSaveFileErrorText),
                      MB_OK | MB_ICONSTOP);
    return 0;
}

// The flag serves twice: it is the repopulate argument of CloseProject and the quiet argument of
// OpenProjectFile. The result is 1 whether or not the project could be opened again.
int CProjectView::ReopenProject(BOOL flag) {
    // Copied before anything is closed, because closing may clear the document's path and the
    // reopening needs it.
    const CString path = projectDocument.GetPathName();
    if (tree.GetSafeHwnd() != nullptr)
        tree.SetRedraw(FALSE);
    if (projectDocument.IsModifiedOnDisk()) {
        // The file is reopened for the change made to it outside: saving first would write
        // that change over.
        if (CloseProjectDocuments(TRUE)) {
            Broadcast(kBroadcastProjectClosing, reinterpret_cast<LPARAM>(&projectDocument));
            projectDocument.Clear();
            projectDocument.CloseSccBinding();
            projectDocument.GetRootFolder()->m_strLocalPath.Empty();
        }
    } else {
        CloseProject(flag, FALSE);
    }
    OpenProjectFile(path, flag);
    // Needed even though PopulateTree turns drawing on itself: OpenProjectFile returns without
    // calling it when the path is empty.
    if (tree.GetSafeHwnd() != nullptr) {
        tree.SetRedraw(TRUE);
        tree.Invalidate();
    }
    return 1;
}

void CProjectView::ReloadProject() {
    ReopenProject(FALSE);
}

// Returns 1 when none of the project's documents is left to close and 0 when the user declines.
// With ask FALSE only the question here is skipped; a document's own frame can still refuse to
// close.
int CProjectView::CloseProjectDocuments(BOOL ask) {
    corvane::shell::CApplicationServices* app = corvane::shell::ApplicationServices();
    if (app == nullptr)
        return 1;
    CPtrList documents;
    app->GetOpenDocuments(&documents, FALSE, FALSE);
    CProjectItemFolder* files = projectDocument.GetFilesFolder();
    // The project's documents are gathered first, so that the question comes once, before any is
    // closed, and not at all when there are none.
    CPtrList owned;
    for (POSITION pos = documents.GetHeadPosition(); pos != nullptr;) {
        auto* document = static_cast<CDocument*>(documents.GetNext(pos));
        CString path = document->GetPathName();
        // A document without a path is looked up by its title, less the modified mark. "a.txt *"
        // loses the star, then the space, and becomes "a.txt"; trimming in the other order would
        // leave the space behind.
        if (path.IsEmpty()) {
            path = document->GetTitle();
            path.TrimRight('*');
            path.TrimRight(' ');
        }
        if (!path.IsEmpty() && files->FindFileByPath(BackslashForm(path), TRUE) != nullptr)
            owned.AddTail(document);
    }
    if (owned.IsEmpty())
        return 1;
    if (ask &&
        AfxMessageBox(ResourceText(IDS_CLOSE_PROJECT_DOCUMENTS, kCloseProjectDocumentsQuestion),
                      MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 0;
    // Frames close one after another, so when a later one is kept, those before it are already
    // gone. Only the frame of a document's first view is asked, and a document without a view is
    // passed over.
    for (POSITION pos = owned.GetHeadPosition(); pos != nullptr;) {
        auto* document = static_cast<CDocument*>(owned.GetNext(pos));
        POSITION viewPos = document->GetFirstViewPosition();
        CView* first = viewPos != nullptr ? document->GetNextView(viewPos) : nullptr;
        CFrameWnd* frame = first != nullptr ? first->GetParentFrame() : nullptr;
        // The handle is kept because the frame object may be destroyed by WM_CLOSE. SendMessage
        // returns only after the message was handled, so IsWindow can then tell whether the frame
        // went.
        const HWND hFrame = frame != nullptr ? frame->GetSafeHwnd() : nullptr;
        if (hFrame == nullptr || !::IsWindow(hFrame))
            continue;
        ::SendMessage(hFrame, WM_CLOSE, 0, 0);
        // A frame still there was kept (Cancel): the project stays open with it.
        if (::IsWindow(hFrame))
            return 0;
    }
    return 1;
}
