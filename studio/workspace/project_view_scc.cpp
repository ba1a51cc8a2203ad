// The Project tab's source control: the check box beside the project and each
// file item that shows its state, the clicks on those boxes, the context menu's
// source-control entries, the Source Control commands for the selection, and
// the question after files were added. The operations themselves are the main
// frame's; the view reads the states from its client.

#include <algorithm>
#include <vector>

#include "platform/afx/afx_message_box.h"
#include "platform/afx/menu.h"
#include "platform/scc/scc_api.h"
#include "platform/win32/message_box.h"
#include "studio/services/main_frame_services.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/workspace/project_view.h"
#include "studio/workspace/resource_text.h"
#include "studio/workspace/source_control.h"

namespace {

constexpr UINT IDS_SCC_ADD = 12100;
constexpr UINT IDS_SCC_CHECK_OUT = 12101;
constexpr UINT IDS_SCC_CHECK_IN = 12102;
constexpr UINT IDS_SCC_UNDO_CHECK_OUT = 12103;
constexpr UINT IDS_SCC_GET_LATEST = 12106;
constexpr UINT IDS_SCC_ADD_NEW_FILES = 12201;

const char kSccAddText[] = "&Add to Source Control...";
const char kSccCheckOutText[] = "Check Out";
const char kSccCheckInText[] = "Check &In...";
const char kSccUndoCheckOutText[] = "&Undo Check Out...";
const char kSccGetLatestText[] = "Get Latest";
const char kSccAddNewFilesQuestion[] =
    "Would you like to add the new file(s) to source code control?";

// The project keeps file paths in their stored form ("\" between names); the client and the
// provider know files by their native paths.
CString SccPathOf(const CString& stored) {
    // Works on a copy, so the project's stored path does not change: "img\a.png" gives
    // "img/a.png". A path already in native form comes back as it was, so callers may pass either
    // form.
    CString path = stored;
    path.Replace('\\', '/');
    return path;
}

// Null when there is no main frame or it has no client; callers have to test for it.
corvane::shell::CSourceControlClient* Client() {
    corvane::shell::CMainFrameServices* frame = corvane::shell::MainFrameServices();
    return frame != nullptr ? frame->GetSourceControl() : nullptr;
}

DWORD SourceControlOption(const char* name, DWORD fallback) {
    // The fallback is both the starting value and the default handed to the profile, so it stands
    // if the read leaves value alone.
    DWORD value = fallback;
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    profile.GetDword("Source Control", name, fallback, &value);
    return value;
}

BOOL CheckedOutByOther(corvane::shell::CSourceControlClient* client, LPCSTR path) {
    // This status is asked of CSourceControl itself, not of the client interface. A null client or
    // another implementation fails the cast, and the file then counts as not checked out by
    // others.
    auto* scc = dynamic_cast<CSourceControl*>(client);
    return scc != nullptr && scc->FileHasStatus(path, SCC_STATUS_OUTOTHER) != 0;
}

// The four decisions of the context menu, folded over files.
struct SccDecisions {
    // Folding only ever turns these on, so the order of files does not matter and a mixed
    // selection can offer several entries.
    BOOL add = FALSE;
    BOOL checkOut = FALSE;
    BOOL checkIn = FALSE;
    BOOL undo = FALSE;

    // A file counts in one branch only. One not under control turns on add, and one this user has
    // out turns on checkIn and undo; folding both leaves just checkOut off. A file another user
    // has out adds nothing. Without a binding every file is one to add, and the client is not
    // asked.
    void Fold(corvane::shell::CSourceControlClient* client, LPCSTR path, BOOL bound) {
        if (!bound || !client->IsControlled(path)) {
            add = TRUE;
        } else if (client->IsCheckedOutByUser(path)) {
            checkIn = TRUE;
            undo = TRUE;
        } else if (!CheckedOutByOther(client, path)) {
            checkOut = TRUE;
        }
    }
    BOOL Any() const { return add || checkOut || checkIn || undo; }
};

// The look of a file's box: grayed and locked when another user has the file
// out, else enabled when it is under control and then checked when this user
// has it out.
void ShowFileState(CCheckTreeCtrl& tree, HTREEITEM hItem,
                   corvane::shell::CSourceControlClient* client, LPCSTR path) {
    tree.SetItemHasCheckBox(hItem, TRUE);
    const BOOL other = CheckedOutByOther(client, path);
    tree.SetItemAlternateImages(hItem, other);
    // Another user's hold is tested first and decides alone, so the box is never checked in that
    // case, whatever the client says about this user.
    if (other) {
        tree.SetItemEnabled(hItem, FALSE);
        tree.SetCheck(hItem, 0);
    } else {
        const BOOL controlled = client->IsControlled(path);
        tree.SetItemEnabled(hItem, controlled);
        tree.SetCheck(hItem, controlled && client->IsCheckedOutByUser(path) ? 1 : 0);
    }
    // Comes last, once the enabled state, the check and the image set are all in place.
    tree.UpdateCheckImage(hItem);
}

// Every tree item below hParent, depth first.
template <typename Visit>
void ForEachTreeItem(CCheckTreeCtrl& tree, HTREEITEM hParent, Visit visit) {
    // The parent itself is not visited. The next sibling is read from h after the visit, so visit
    // must not delete the item it is given. The callable is passed on by value at each level, so a
    // visitor that gathers results has to capture them by reference.
    for (HTREEITEM h = tree.GetChildItem(hParent); h != nullptr; h = tree.GetNextSiblingItem(h)) {
        visit(h);
        if (tree.ItemHasChildren(h))
            ForEachTreeItem(tree, h, visit);
    }
}

}  // namespace

// ---- States ----

void CProjectView::UpdateSccState(LPCSTR lpszPath) {
    // Does nothing without a client, a root item or an open source-control project, so callers can
    // use it at any time.
    corvane::shell::CSourceControlClient* client = Client();
    const HTREEITEM hRoot = GetRootTreeItem();
    if (lpszPath == nullptr || client == nullptr || hRoot == nullptr ||
        !projectDocument.IsSccOpen())
        return;
    CCheckTreeCtrl& tree = GetTree();
    const CString path = SccPathOf(lpszPath);
    // Both sides are brought to "/" form and compared without case, so a stored path and a native
    // one for the same file match.
    if (path.CompareNoCase(SccPathOf(GetProjectPath())) == 0) {
        const BOOL other = CheckedOutByOther(client, path);
        tree.SetItemAlternateImages(hRoot, other);
        tree.SetItemEnabled(hRoot, !other);
        // The project's box needs both a controlled project file and a binding in the document.
        // The result also switches the check boxes of the whole tree, not just the root's.
        const BOOL controlled = client->IsControlled(path) && projectDocument.HasSccBinding();
        if (controlled != tree.GetCheckBoxes())
            tree.SetCheckBoxes(controlled);
        if (controlled)
            tree.SetCheck(hRoot, client->IsCheckedOutByUser(path) ? 1 : 0);
        tree.UpdateCheckImage(hRoot);
        return;
    }
    // A presentation page and its file of the Files folder show the same file.
    ForEachTreeItem(tree, hRoot, [&](HTREEITEM h) {
        // An item may have no object, and the node must also be of the project-item kind before it
        // gets a box.
        CProjectItem* item = GetItemObject(h);
        if (item != nullptr && item->IsFile() && IsNodeKind(h, kItemNodeProjectItem) &&
            SccPathOf(static_cast<CProjectItemFile*>(item)->m_strPath).CompareNoCase(path) == 0)
            ShowFileState(tree, h, client, path);
    });
}

void CProjectView::UpdateSccStates(const CStringList& paths) {
    // Each path that is not the project's own costs a walk over the whole tree. For many files
    // UpdateAllSccStates, with its single walk, is cheaper.
    for (POSITION pos = paths.GetHeadPosition(); pos != nullptr;)
        UpdateSccState(paths.GetNext(pos));
}

void CProjectView::UpdateAllSccStates() {
    corvane::shell::CSourceControlClient* client = Client();
    const HTREEITEM hRoot = GetRootTreeItem();
    if (client == nullptr || hRoot == nullptr || !projectDocument.IsSccOpen())
        return;
    // The root goes first because this call may switch the tree's check boxes on or off. The walk
    // below starts under the root and so leaves its box alone.
    UpdateSccState(GetProjectPath());
    CCheckTreeCtrl& tree = GetTree();
    ForEachTreeItem(tree, hRoot, [&](HTREEITEM h) {
        CProjectItem* item = GetItemObject(h);
        if (item != nullptr && item->IsFile() && IsNodeKind(h, kItemNodeProjectItem)) {
            ShowFileState(tree, h, client,
                          SccPathOf(static_cast<CProjectItemFile*>(item)->m_strPath));
        } else {
            // Folders and other nodes that are not files lose their box here.
            tree.SetItemHasCheckBox(h, FALSE);
            tree.UpdateCheckImage(h);
        }
    });
}

// A null path means every item.
void CProjectView::RefreshSccState(LPCSTR lpszPath) {
    if (lpszPath == nullptr)
        UpdateAllSccStates();
    else
        UpdateSccState(lpszPath);
}

// ---- Commands ----

void CProjectView::DoSccCommand(int command) {
    CCheckTreeCtrl& tree = GetTree();
    // With no focused item the root becomes the whole selection, so the command applies to the
    // project. Otherwise the selection stays as the user made it.
    if (tree.GetFocusedItem() == nullptr) {
        tree.ClearSelection();
        if (HTREEITEM hRoot = GetRootTreeItem())
            SelectOnly(hRoot);
    }
    if (corvane::shell::CMainFrameServices* frame = corvane::shell::MainFrameServices())
        frame->DoSccCommand(command);
    // Runs whatever the command did, so the boxes follow the client's current states.
    UpdateAllSccStates();
}

void CProjectView::OnSccCommand(UINT nID) {
    // The command number is the distance from ID_SCC_GET_LATEST, so the ids up to ID_SCC_ADD must
    // stay consecutive and in the order the main frame expects.
    if (nID >= ID_SCC_GET_LATEST && nID <= ID_SCC_ADD)
        DoSccCommand(static_cast<int>(nID - ID_SCC_GET_LATEST));
}

LRESULT CProjectView::OnCheckBoxClicked(WPARAM wParam, LPARAM lParam) {
    // The check tree names itself and the item; a bare item is taken as well.
    auto hItem = reinterpret_cast<HTREEITEM>(
        reinterpret_cast<HWND>(wParam) == GetTree().GetSafeHwnd() ? lParam : LPARAM(wParam));
    corvane::shell::CMainFrameServices* frame = corvane::shell::MainFrameServices();
    CProjectItem* item = GetItemObject(hItem);
    if (frame == nullptr || item == nullptr || (!item->IsFile() && !item->IsFolder()))
        return 0;
    CCheckTreeCtrl& tree = GetTree();
    // A box that is now checked asks for a check-out, and one that is now cleared asks for a
    // check-in.
    const BOOL checked = tree.GetCheck(hItem) != 0;
    const DWORD prompt = checked ? SourceControlOption("Checkout Prompt", 0) : 0;

    CString path;
    // Only the root has no parent, and it stands for the project file.
    if (item->m_pParent == nullptr)
        path = GetProjectPath();
    else if (item->IsFile())
        path = static_cast<CProjectItemFile*>(item)->m_strPath;
    else
        path = static_cast<CProjectItemFolder*>(item)->m_strLocalPath;
    path = SccPathOf(path);
    // A folder may have no local path. The click then has nothing to act on, so the boxes are
    // redrawn to undo its visible effect.
    if (path.IsEmpty()) {
        MessageBeep(0);
        UpdateAllSccStates();
        return 0;
    }
    // The main frame collects what is selected; a box clicked beside the
    // selection acts on its own item.
    if (!tree.IsSelected(hItem))
        SelectOnly(hItem);

    CStringList collected;
    std::vector<LONG> flags;
    frame->CollectSccFiles(checked ? 1 : 2, collected, &flags, FALSE);
    // The same file can be collected twice, for instance through a page and its entry in the Files
    // folder. It is kept once, so that it is not handed to the provider twice.
    CStringList files;
    for (POSITION pos = collected.GetHeadPosition(); pos != nullptr;) {
        const CString file = SccPathOf(collected.GetNext(pos));
        if (files.Find(file) == nullptr)
            files.AddTail(file);
    }
    // Starts over with one flag for each remaining file plus a closing 0, so three files give four
    // entries and data() is valid even for none. The clicked file gets 1 and the others stay 0; if
    // no file matches the click, all but the closing entry become 1.
    flags.assign(static_cast<size_t>(files.GetCount()) + 1, 0);
    size_t index = 0;
    BOOL marked = FALSE;
    for (POSITION pos = files.GetHeadPosition(); pos != nullptr; ++index) {
        if (files.GetNext(pos).CompareNoCase(path) == 0) {
            flags[index] = 1;
            marked = TRUE;
        }
    }
    // A folder's box stands for the files below it, none of which is the folder itself.
    if (!marked)
        std::fill(flags.begin(), flags.end() - 1, 1);
    if (checked)
        frame->CheckOutFiles(files, flags.data(), prompt != 0, TRUE);
    else
        frame->CheckInFiles(files, flags.data(), TRUE, TRUE);
    // A cancelled or failed command leaves the box as the file really is.
    UpdateAllSccStates();
    return 0;
}

void CProjectView::AddSccMenuItems(CMenu* pMenu, UINT position) {
    corvane::shell::CSourceControlClient* client = Client();
    if (pMenu == nullptr || client == nullptr || !client->HasServer() ||
        client->GetProviderCount() <= 0)
        return;
    CCheckTreeCtrl& tree = GetTree();
    const HTREEITEM hRoot = GetRootTreeItem();
    const HTREEITEM hFirst = tree.GetFirstSelectedItem();
    const BOOL bound = projectDocument.HasSccBinding();
    SccDecisions decisions;
    // The project file is judged when nothing is selected or the root is selected alone. A root
    // selected along with other items goes through the loop instead.
    if (hFirst != nullptr && !(hFirst == hRoot && tree.GetSelectedCount() == 1)) {
        if (client->IsProjectOpen()) {
            auto fold = [&](HTREEITEM h) {
                CProjectItem* item = GetItemObject(h);
                if (item != nullptr && item->IsFile() && IsNodeKind(h, kItemNodeProjectItem))
                    decisions.Fold(
                        client, SccPathOf(static_cast<CProjectItemFile*>(item)->m_strPath), bound);
            };
            // An item with children counts through everything below it, not for itself. A file
            // selected together with its folder is folded twice, which changes nothing.
            for (HTREEITEM h = hFirst; h != nullptr; h = tree.GetNextSelectedItem(h)) {
                if (tree.ItemHasChildren(h))
                    ForEachTreeItem(tree, h, fold);
                else if (h != hRoot)
                    fold(h);
            }
        }
    } else {
        decisions.Fold(client, GetProjectPath(), bound);
    }
    // Leaves before the first separator, so a menu with nothing to offer stays as it was.
    if (!decisions.Any())
        return;

    const BOOL prompt = SourceControlOption("Checkout Prompt", 0) != 0;
    auto insert = [&](UINT flags, UINT id, const CString& text) {
        // The position is not advanced. With a real index each entry lands above the one inserted
        // before it, so Undo stands over Check In; with -1 the entries are appended in the order
        // of the calls.
        pMenu->InsertMenu(position, MF_BYPOSITION | flags, id, text);
    };
    insert(MF_SEPARATOR, 0, CString());
    if (decisions.add)
        insert(MF_STRING, ID_SCC_ADD, ResourceText(IDS_SCC_ADD, kSccAddText));
    // Get Latest has no decision of its own: it appears whenever some file can be checked out.
    // Check Out ends in "..." only when the option makes it ask first.
    if (decisions.checkOut) {
        CString checkOut = ResourceText(IDS_SCC_CHECK_OUT, kSccCheckOutText);
        if (prompt)
            checkOut += "...";
        insert(MF_STRING, ID_SCC_CHECK_OUT, checkOut);
        insert(MF_STRING, ID_SCC_GET_LATEST,
               ResourceText(IDS_SCC_GET_LATEST, kSccGetLatestText) + "...");
    }
    if (decisions.checkIn)
        insert(MF_STRING, ID_SCC_CHECK_IN, ResourceText(IDS_SCC_CHECK_IN, kSccCheckInText));
    if (decisions.undo)
        insert(MF_STRING, ID_SCC_UNDO_CHECK_OUT,
               ResourceText(IDS_SCC_UNDO_CHECK_OUT, kSccUndoCheckOutText));
    insert(MF_SEPARATOR, 0, CString());
}

int CProjectView::PromptAddToSourceControl(const CStringList& addedPaths) {
    corvane::shell::CSourceControlClient* client = Client();
    corvane::shell::CMainFrameServices* frame = corvane::shell::MainFrameServices();
    if (client == nullptr || frame == nullptr || addedPaths.IsEmpty())
        return 0;
    CStringList paths;
    for (POSITION pos = addedPaths.GetHeadPosition(); pos != nullptr;)
        paths.AddTail(SccPathOf(addedPaths.GetNext(pos)));
    int result = 0;
    // The question is on by default; only a stored 0 turns it off.
    if (client->IsProjectOpen() && SourceControlOption("Prompt On Insert", 1) != 0) {
        // The states are refreshed before IsControlled is asked, since files just added may not be
        // known to the client yet.
        client->RefreshStatus(&paths);
        BOOL someNew = FALSE;
        // One file not under control is enough, so the loop stops there. On Yes the whole list is
        // passed on, including files already controlled.
        for (POSITION pos = paths.GetHeadPosition(); pos != nullptr && !someNew;)
            someNew = !client->IsControlled(paths.GetNext(pos));
        if (someNew) {
            // Brings the boxes up to date before the question, so the tree behind it shows the
            // refreshed states.
            UpdateSccStates(paths);
            if (AfxMessageBox(ResourceText(IDS_SCC_ADD_NEW_FILES, kSccAddNewFilesQuestion),
                              MB_YESNO | MB_ICONQUESTION) == IDYES)
                result = frame->AddFilesToSourceControl(paths, nullptr, TRUE);
        }
    }
    // Repeated because adding may have changed the states. It also covers the cases in which no
    // question was asked, and the result is then 0.
    UpdateSccStates(paths);
    return result;
}

// ---- The main frame's project operations ----

int CProjectView::BindToSourceControl() {
    const int result = projectDocument.BindToSourceControl();
    // Runs whatever the result, and leaves the tree alone if no source-control project is open.
    UpdateAllSccStates();
    return result;
}

void CProjectView::RemoveSccBinding(BOOL bSave) {
    projectDocument.RemoveSccBinding(bSave);
    // The boxes are switched off directly, because UpdateAllSccStates returns early once source
    // control is no longer open for the document.
    GetTree().SetCheckBoxes(FALSE);
}
