// The main frame's source-control commands: the file lists they work on, the client calls, the
// reports, the re-reading of changed documents and the broadcasts that keep the other windows in
// step; the connection to a provider and its project, the binding of the project on Add, and
// the provider's browser.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/afx/afx_message_box.h"
#include "platform/afx/document.h"
#include "platform/core/file_api.h"
#include "platform/scc/scc_api.h"
#include "platform/win32/message_box.h"
#include "studio/services/broadcast.h"
#include "studio/services/workspace_window.h"
#include "studio/services/zelta_document.h"
#include "studio/shell/admin_app.h"
#include "studio/shell/core/file_kinds.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/main_frame.h"
#include "studio/shell/shell_resources.h"

using corvane::shell::CSourceControlClient;
using corvane::shell::kSccCancelled;
using corvane::shell::kSccNoServer;

namespace {

constexpr UINT kCallerNameId = 100;
constexpr DWORD kItemsOfProject = 0xFF0001;
// The same mask as kItemsOfProject without its lowest bit.
constexpr DWORD kItemsBelowProject = 0xFF0000;
constexpr DWORD kCanPopulateList = 0x2000000;
constexpr DWORD kHasBrowser = 0x20;
// A provider that keeps refusing the user without asking for another one is not asked forever.
constexpr int kInvalidUserAttempts = 3;
// Both sizes include the terminating zero, so a user name keeps at most 31 characters and a path
// 260.
constexpr size_t kUserSize = 32;
constexpr size_t kPathSize = 261;

// Compares without regard to case, unlike CStringList::Find, which needs an exact match.
bool HoldsNoCase(const CStringList& list, const CString& text) {
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        if (list.GetNext(pos).CompareNoCase(text) == 0)
            return true;
    return false;
}

// Keeps the entries the test accepts, in order.
template <typename Keep>
void KeepOnly(CStringList& list, Keep keep) {
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        // GetNext moves pos on before the entry is judged, so removing the entry at the remembered
        // position leaves the walk intact.
        const POSITION at = pos;
        if (!keep(list.GetNext(pos)))
            list.RemoveAt(at);
    }
}

// Listeners get the address of the caller's list, not a copy, as the LPARAM; null stands for an
// event without a file list. Without an application object nothing is sent.
void Broadcast(UINT code, const CStringList* pFiles) {
    if (CAdminApplication* pApp = AfxGetAdminApp())
        pApp->GetBroadcast().Broadcast(code, reinterpret_cast<LPARAM>(pFiles), FALSE);
}

DWORD ReadSourceControlOption(const char* name) {
    // Starts at 0, so an option for which nothing is stored reads as off.
    DWORD value = 0;
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    profile.GetDword("Source Control", name, 0, &value);
    return value;
}

// Copies as much as fits and always terminates: with size 32, a text of 40 characters is cut to
// 31. A null text gives an empty string. The size must be at least 1, since the first byte is
// written unconditionally.
void CopyText(char* buffer, size_t size, LPCSTR text) {
    buffer[0] = '\0';
    if (text == nullptr)
        return;
    size_t length = 0;
    while (length + 1 < size && text[length] != '\0') {
        buffer[length] = text[length];
        ++length;
    }
    buffer[length] = '\0';
}

// Tells a file that cannot be opened (nullopt) from an empty one (an empty string), so an empty
// project file can still be kept and put back.
std::optional<std::string> ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return data;
}

bool WriteAllTo(int descriptor, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        // write may take fewer bytes than asked, so each round continues from what is already
        // done. An interrupted call is repeated; another error ends the loop with part of the data
        // possibly written.
        const ssize_t written = ::write(descriptor, data.data() + done, data.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

// The only local copy of the project file while the reconnect runs: made in the project's
// folder under a name nobody can foresee, with the file's own mode, so putting it back by
// renaming restores the file as it was.
class ProjectFileKeeper {
public:
    explicit ProjectFileKeeper(std::string path) : m_path(std::move(path)) {}
    // m_copy is set only between a successful Keep and a successful PutBack. In that span each way
    // out of the caller's scope ends here, and the rename replaces whatever then stands at the
    // project's path with the local file.
    ~ProjectFileKeeper() {
        if (!m_copy.empty())
            ::rename(m_copy.c_str(), m_path.c_str());
    }
    ProjectFileKeeper(const ProjectFileKeeper&) = delete;
    ProjectFileKeeper& operator=(const ProjectFileKeeper&) = delete;

    bool Keep() {
        struct stat status {};
        const std::optional<std::string> data = ReadWhole(m_path);
        if (!data || ::stat(m_path.c_str(), &status) != 0)
            return false;
        // The copy must share the project's folder, because rename cannot cross file systems.
        // "/a/p" gives the pattern "/a/ZEPXXXXXX"; a path without a slash uses the current folder.
        const size_t slash = m_path.rfind('/');
        std::string pattern =
            (slash == std::string::npos ? std::string(".") : m_path.substr(0, slash)) +
            "/ZEPXXXXXX";
        // mkstemp creates the file and writes the chosen name into the pattern's own buffer, so
        // from here on pattern is the copy's real path.
        const int descriptor = ::mkstemp(pattern.data());
        if (descriptor < 0)
            return false;
        // The copy has to be complete and flushed to disk before Keep succeeds, since the caller
        // then deletes the original. The mask keeps the permission bits and the set-id and sticky
        // bits, and drops the file type.
        const bool written = ::fchmod(descriptor, status.st_mode & 07777) == 0 &&
                             WriteAllTo(descriptor, *data) && ::fsync(descriptor) == 0;
        // close comes first in the test so that the descriptor is released even when writing
        // failed; an error from close also counts as a failed write.
        if (::close(descriptor) != 0 || !written) {
            ::unlink(pattern.c_str());
            return false;
        }
        // From this point the destructor will restore the file.
        m_copy = pattern;
        return true;
    }
    // Writes the kept content over the file now in place (keeping that file's own mode); on
    // success the copy goes.
    bool PutBack() {
        const std::optional<std::string> data = ReadWhole(m_copy);
        if (!data)
            return false;
        // There is no O_CREAT, so this fails if the check-out left no file in place. On this and
        // the later failures m_copy stays set, and the destructor still restores the local file by
        // renaming.
        const int descriptor = ::open(m_path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (descriptor < 0)
            return false;
        const bool written = WriteAllTo(descriptor, *data);
        if (::close(descriptor) != 0 || !written)
            return false;
        ::unlink(m_copy.c_str());
        // Tells the destructor that nothing is left to restore.
        m_copy.clear();
        return true;
    }

private:
    std::string m_path;
    std::string m_copy;
};

}  // namespace

// ---- Commands ----

void CMainFrame::ShowWorkspaceTab(int kind) {
    if (m_pWorkspace == nullptr)
        return;
    // A hidden workspace bar is shown first, so that the activated tab can be seen.
    if (!m_pWorkspace->IsWindowVisible())
        ShowControlBar(m_pWorkspace.get(), TRUE, FALSE);
    m_pWorkspace->ActivateViewTab(kind);
}

// Maps a command number to its handler. Numbers 0 to 4 mean the same in RunSccCollectedCommand,
// and 0, 1 and 3 in RunSccFileCommand; 5, the removal, collects its files in its own way. Other
// numbers do nothing.
void CMainFrame::DoSccCommand(int number) {
    switch (number) {
        case 0:
            OnSccGet();
            break;
        case 1:
            OnSccCheckOut();
            break;
        case 2:
            OnSccCheckIn();
            break;
        case 3:
            OnSccUndoCheckOut();
            break;
        case 4:
            OnSccAdd();
            break;
        case 5:
            OnSccRemove();
            break;
        default:
            break;
    }
}

void CMainFrame::OnSccGet() {
    RunSccCollectedCommand(0);
}

void CMainFrame::OnSccCheckOut() {
    RunSccCollectedCommand(1);
}

void CMainFrame::OnSccCheckIn() {
    RunSccCollectedCommand(2);
}

void CMainFrame::OnSccUndoCheckOut() {
    RunSccCollectedCommand(3);
}

void CMainFrame::OnSccAdd() {
    RunSccCollectedCommand(4);
}

void CMainFrame::RunSccCollectedCommand(int number) {
    ShowWorkspaceTab(corvane::shell::kWorkspaceProjectView);
    CStringList files;
    std::vector<LONG> checked;
    CollectSccFiles(number, files, &checked, TRUE);
    // CollectSccFiles leaves the vector empty only when it gives up early; then the client gets
    // null instead of an array of flags. The pointer stays valid because checked is not resized
    // after this.
    LONG* pChecked = checked.empty() ? nullptr : checked.data();
    switch (number) {
        case 0:
            GetLatestFiles(files, pChecked, TRUE, TRUE);
            break;
        case 1:
            // Only the check-out takes its dialog setting from the user's options.
            CheckOutFiles(files, pChecked, ReadSourceControlOption("Checkout Prompt") != 0, TRUE);
            break;
        case 2:
            CheckInFiles(files, pChecked, TRUE, TRUE);
            break;
        case 3:
            UndoCheckOutFiles(files, pChecked, TRUE, TRUE);
            break;
        case 4:
            AddFilesToSourceControl(files, pChecked, TRUE);
            break;
        default:
            break;
    }
}

void CMainFrame::OnSccRemove() {
    if (m_pWorkspace == nullptr ||
        m_pWorkspace->GetView(corvane::shell::kWorkspaceProjectView) == nullptr)
        return;
    ShowWorkspaceTab(corvane::shell::kWorkspaceProjectView);
    CStringList files;
    // With nothing collected the command ends silently, before the confirmation question that
    // RemoveFilesFromSourceControl asks.
    if (m_pWorkspace->CollectItemPaths(kItemsBelowProject, 1, TRUE, TRUE, files) > 0 &&
        !files.IsEmpty())
        RemoveFilesFromSourceControl(files, TRUE);
}

int CMainFrame::CollectSccFiles(int number, CStringList& files, std::vector<LONG>* pChecked,
                                BOOL askProvider) {
    // Builds the list in stages: the selection, then the project's other files if all are to be
    // shown, then the provider's changes, then the limits on those changes. The flags are computed
    // last, because each stage can add, remove or reorder entries and the flags go by position.
    // Without a workspace, its project view or a place for the flags, the list is emptied and 0
    // returned.
    if (pChecked == nullptr || m_pWorkspace == nullptr ||
        m_pWorkspace->GetView(corvane::shell::kWorkspaceProjectView) == nullptr) {
        files.RemoveAll();
        return 0;
    }
    CWaitCursor wait;
    const CString projectPath = m_pWorkspace->GetProjectPath();
    const BOOL showAll = ReadSourceControlOption("Show All Files") != 0;

    CStringList selected;
    if (m_pWorkspace->CollectItemPaths(kItemsOfProject, 1, showAll, FALSE, selected) <= 0 ||
        selected.IsEmpty())
        return 0;
    // selected stays unchanged beside files, since it later limits the list and decides which
    // entries are checked.
    files.AddTail(&selected);
    if (m_pSourceControl != nullptr)
        m_pSourceControl->RefreshStatus(&selected);

    if (showAll) {
        CStringList others;
        m_pWorkspace->CollectItemPaths(kItemsOfProject, 0, TRUE, TRUE, others);
        // Only the first entry can be moved to the front as the project file; the rest are
        // appended if not already present. With files {b} and others {P, a, b}, where P is the
        // project, the result is {P, b, a}.
        bool first = true;
        for (POSITION pos = others.GetHeadPosition(); pos != nullptr; first = false) {
            const CString path = others.GetNext(pos);
            if (first && path.CompareNoCase(projectPath) == 0)
                files.AddHead(path);
            else if (files.Find(path) == nullptr)
                files.AddTail(path);
        }
    }
    if (askProvider) {
        ApplyProviderFileList(number, files);
        CStringList all;
        m_pWorkspace->CollectItemPaths(kItemsOfProject, -1, TRUE, TRUE, all);
        // The provider's callback may add paths, so those that are not among the workspace's items
        // are dropped.
        KeepOnly(files, [&](const CString& path) { return all.Find(path) != nullptr; });
    }
    // Without "Show All Files" the provider can narrow the selection but not widen it.
    if (!showAll)
        KeepOnly(files, [&](const CString& path) { return selected.Find(path) != nullptr; });

    // One spare zero at the end keeps the array non-empty even if no file is left. For files {P,
    // b, a} with only b selected, the flags are {0, 1, 0, 0}.
    pChecked->assign(static_cast<size_t>(files.GetCount()) + 1, 0);
    size_t i = 0;
    for (POSITION pos = files.GetHeadPosition(); pos != nullptr; ++i)
        (*pChecked)[i] = selected.Find(files.GetNext(pos)) != nullptr ? 1 : 0;
    return static_cast<int>(files.GetCount());
}

// Edits the list that ApplyProviderFileList passes as caller data: addKeep appends the file,
// otherwise its first match, ignoring case, is removed. Only a missing list gives FALSE; a file
// that is not found still gives TRUE.
BOOL PopulateListCallback(void* callerData, BOOL addKeep, LONG /*status*/, LPCSTR lpszFile) {
    auto* pList = static_cast<CStringList*>(callerData);
    if (pList == nullptr)
        return FALSE;
    // A list that removals have emptied stays empty, because later additions are passed over too.
    if (lpszFile == nullptr || pList->IsEmpty())
        return TRUE;
    if (addKeep) {
        pList->AddTail(lpszFile);
        return TRUE;
    }
    for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;) {
        const POSITION at = pos;
        if (pList->GetNext(pos).CompareNoCase(lpszFile) == 0) {
            pList->RemoveAt(at);
            break;
        }
    }
    return TRUE;
}

// Lets the provider edit the list in place. FALSE means its PopulateList call failed; no client,
// or a client without that ability, is not a failure.
BOOL CMainFrame::ApplyProviderFileList(int number, CStringList& files) {
    if (m_pSourceControl == nullptr)
        return TRUE;
    if ((m_pSourceControl->GetCapabilities() & kCanPopulateList) != 0) {
        // The provider's callback changes the list it was given, so it works on its own copy.
        CStringList asked;
        asked.AddTail(&files);
        // One status per file and a spare one, so the pointer is valid for an empty list as well.
        std::vector<LONG> statuses(static_cast<size_t>(asked.GetCount()) + 1, 0);
        if (m_pSourceControl->PopulateList(number, asked, PopulateListCallback, &files,
                                           statuses.data(), 0) < 0)
            return FALSE;
    }
    if (number == 1) {
        // The statuses are refreshed before each path is asked about, so that a check-out offers
        // files by their present state.
        m_pSourceControl->RefreshStatus(&files);
        KeepOnly(files, [&](const CString& path) { return m_pSourceControl->CanCheckOut(path); });
    }
    return TRUE;
}

// The common course of get, check-out and undo: a refresh broadcast, the client call, reloading of
// changed documents, then the broadcast that names what was done. FALSE is returned only after an
// error has been shown; an empty list beeps and counts as handled.
BOOL CMainFrame::RunSccFileCommand(int number, const CStringList& files, LONG* pChecked,
                                   BOOL showDialog, BOOL reloadModified) {
    Broadcast(kBroadcastSourceControlRefresh, &files);
    if (files.IsEmpty()) {
        MessageBeep(MB_OK);
        return TRUE;
    }
    CSourceControlClient* scc = m_pSourceControl.get();
    const BOOL quiet = !showDialog;
    // Stands as the result when there is no client, so that case passes through the same tests as
    // a client's answer.
    int result = kSccNoServer;
    UINT done = 0;
    if (scc != nullptr) {
        switch (number) {
            case 0:
                result = scc->GetLatestVersion(this, files, pChecked, quiet, 0, nullptr);
                done = kBroadcastSourceControlGotLatest;
                break;
            case 1:
                result = scc->CheckOut(this, files, pChecked, quiet, nullptr, 0, nullptr);
                done = kBroadcastSourceControlCheckedOut;
                break;
            case 3:
                result = scc->UndoCheckOut(this, files, pChecked, quiet, 0, nullptr);
                done = kBroadcastSourceControlUndoneCheckOut;
                break;
            default:
                return TRUE;
        }
    }
    // Cancelling is not an error, so it returns TRUE without a message, a reload or a closing
    // broadcast.
    if (result == kSccCancelled)
        return TRUE;
    if (result < 0) {
        ShowSccError(result);
        return FALSE;
    }
    // Reloading comes before the broadcast, so listeners that look at the open documents find them
    // already updated.
    ReloadChangedDocuments(reloadModified, &files);
    Broadcast(done, &files);
    return TRUE;
}

BOOL CMainFrame::GetLatestFiles(const CStringList& files, LONG* pChecked, BOOL showDialog,
                                BOOL reloadModified) {
    return RunSccFileCommand(0, files, pChecked, showDialog, reloadModified);
}

BOOL CMainFrame::CheckOutFiles(const CStringList& files, LONG* pChecked, BOOL showDialog,
                               BOOL reloadModified) {
    return RunSccFileCommand(1, files, pChecked, showDialog, reloadModified);
}

BOOL CMainFrame::UndoCheckOutFiles(const CStringList& files, LONG* pChecked, BOOL showDialog,
                                   BOOL reloadModified) {
    return RunSccFileCommand(3, files, pChecked, showDialog, reloadModified);
}

BOOL CMainFrame::CheckInFiles(const CStringList& files, LONG* pChecked, BOOL showDialog,
                              BOOL reloadModified) {
    // The provider reads the files from disk, so unsaved edits must be written before the client
    // call or they would be left out of the check-in.
    SaveFilesBeforeCheckIn(files);
    Broadcast(kBroadcastSourceControlRefresh, &files);
    if (files.IsEmpty()) {
        MessageBeep(MB_OK);
        return TRUE;
    }
    const int result =
        m_pSourceControl != nullptr
            ? m_pSourceControl->CheckIn(this, files, pChecked, !showDialog, nullptr, 0, nullptr)
            : kSccNoServer;
    if (result == kSccCancelled)
        return TRUE;
    if (result < 0) {
        ShowSccError(result);
        return FALSE;
    }
    // The provider's own changes to the checked-in files (their write bits) are not outside
    // changes to offer.
    if (m_pWorkspace != nullptr &&
        m_pWorkspace->GetView(corvane::shell::kWorkspaceProjectView) != nullptr &&
        files.Find(m_pWorkspace->GetProjectPath()) != nullptr)
        RecordProjectFileStamp();
    if (CAdminApplication* pApp = AfxGetAdminApp()) {
        CPtrList documents;
        pApp->GetOpenDocuments(&documents, FALSE, TRUE);
        for (POSITION pos = documents.GetHeadPosition(); pos != nullptr;) {
            // The list holds untyped pointers, so each is first cast back to CDocument; the
            // dynamic cast then passes over documents of other classes, which are not stamped
            // here.
            auto* pDoc =
                dynamic_cast<CZeltaDocument*>(static_cast<CDocument*>(documents.GetNext(pos)));
            if (pDoc != nullptr && files.Find(pDoc->GetPathName()) != nullptr)
                pDoc->UpdateFileStamp();
        }
    }
    // Must follow the stamp updates above, or the files just checked in could be taken for changed
    // ones.
    ReloadChangedDocuments(reloadModified, &files);
    Broadcast(kBroadcastSourceControlCheckedIn, &files);
    return TRUE;
}

// Saves in two passes: first the application's open documents that are modified and on the list,
// then the documents the workspace holds for its items. The second pass is not limited to the
// list.
void CMainFrame::SaveFilesBeforeCheckIn(const CStringList& files) {
    if (files.IsEmpty())
        return;
    if (CAdminApplication* pApp = AfxGetAdminApp()) {
        CPtrList documents;
        pApp->GetOpenDocuments(&documents, FALSE, TRUE);
        for (POSITION pos = documents.GetHeadPosition(); pos != nullptr;) {
            auto* pDoc = static_cast<CDocument*>(documents.GetNext(pos));
            if (pDoc->IsModified() && HoldsNoCase(files, pDoc->GetPathName()))
                pDoc->DoFileSave();
        }
    }
    if (m_pWorkspace != nullptr)
        m_pWorkspace->SaveItemDocuments(kItemsBelowProject, 1, TRUE, TRUE);
}

BOOL CMainFrame::AddFilesToSourceControl(const CStringList& files, LONG* pChecked,
                                         BOOL reloadModified) {
    Broadcast(kBroadcastSourceControlRefresh, &files);
    if (files.IsEmpty()) {
        MessageBeep(MB_OK);
        return TRUE;
    }
    // Runs parallel to files, one option per entry in the same order: a project file, a text file
    // and a file of another kind give {1, 1, 0}.
    std::vector<LONG> fileOptions;
    for (POSITION pos = files.GetHeadPosition(); pos != nullptr;) {
        const int kind = GetFileKind(files.GetNext(pos));
        fileOptions.push_back(kind == kFileKindText || kind == kFileKindProject ? 1 : 0);
    }
    CSourceControlClient* scc = m_pSourceControl.get();
    int result = kSccNoServer;
    if (scc != nullptr) {
        result = 0;
        // Adding may be the first use of source control in a session, so the client is initialized
        // here without a named provider. If that fails or is cancelled, its result is kept and
        // AddFiles is skipped.
        if (!scc->IsInitialized()) {
            LONG projectOpen = 0;
            result = scc->InitializeWithCallerId(nullptr, this, kCallerNameId, &projectOpen, 0);
        }
        if (result >= 0 && result != kSccCancelled) {
            // AddFiles works on its own list, so files is still as given for the reload and the
            // broadcast.
            CStringList copy;
            copy.AddTail(&files);
            // The callback receives this frame as its data and uses it to bind the project when
            // the project file is among those added.
            result = scc->AddFiles(this, copy, pChecked, FALSE, nullptr, fileOptions.data(),
                                   nullptr, AddToSourceControlCallback, this);
        }
    }
    // This stamp and the next broadcast happen whatever the result, cancelling included; the
    // reload and the second broadcast follow only on success.
    RecordProjectFileStamp();
    Broadcast(kBroadcastAddedToSourceControl, nullptr);
    // Files that are already in the archive are no error to report.
    if (result == kSccCancelled || result == SCC_E_FILEALREADYEXISTS)
        return TRUE;
    if (result < 0) {
        ShowSccError(result);
        return FALSE;
    }
    ReloadChangedDocuments(reloadModified, &files);
    Broadcast(kBroadcastSourceControlAdded, &files);
    return TRUE;
}

BOOL CMainFrame::RemoveFilesFromSourceControl(const CStringList& files, BOOL reloadModified) {
    if (files.IsEmpty()) {
        MessageBeep(MB_OK);
        return TRUE;
    }
    if (AfxMessageBox(IDS_SCC_REMOVE_QUESTION, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return FALSE;
    const int result = m_pSourceControl != nullptr
                           ? m_pSourceControl->RemoveFiles(this, files, nullptr, 0, nullptr)
                           : kSccNoServer;
    // Unlike the other commands, a removal reports cancelling as FALSE, just like a No to the
    // question above.
    if (result == kSccCancelled)
        return FALSE;
    if (result < 0) {
        ShowSccError(result);
        return FALSE;
    }
    if (m_pWorkspace != nullptr &&
        m_pWorkspace->GetView(corvane::shell::kWorkspaceProjectView) != nullptr) {
        const CString projectPath = m_pWorkspace->GetProjectPath();
        // A project whose own file has left source control must not stay bound to it. This waits
        // until the client call has succeeded, so a failed removal keeps the binding.
        if (!projectPath.IsEmpty() && HoldsNoCase(files, projectPath))
            m_pWorkspace->RemoveSccBinding(TRUE);
    }
    ReloadChangedDocuments(reloadModified, &files);
    Broadcast(kBroadcastSourceControlRemoved, &files);
    return TRUE;
}

// Prefers the provider's own text for the code; without a client, or when the text is missing or
// empty, the general message is shown.
void CMainFrame::ShowSccError(int result) {
    CString text;
    if (m_pSourceControl != nullptr && m_pSourceControl->GetErrorText(result, text) &&
        !text.IsEmpty())
        AfxMessageBox(text, MB_ICONSTOP);
    else
        AfxMessageBox(IDS_SCC_ERROR, MB_ICONSTOP);
}

void CMainFrame::RecordProjectFileStamp() {
    if (m_pWorkspace == nullptr)
        return;
    // A missing project document, or one of another class, gives null and nothing is stamped.
    if (auto* pProject = dynamic_cast<CZeltaDocument*>(m_pWorkspace->GetProjectDocument()))
        pProject->UpdateFileStamp();
}

// ---- Connection, binding and browser ----

int CMainFrame::ConnectSourceControl(LPCSTR providerName, LPCSTR projectPath, LPCSTR user,
                                     LPCSTR projectName, LPCSTR auxPath, BOOL createIfNew,
                                     BOOL silent, BOOL force) {
    // Returns 1 when connected, 0 when not, and -1 when the provider does not know the project or
    // the opened project does not control the file; -1 is possible only without createIfNew.
    // Initializing the provider comes first, then opening the project.
    CSourceControlClient* scc = m_pSourceControl.get();
    if (scc == nullptr)
        return 0;
    LONG projectOpen = 0;
    int result = scc->InitializeWithCallerId(providerName, this, kCallerNameId, &projectOpen, 0);
    // If the named provider cannot be started, a second try leaves the choice open. projectOpen is
    // cleared so that nothing from the failed try is taken for an open project.
    if (result < 0 && providerName != nullptr && providerName[0] != '\0') {
        projectOpen = 0;
        result = scc->InitializeWithCallerId(nullptr, this, kCallerNameId, &projectOpen, 0);
    }
    if (result >= 0 && (result & kSccCancelled) != 0)
        return 0;
    // Without a project path, initializing is all that was asked; RunSourceControlBrowser relies
    // on this.
    if (projectPath == nullptr || projectPath[0] == '\0')
        return 1;
    // A project that is already open and controls this file is used as it is, unless the caller
    // forces a new opening.
    if (projectOpen != 0 && !force && scc->IsControlled(projectPath))
        return 1;

    // These buffers live outside the loop, so every attempt hands over the same ones. Longer texts
    // are cut to fit.
    char userName[kUserSize];
    char project[kPathSize];
    char aux[kPathSize];
    CopyText(userName, sizeof userName, user);
    CopyText(project, sizeof project, projectName);
    CopyText(aux, sizeof aux, auxPath);
    const CString path(projectPath);
    // Takes the later of the two separators, so both path styles work: "C:\work\p" has its last
    // one at 7 and gives "C:\work". With neither, both searches give -1 and the folder is empty.
    const int cut = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    const CString folder = cut < 0 ? CString() : path.Left(cut);

    // Only SCC_E_INVALIDUSER leads to another round, and the third such answer ends the loop;
    // every other result returns in its first round.
    for (int attempt = 1;; ++attempt) {
        result = scc->OpenProject(this, userName, project, folder, aux, nullptr, nullptr,
                                  createIfNew ? 1 : 0);
        // When no project may be created, some errors have a milder meaning: a refusal counts as
        // cancelling, an already open project as success, and an unknown project is left to the
        // caller as -1 without a message.
        if (!createIfNew) {
            if (result == SCC_E_NOTAUTHORIZED || result == SCC_E_COULDNOTCREATEPROJECT)
                result = kSccCancelled;
            else if (result == SCC_E_PROJECTALREADYOPEN)
                result = 0;
            else if (result == SCC_E_NONSPECIFICERROR && scc->GetProviderCount() <= 0)
                return 0;
            else if (result == SCC_E_UNKNOWNPROJECT)
                return -1;
        }
        if (result == kSccCancelled) {
            // Cancelling also gives up the provider, so a later command has to initialize it
            // again.
            scc->Uninitialize(0);
            return 0;
        }
        if (result >= 0) {
            // An open project is not enough when connecting to an existing one: if the file is not
            // controlled in it, the caller gets -1 and no opening is broadcast.
            if (!createIfNew && scc->IsProjectOpen() && !scc->IsControlled(projectPath))
                return -1;
            Broadcast(kBroadcastSourceControlOpened, nullptr);
            return 1;
        }
        if (!silent)
            ShowSccError(result);
        if (result != SCC_E_INVALIDUSER || attempt >= kInvalidUserAttempts)
            return 0;
    }
}

// Checks the project file out while keeping the local content: the local file is copied aside and
// deleted, the archived one is checked out, and the local content is written over it.
BOOL CMainFrame::ReconnectProjectFile(CWnd* pParent, const CString& path) {
    const std::string native = corvane::win::NativePathOf(path);
    if (native.empty())
        return FALSE;
    // From a successful Keep on, every return runs the keeper's destructor, which puts the local
    // file back unless PutBack has already done so.
    ProjectFileKeeper keeper(native);
    if (!keeper.Keep())
        return FALSE;
    // The check-out puts the archived file in place; the local one is kept aside meanwhile.
    ::unlink(native.c_str());
    CStringList one;
    one.AddTail(path);
    const int result =
        m_pSourceControl != nullptr
            ? m_pSourceControl->CheckOut(pParent, one, nullptr, TRUE, nullptr, 0, nullptr)
            : kSccNoServer;
    // The local file returns through the keeper here, replacing anything the check-out may have
    // left.
    if (result < 0 || result == kSccCancelled)
        return FALSE;
    return keeper.PutBack() ? TRUE : FALSE;
}

// Binds the project if its own file is among those being added; other files pass untouched. FALSE
// means the binding was cancelled, failed or was not kept; TRUE is also the answer when there is
// no frame, workspace, client or project path.
BOOL AddToSourceControlCallback(CWnd* pParent, const CStringList& files, void* pFrameData) {
    auto* pFrame = static_cast<CMainFrame*>(pFrameData);
    if (pFrame == nullptr || pFrame->m_pWorkspace == nullptr || pFrame->m_pSourceControl == nullptr)
        return TRUE;
    corvane::shell::CWorkspaceWindowBase* workspace = pFrame->m_pWorkspace.get();
    CSourceControlClient* scc = pFrame->m_pSourceControl.get();
    const CString projectPath = workspace->GetProjectPath();
    if (projectPath.IsEmpty())
        return TRUE;
    for (POSITION pos = files.GetHeadPosition(); pos != nullptr;) {
        if (files.GetNext(pos).CompareNoCase(projectPath) != 0)
            continue;
        const int bound = workspace->BindToSourceControl();
        if (bound == kSccCancelled) {
            workspace->RefreshSccState(projectPath);
            return FALSE;
        }
        // A read-only project file gets a message that names it, since the binding may have failed
        // for that reason. Otherwise the general provider error is shown and the binding is
        // removed.
        if (bound < 0) {
            const DWORD attributes = GetFileAttributes(projectPath);
            if (attributes != INVALID_FILE_ATTRIBUTES &&
                (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
                CString text;
                text.Format(CString(MAKEINTRESOURCE(IDS_SCC_PROJECT_READ_ONLY)),
                            projectPath.GetString());
                AfxMessageBox(text, MB_ICONSTOP);
            } else {
                pFrame->ShowSccError(SCC_E_COULDNOTCREATEPROJECT);
                workspace->RemoveSccBinding(TRUE);
            }
            workspace->RefreshSccState(projectPath);
            return FALSE;
        }
        CStringList one;
        one.AddTail(projectPath);
        // The two questions below depend on the file's state, so it is refreshed right after
        // binding.
        scc->RefreshStatus(&one);
        const BOOL checkedOut = scc->IsCheckedOutByUser(projectPath);
        if (!checkedOut && !scc->CanCheckOut(projectPath))
            continue;  // not under source control yet: it is added with the others
        CString question;
        question.Format(CString(MAKEINTRESOURCE(IDS_SCC_RECONNECT_QUESTION)),
                        projectPath.GetString());
        // Asked when the archive already has the project file. If the user has it checked out, Yes
        // is enough; otherwise ReconnectProjectFile must check it out first, and its failure
        // counts as No.
        BOOL keep = AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES;
        if (keep && !checkedOut && !pFrame->ReconnectProjectFile(pParent, projectPath)) {
            AfxMessageBox(IDS_SCC_RECONNECT_FAILED, MB_ICONSTOP);
            keep = FALSE;
        }
        if (!keep) {
            // Takes back what BindToSourceControl did, closes the provider's project and then
            // refreshes the state, so the workspace shows the file as unbound.
            workspace->RemoveSccBinding(TRUE);
            pFrame->CloseSourceControlProject();
            workspace->RefreshSccState(projectPath);
            return FALSE;
        }
    }
    return TRUE;
}

void CMainFrame::OnUpdateSccBrowser(CCmdUI* pCmdUI) {
    CSourceControlClient* scc = m_pSourceControl.get();
    if (scc != nullptr && scc->IsInitialized()) {
        if ((scc->GetCapabilities() & kHasBrowser) == 0) {
            pCmdUI->Enable(FALSE);
            return;
        }
        CString name = scc->ProviderName();
        // Trailing dots are removed before the ellipsis is added, so "Name." becomes "Name..."
        // rather than "Name....".
        name.TrimRight('.');
        name += "...";
        pCmdUI->SetText(name);
        pCmdUI->Enable(TRUE);
        return;
    }
    // Before a provider is initialized its abilities are unknown, so one available provider is
    // enough to enable the command; the menu text is left alone.
    pCmdUI->Enable(scc != nullptr && scc->GetProviderCount() >= 1);
}

void CMainFrame::OnSccBrowser() {
    CStringList files;
    if (m_pWorkspace != nullptr &&
        m_pWorkspace->GetView(corvane::shell::kWorkspaceProjectView) != nullptr &&
        !IsProjectEmpty()) {
        ShowWorkspaceTab(corvane::shell::kWorkspaceProjectView);
        m_pWorkspace->CollectItemPaths(kItemsBelowProject, 1, TRUE, TRUE, files);
    }
    // Null rather than an empty list tells the browser call that no files were chosen.
    RunSourceControlBrowser(files.IsEmpty() ? nullptr : &files);
}

BOOL CMainFrame::RunSourceControlBrowser(const CStringList* pFiles) {
    CSourceControlClient* scc = m_pSourceControl.get();
    if (scc == nullptr)
        return FALSE;
    BOOL connected = FALSE;
    if (!scc->IsInitialized()) {
        // With no project path this only initializes a provider, so the answer is 1 or 0 and never
        // -1.
        if (ConnectSourceControl(nullptr, nullptr, nullptr, nullptr, nullptr, FALSE, FALSE,
                                 FALSE) == 0)
            return FALSE;
        connected = TRUE;
    }
    const int result = scc->RunSccBrowser(this, pFiles);
    if (result < 0) {
        ShowSccError(result);
        return FALSE;
    }
    // A connection that existed before the call is left open for the other commands.
    if (connected)
        CloseSourceControlProject();
    return TRUE;
}
