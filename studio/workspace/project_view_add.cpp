// Files reach the project here: the Add Files dialog, files and directories dropped on the tab,
// folders downloaded from a site and the presentation-page commands all end in AddFiles,
// AddFileToProject and AddDirectory.
//
// Paths arrive as the program's texts (Windows-1252, '/' or '\' separators) and are stored in the
// project in its stored form; directories are listed through their native form. A name that the
// project file cannot hold is never replaced by a look-alike: the file or directory is left out and
// named to the user once the run ends.

#include <sys/stat.h>

#include <QString>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/paths.h"
#include "platform/afx/afx_message_box.h"
#include "platform/afx/common_dialogs.h"
#include "platform/afx/win_app.h"
#include "platform/core/codepage.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/window_api.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/services/main_frame_services.h"
#include "studio/shell/core/file_kinds.h"
#include "studio/shell/core/registry_values.h"
#include "studio/workspace/project_dialogs.h"
#include "studio/workspace/project_view.h"
#include "studio/workspace/project_writer.h"
#include "studio/workspace/resource_text.h"

namespace fs = std::filesystem;

namespace {

constexpr UINT IDS_DEFAULT_EXTENSION = 63842;
constexpr UINT IDS_ADD_FILES_FILTER = 63844;
constexpr UINT IDS_ADD_FILES_TITLE = 64067;
constexpr UINT IDS_TOO_MANY_FILES = 64111;
constexpr UINT IDS_ADDING_FILES_CAPTION = 64283;

const char kDefaultExtensionText[] = "zaf";
const char kAddFilesFilterText[] =
    "Corvane Application Files (*.zaf)|*.zaf|Corvane Class Files (*.zcf)|*.zcf|Corvane "
    "Application and Query Files (*.zaf;*.qry)|*.zaf;*.qry|Text Files "
    "(*.txt;*.html;*.xml;*.dtd;*.java;*.inc;*.cfm;*.asp)|*.txt;*.html;*.htm;*.htx;*.css;*.inc;*."
    "log;*.xml;*.XSL;*.dtd;*.sql;*.java;*.cfm;*.asp|Graphic "
    "Files(*.gif;*.jpg)|*.gif;*.jpg|All Files (*.*)|*.*||";
const char kAddFilesTitleText[] = "Add Files into Project";
const char kTooManyFilesText[] =
    "Corvane Studio can not add this many files to the project all at once. Please select fewer "
    "files to add.";
const char kAddingFilesCaptionText[] = "Adding Files to Project...";
const char kAddingStatusPrefix[] = "Adding: ";
const char kNamesRefusedText[] =
    "The following could not be added to the project because their names cannot be stored in the "
    "project file. A name may not contain \":\" or \"\\\", may not be \".\" or \"..\", and must "
    "be written with the characters of the Western European (Windows-1252) character set.\r\n\r\n";
// The list in the message stops here; the rest is counted.
constexpr int kRefusedNamesShown = 20;

constexpr DWORD kAddFilesDialogFlags = OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST;
constexpr DWORD kAddFilesBufferSize = 2048;

// The add-files run in progress: the real directories entered (a directory reached again through a
// link is not entered twice, so a link back into its own tree cannot add forever) and the names
// refused, reported once when the outermost call ends.
struct AddRun {
    int depth = 0;
    std::set<std::pair<dev_t, ino_t>> entered;
    std::vector<std::string> refused;  // native paths
};

AddRun g_run;

// Reports the refused names when the outermost call that opened it ends.
class AddRunScope {
public:
    AddRunScope() {
        if (g_run.depth++ == 0) {
            g_run.entered.clear();
            g_run.refused.clear();
        }
    }
    ~AddRunScope() {
        if (--g_run.depth != 0 || g_run.refused.empty())
            return;
        CString text = kNamesRefusedText;
        int shown = 0;
        for (const std::string& path : g_run.refused) {
            if (shown++ == kRefusedNamesShown) {
                CString more;
                more.Format("... and %d more", int(g_run.refused.size()) - kRefusedNamesShown);
                text += more;
                break;
            }
            // Only for showing: a character the code page lacks becomes '?'.
            text += Cp1252FromQString(QString::fromStdString(path)).c_str();
            text += "\r\n";
        }
        g_run.refused.clear();
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    }
    AddRunScope(const AddRunScope&) = delete;
    AddRunScope& operator=(const AddRunScope&) = delete;
};

void RefuseName(const std::string& nativePath) {
    if (std::find(g_run.refused.begin(), g_run.refused.end(), nativePath) == g_run.refused.end())
        g_run.refused.push_back(nativePath);
}

// The native form of one of the program's path texts; empty for a path no file here can have.
std::string NativeOf(const CString& path) {
    return ToNativePath(std::string_view(path.GetString(), size_t(path.GetLength())));
}

// The stored form of a native path when the project file can hold it.
std::optional<CString> StoredOf(const std::string& native) {
    const std::optional<std::string> stored = TryStoredPath(native);
    if (!stored || stored->empty())
        return std::nullopt;
    CString text(stored->c_str(), static_cast<int>(stored->size()));
    if (!CanStorePathInProject(text))
        return std::nullopt;
    return text;
}

// The stored form of a folder name made from a directory's native name.
std::optional<CString> FolderNameOf(const std::string& nativeName) {
    if (nativeName.empty() || nativeName == "." || nativeName == "..")
        return std::nullopt;
    const std::optional<std::string> stored = StoredNameOf(nativeName);
    if (!stored || stored->find(':') != std::string::npos)
        return std::nullopt;
    return CString(stored->c_str(), static_cast<int>(stored->size()));
}

// The program's text of a native path, for the status bar and the progress dialog.
CString DisplayOf(const std::string& native) {
    return CString(Cp1252FromQString(QString::fromStdString(native)).c_str());
}

bool IsDirectory(const std::string& native) {
    std::error_code error;
    return !native.empty() && fs::is_directory(native, error);
}

bool IsRegularFile(const std::string& native) {
    std::error_code error;
    return !native.empty() && fs::is_regular_file(native, error);
}

std::optional<std::pair<dev_t, ino_t>> IdentityOf(const std::string& native) {
    struct stat info {};
    if (::stat(native.c_str(), &info) != 0)
        return std::nullopt;
    return std::make_pair(info.st_dev, info.st_ino);
}

// Windows' wildcard rules as far as the callers use them: "*" and "*.*" take every name.
bool MatchesPattern(const std::string& name, const char* pattern) {
    const std::string wanted = pattern != nullptr ? pattern : "";
    if (wanted.empty() || wanted == "*" || wanted == "*.*")
        return true;
    // Only "*.ext" beside those.
    if (wanted.size() > 2 && wanted[0] == '*' && wanted[1] == '.') {
        const std::string extension = wanted.substr(1);
        return name.size() >= extension.size() &&
               name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
    }
    return name == wanted;
}

// The entries of a directory by name, as the system lists them in order on the original platform;
// unreadable entries are passed over.
std::vector<fs::directory_entry> ListDirectory(const std::string& native) {
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    fs::directory_iterator it(native, fs::directory_options::skip_permission_denied, error);
    if (error)
        return entries;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error)
            break;
        entries.push_back(*it);
    }
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) {
                  return a.path().filename().string() < b.path().filename().string();
              });
    return entries;
}

int CountFilesBelow(const std::string& native, std::set<std::pair<dev_t, ino_t>>& seen) {
    const auto identity = IdentityOf(native);
    if (!identity || !seen.insert(*identity).second)
        return 0;
    int count = 0;
    for (const fs::directory_entry& entry : ListDirectory(native)) {
        const std::string path = entry.path().string();
        if (IsDirectory(path))
            count += CountFilesBelow(path, seen);
        else if (IsRegularFile(path))
            ++count;
    }
    return count;
}

BOOL IsEscapePressed() {
    return ::GetAsyncKeyState(VK_ESCAPE) < 0;
}

void ShowStatus(const CString& text) {
    if (auto* frame = corvane::shell::MainFrameServices())
        frame->SetStatusText(text, 0);
}

BOOL IsInsideOrSame(const CProjectItem* item, const CProjectItemFolder* folder) {
    return item != nullptr && folder != nullptr && (item == folder || item->IsDescendantOf(folder));
}

// How AddFile ended.
enum class AddResult { kRefused, kExisting, kAdded };

}  // namespace

namespace {

// One file into the folder: refused (no item could be made), found (already in the folder's branch;
// selected instead when announced) or added and shown. With announce the new item is broadcast and
// selected, as a file added on its own is. The native path names an existing file.
AddResult AddOneFile(CProjectView& view, CProjectItemFolder* target, const std::string& native,
                     BOOL announce, CString* storedPath) {
    CProjectDocument& document = view.GetDocument();
    if (target == nullptr)
        target = document.GetFilesFolder();
    if (target == nullptr)
        return AddResult::kRefused;
    const std::optional<CString> stored = StoredOf(native);
    if (!stored) {
        RefuseName(native);
        return AddResult::kRefused;
    }
    CProjectItemFolder* pages = document.GetPagesFolder();
    const BOOL pagesBranch = pages != nullptr && (target == pages || target->m_pParent == pages);
    CProjectItemFolder* branch = pagesBranch ? pages : document.GetFilesFolder();
    if (branch != nullptr) {
        if (CProjectItem* existing = branch->FindFileByPath(*stored, TRUE)) {
            if (announce)
                view.SelectOnly(view.FindItem(existing));
            return AddResult::kExisting;
        }
    }
    CProjectItem* item = document.AddFileToProject(target, CString(native.c_str()));
    if (item == nullptr)
        return AddResult::kRefused;
    if (pagesBranch && item->IsFile())
        static_cast<CProjectItemFile*>(item)->m_dwPresentationPage = 1;
    if (storedPath != nullptr && item->IsFile())
        *storedPath = static_cast<CProjectItemFile*>(item)->m_strPath;
    const HTREEITEM hItem = view.AddItemToFolder(target, item, TRUE);
    if (announce && hItem != nullptr) {
        view.Broadcast(kBroadcastProjectItemsAdded, reinterpret_cast<LPARAM>(item));
        view.SelectOnly(hItem);
    }
    return AddResult::kAdded;
}

}  // namespace

// ---- Commands -----------------------------------------------------------------------------------

void CProjectView::OnAddFiles() {
    if (!CheckOutProject())
        return;
    Broadcast(kBroadcastShowWorkspace, reinterpret_cast<LPARAM>(this));
    ShowAddFilesDialog(TRUE);
}

void CProjectView::OnAddFilesToFolder() {
    if (!CheckOutProject())
        return;
    Broadcast(kBroadcastShowWorkspace, reinterpret_cast<LPARAM>(this));
    ShowAddFilesDialog(FALSE);
}

void CProjectView::ShowAddFilesDialog(BOOL filesFolder) {
    if (!CheckOutProject())
        return;
    CProjectItemFolder* target = projectDocument.GetFilesFolder();
    if (!filesFolder) {
        CProjectItem* first = GetItemObject(tree.GetFirstSelectedItem());
        if (first != nullptr && first->IsFolder() && first->m_pParent != nullptr)
            target = static_cast<CProjectItemFolder*>(first);
    }

    const CString extension = ResourceText(IDS_DEFAULT_EXTENSION, kDefaultExtensionText);
    const CString filter = ResourceText(IDS_ADD_FILES_FILTER, kAddFilesFilterText);
    const CString title = ResourceText(IDS_ADD_FILES_TITLE, kAddFilesTitleText);
    // The default extension is left off: this dialog only picks existing files, and a picked name
    // without an extension must come back as it is, not with ".zaf" added.
    CFileDialog dialog(TRUE, nullptr, nullptr, kAddFilesDialogFlags, filter, AfxGetMainWnd());
    std::vector<char> buffer(kAddFilesBufferSize, '\0');
    const CString initialName = "*." + extension;
    std::copy_n(initialName.GetString(), std::min<int>(initialName.GetLength(), 64), buffer.data());
    dialog.m_ofn.lpstrFile = buffer.data();
    dialog.m_ofn.nMaxFile = kAddFilesBufferSize;
    dialog.m_ofn.lpstrTitle = title;
    CString lastDirectory;
    LoadLastDirectory(lastDirectory);
    if (!lastDirectory.IsEmpty())
        dialog.m_ofn.lpstrInitialDir = lastDirectory;

    if (dialog.DoModal() != IDOK) {
        if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL)
            AfxMessageBox(ResourceText(IDS_TOO_MANY_FILES, kTooManyFilesText),
                          MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CStringList paths;
    for (POSITION pos = dialog.GetStartPosition(); pos != nullptr;)
        paths.AddTail(dialog.GetNextPathName(pos));
    if (paths.IsEmpty())
        return;
    SaveLastDirectory(paths.GetHead());
    tree.ClearSelection();
    AddFiles(target, paths);
}

void CProjectView::OnDropFiles(HDROP hDropInfo) {
    // The drop is released whatever happens to it.
    struct Release {
        HDROP drop;
        ~Release() { ::DragFinish(drop); }
    } release{hDropInfo};

    if (!CheckOutProject())
        return;
    POINT point{};
    ::DragQueryPoint(hDropInfo, &point);
    CPoint at(point);
    ClientToScreen(&at);
    tree.ScreenToClient(&at);
    const HTREEITEM hItem = tree.HitTest(at);
    CProjectItem* item = GetItemObject(hItem);
    if (item == nullptr)
        return;
    CProjectItemFolder* target =
        item->IsFolder() ? static_cast<CProjectItemFolder*>(item) : item->m_pParent;
    if (!IsInsideOrSame(target, projectDocument.GetFilesFolder()))
        return;

    tree.ClearSelection();
    BeginWaitCursor();
    CStringList paths;
    const UINT count = ::DragQueryFile(hDropInfo, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // Paths longer than the system's old limit are taken whole, never cut.
        const UINT length = ::DragQueryFile(hDropInfo, i, nullptr, 0);
        std::vector<char> path(length + 1, '\0');
        if (::DragQueryFile(hDropInfo, i, path.data(), length + 1) != 0)
            paths.AddTail(CString(path.data()));
    }
    if (!paths.IsEmpty())
        AddFiles(target, paths);
    EndWaitCursor();
}

// ---- Adding -------------------------------------------------------------------------------------

void CProjectView::AddFiles(CProjectItemFolder* target, const CStringList& paths) {
    AddRunScope run;
    tree.SetRedraw(FALSE);
    if (target == nullptr || target == projectDocument.GetRootFolder())
        target = projectDocument.GetFilesFolder();
    if (corvane::shell::CApplicationServices* app = corvane::shell::ApplicationServices())
        app->SetFilesBeingAdded(paths);

    ProjectDialogs& dialogs = ProjectDialogServices();
    const CString caption = ResourceText(IDS_ADDING_FILES_CAPTION, kAddingFilesCaptionText);
    if (dialogs.openProgress)
        dialogs.openProgress(caption);
    Broadcast(kBroadcastProgressReset);
    Broadcast(kBroadcastProgressText, reinterpret_cast<LPARAM>(caption.GetString()));

    int total = 0;
    for (POSITION pos = paths.GetHeadPosition(); pos != nullptr;) {
        const std::string native = NativeOf(paths.GetNext(pos));
        if (IsDirectory(native))
            total += CountFiles(DisplayOf(native));
        else if (IsRegularFile(native))
            ++total;
    }
    Broadcast(kBroadcastProgressStart, total);
    ResetConvertDecisions(total);

    CStringList notUpdated;
    CStringList signatureNotStored;
    CStringList added;
    BOOL anyAdded = FALSE;
    for (POSITION pos = paths.GetHeadPosition(); pos != nullptr;) {
        const CString& path = paths.GetNext(pos);
        const std::string native = NativeOf(path);
        const BOOL isDirectory = IsDirectory(native);
        if (!isDirectory && !IsRegularFile(native))
            continue;
        const CString status = kAddingStatusPrefix + DisplayOf(native);
        ShowStatus(status);
        Broadcast(kBroadcastProgressText, reinterpret_cast<LPARAM>(status.GetString()));
        if (isDirectory) {
            if (AddDirectory(target, DisplayOf(native), "*.*", TRUE))
                anyAdded = TRUE;
        } else {
            const std::optional<CString> stored = StoredOf(native);
            if (!stored) {
                RefuseName(native);
            } else {
                int signature = 0;
                if (GetFileKind(*stored) == kFileKindApplication) {
                    // The signature goes into the file before the file goes into the project.
                    CProjectItemZAF probe(nullptr, 0);
                    probe.m_strPath = *stored;
                    probe.m_strName = stored->Mid(stored->ReverseFind('\\') + 1);
                    signature = ApplySignatureToFile(&probe);
                }
                if (signature == 1)
                    notUpdated.AddTail(*stored);
                else if (signature == 4)
                    signatureNotStored.AddTail(*stored);
                else if (signature == 0) {
                    CString addedPath;
                    if (AddOneFile(*this, target, native, TRUE, &addedPath) == AddResult::kAdded) {
                        added.AddTail(addedPath);
                        anyAdded = TRUE;
                    }
                }
            }
        }
        Broadcast(kBroadcastProgressStep, 0, TRUE);
    }

    Broadcast(kBroadcastProgressComplete);
    if (dialogs.closeProgress)
        dialogs.closeProgress();
    ShowStatus(CString());
    if (anyAdded)
        SaveProjectDocument();
    ShowAddedUnder(target);
    ReportFilesNotUpdated(notUpdated);
    ReportSignatureNotUpdated(signatureNotStored);
    tree.SetRedraw(TRUE);
    tree.Invalidate();
    PromptAddToSourceControl(added);
}

BOOL CProjectView::AddFileToProject(CProjectItemFolder* folder, const CString& path) {
    if (path.IsEmpty())
        return FALSE;
    AddRunScope run;
    return AddOneFile(*this, folder, NativeOf(path), TRUE, nullptr) != AddResult::kRefused;
}

BOOL CProjectView::AddDirectory(CProjectItemFolder* parent, const CString& directory,
                                LPCSTR pattern, BOOL reuse) {
    if (parent == nullptr)
        return FALSE;
    AddRunScope run;
    const std::string native = NativeOf(directory);
    if (!IsDirectory(native))
        return FALSE;
    // A directory reached again (a link back into the tree being added) is not entered again.
    const auto identity = IdentityOf(native);
    if (!identity || g_run.entered.count(*identity) != 0)
        return FALSE;
    const std::optional<CString> name = FolderNameOf(fs::path(native).filename().string());
    if (!name || !StoredOf(native)) {
        RefuseName(native);
        return FALSE;
    }

    CProjectItemFolder* folder = nullptr;
    CProjectItem* existing = parent->FindByName(*name, FALSE);
    if (existing != nullptr && reuse && existing->IsFolder())
        folder = static_cast<CProjectItemFolder*>(existing);
    if (folder == nullptr) {
        folder = parent->AddFolder(*name, 0, 0);
        if (folder == nullptr)
            return FALSE;
    }
    if (FindItem(folder) == nullptr)
        AddItemToFolder(parent, folder, TRUE);
    const BOOL anything = AddDirectoryContents(folder, DisplayOf(native), pattern);
    if (anything) {
        SaveProjectDocument();
        Broadcast(kBroadcastProjectItemsAdded, reinterpret_cast<LPARAM>(parent));
    }
    return anything;
}

BOOL CProjectView::AddDirectoryContents(CProjectItemFolder* folder, const CString& directory,
                                        LPCSTR pattern) {
    if (folder == nullptr)
        return FALSE;
    AddRunScope run;
    const std::string native = NativeOf(directory);
    if (!IsDirectory(native))
        return FALSE;
    const auto identity = IdentityOf(native);
    if (!identity || !g_run.entered.insert(*identity).second)
        return FALSE;
    if (pattern == nullptr || pattern[0] == '\0')
        pattern = "*.*";

    BeginWaitCursor();
    BOOL anything = FALSE;
    CStringList noted;
    for (const fs::directory_entry& entry : ListDirectory(native)) {
        // Esc held between two entries ends the listing; what came in so far stays.
        if (IsEscapePressed())
            break;
        const std::string path = entry.path().string();
        const std::string name = entry.path().filename().string();
        if (IsDirectory(path)) {
            // The name is checked here, where it is still the file system's own.
            if (!FolderNameOf(name) || !StoredOf(path))
                RefuseName(path);
            else if (AddDirectory(folder, DisplayOf(path), pattern, TRUE))
                anything = TRUE;
            continue;
        }
        if (!IsRegularFile(path) || !MatchesPattern(name, pattern))
            continue;
        const CString status = kAddingStatusPrefix + DisplayOf(path);
        ShowStatus(status);
        Broadcast(kBroadcastProgressText, reinterpret_cast<LPARAM>(status.GetString()));
        Broadcast(kBroadcastProgressStep, 0, TRUE);
        CString addedPath;
        if (AddOneFile(*this, folder, path, FALSE, &addedPath) != AddResult::kAdded)
            continue;
        noted.AddTail(addedPath);
        anything = TRUE;
    }
    EndWaitCursor();
    if (anything) {
        SaveProjectDocument();
        ShowAddedUnder(folder);
        PromptAddToSourceControl(noted);
    }
    return anything;
}

void CProjectView::AddPathsToFolder(CProjectItemFolder* folder, const CStringList& paths,
                                    BOOL save) {
    AddRunScope run;
    if (folder == nullptr)
        folder = projectDocument.GetPagesFolder();
    if (folder == nullptr)
        return;
    for (POSITION pos = paths.GetHeadPosition(); pos != nullptr;) {
        const std::string native = NativeOf(paths.GetNext(pos));
        if (IsDirectory(native))
            AddDirectory(folder, DisplayOf(native), "*.*", TRUE);
        else if (IsRegularFile(native))
            AddFileToProject(folder, DisplayOf(native));
    }
    if (save)
        SaveProjectDocument();
    ShowAddedUnder(folder);
}

int CProjectView::CountFiles(const CString& directory) {
    std::set<std::pair<dev_t, ino_t>> seen;
    return CountFilesBelow(NativeOf(directory), seen);
}

void CProjectView::ShowAddedUnder(CProjectItemFolder* target) {
    const HTREEITEM hRoot = GetRootTreeItem();
    const HTREEITEM hTarget = target != nullptr ? FindItem(target) : nullptr;
    if (hTarget != nullptr && !tree.IsExpanded(hTarget))
        tree.Expand(hTarget, TVE_EXPAND);
    else if (hRoot != nullptr && !tree.IsExpanded(hRoot))
        tree.Expand(hRoot, TVE_EXPAND);
    else
        tree.Invalidate();
    if (hRoot != nullptr)
        SelectOnly(hRoot);
}
