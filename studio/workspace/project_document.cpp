/*
 * Takes the project from one file to the next and keeps its tree, properties and source-control
 * binding in step. New and open both pass through Close, which saves and then clears, before the
 * new path is set; from then on that path decides where Save writes. Opening reads the tree,
 * rebuilds the dependency folders, and connects to source control last, because the binding is
 * described by properties that come from the file. The five folder pointers refer to children of
 * the root that outlive every Clear, so they stay valid until the destructor.
 */
#include "studio/workspace/project_document.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/paths.h"
#include "platform/afx/afx_message_box.h"
#include "platform/afx/win_app.h"
#include "platform/afx/wnd.h"
#include "platform/core/file_api.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/services/main_frame_services.h"
#include "studio/workspace/resource_text.h"
#include "studio/workspace/source_control.h"

// A saved project is recognised as bound by these names, so changing one would lose the binding of
// existing projects.
const char kSccProjectNameProperty[] = "Scc_ProjName";
const char kSccLocalPathProperty[] = "Scc_LocalPath";
const char kSccProviderProperty[] = "Scc_Provider";
const char kSccReconnectQuestion[] =
    "%s\r\ncannot be found in source control.\r\n\r\nDo you want to attempt to reconnect the next "
    "time this project is opened?";
const char kSccAddNewProjectQuestion[] =
    "Would you like to add the new project to source code control?";

namespace {

constexpr UINT kRootNameId = 117;
constexpr UINT kFilesNameId = 118;
constexpr UINT kDataSourcesNameId = 119;
constexpr UINT kObjectsNameId = 120;
constexpr UINT kPagesNameId = 121;
constexpr UINT kSitesNameId = 124;
constexpr UINT kAddNewProjectQuestionId = 12200;
constexpr UINT kReconnectQuestionId = 12206;
constexpr UINT kCallerNameId = 100;
// The fixed flag is what carries the standard folders through Clear, which removes the root's
// other children.
constexpr DWORD kStandardFolderFlags = kProjectItemFixed | kProjectItemStandard;
constexpr const char kSourceControlSection[] = "Source Control";
// The names of the missing files listed in the warning; the rest are counted.
constexpr int kMissingListed = 10;

// A plain flag, not a nesting count: one SetQuietProjectLoading(FALSE) ends quiet loading however
// often it was set.
BOOL g_quietLoading = FALSE;
int g_newProjects = 0;

// Null when there is no main frame or it has no client; callers take both as no source control.
corvane::shell::CSourceControlClient* SourceControlClient() {
    corvane::shell::CMainFrameServices* frame = corvane::shell::MainFrameServices();
    return frame != nullptr ? frame->GetSourceControl() : nullptr;
}

// A document an editor shows is the user's, written when the user saves it: the project writes
// only the documents its items read for themselves.
bool OwnsItsDocument(const CProjectItem& item) {
    if (item.IsZAF())
        return static_cast<const CProjectItemZAF&>(item).OwnsDocument();
    if (item.IsZCF())
        return static_cast<const CProjectItemZCF&>(item).OwnsDocument();
    return false;
}

std::string NativeOf(const CString& path) {
    return ToNativePath(std::string_view(path.GetString(), size_t(path.GetLength())));
}

// lstat does not follow links, so a symbolic link with no target still counts as existing and
// NewProject will not remove it after a failed save.
bool Exists(const CString& path) {
    const std::string native = NativeOf(path);
    struct stat info {};
    return !native.empty() && ::lstat(native.c_str(), &info) == 0;
}

// A file that does not exist is not read-only, which lets Save create a new project. The mode bits
// are tested as well as access, because access grants a privileged user writing even when no write
// bit is set.
bool IsReadOnlyFile(const CString& path) {
    const std::string native = NativeOf(path);
    struct stat info {};
    if (native.empty() || ::stat(native.c_str(), &info) != 0)
        return false;
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
           ::access(native.c_str(), W_OK) != 0;
}

// Copies text into a buffer of size bytes, cut to fit.
void CopyInto(char* buffer, size_t size, const CString& text) {
    // One byte is kept for the terminator, so a buffer of 32 takes at most 31 characters. The size
    // must be at least 1, since 0 would wrap round to a huge count.
    const size_t n = std::min(size - 1, size_t(text.GetLength()));
    std::memcpy(buffer, text.GetString(), n);
    buffer[n] = '\0';
}

}  // namespace

BOOL IsQuietProjectLoading() {
    return g_quietLoading;
}

void SetQuietProjectLoading(BOOL quiet) {
    g_quietLoading = quiet;
}

// ---- CPropertyList --------------------------------------------------------------------------

POSITION CPropertyList::FindNode(const CString& name) const {
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        // GetNext moves pos on, so the position of the node being compared is kept first.
        POSITION here = pos;
        if (GetNext(pos)->m_strName.CompareNoCase(name) == 0)
            return here;
    }
    return nullptr;
}

void CPropertyList::DeleteAll() {
    while (!IsEmpty())
        delete RemoveHead();
}

// ---- CProjectDocument -----------------------------------------------------------------------

CProjectDocument::CProjectDocument()
    : CZeltaDocument(FALSE), m_pWriter(std::make_unique<CProjectWriterClassic>()) {
    MakeStandardFolders();
}

CProjectDocument::~CProjectDocument() {
    // Clear ends the source-control connection and empties the standard folders while their
    // pointers are still good. It leaves the fixed folders themselves, which the next call
    // removes.
    Clear();
    m_root.RemoveAllChildren(TRUE);
    m_pFiles = m_pDataSources = m_pObjects = m_pPages = m_pSites = nullptr;
}

void CProjectDocument::MakeStandardFolders() {
    m_root.m_strName = ResourceText(kRootNameId, "Root");
    m_root.m_dwAllowedKinds = kProjectKindFolder;
    m_root.m_dwFolderFlags = 0x12;
    struct Standard {
        CProjectItemFolder** folder;
        UINT nameId;
        const char* name;
        int image;
        DWORD kinds;
        DWORD folderFlags;
    };
    // Each row holds the address of a member pointer, so the loop creates a folder and fills its
    // member in one pass. The folders are added to the root in the order of the rows.
    const Standard standards[] = {
        {&m_pFiles, kFilesNameId, "Files", 5, 0xFF0002, 0x16},
        {&m_pPages, kPagesNameId, "Presentation Pages", 6, 0xFF0002, 0x16},
        {&m_pDataSources, kDataSourcesNameId, "Data Sources", 7, kProjectKindDataSource, 0x02},
        {&m_pObjects, kObjectsNameId, "Objects", 8, 0x202, 0x02},
        {&m_pSites, kSitesNameId, "Sites", 22, kProjectKindSite, 0x02},
    };
    for (const Standard& standard : standards) {
        auto* folder = new CProjectItemFolder(&m_root, 0);
        folder->m_dwAllowedKinds = standard.kinds;
        folder->m_dwFolderFlags = standard.folderFlags;
        *standard.folder = static_cast<CProjectItemFolder*>(
            m_root.AddNewChild(folder, ResourceText(standard.nameId, standard.name),
                               kStandardFolderFlags, standard.image, TRUE));
    }
}

CString CProjectDocument::FileTitleOf(const CString& path) const {
    // With no separator both searches give -1, and Mid(0) keeps the whole path. For
    // "C:\work\demo.v2.zpj" the cut is 7, the name is "demo.v2.zpj" and the title "demo.v2". A dot
    // in first place is not taken as the start of an extension, so ".demo" stays whole.
    const int cut = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    CString title = path.Mid(cut + 1);
    const int dot = title.ReverseFind('.');
    return dot > 0 ? title.Left(dot) : title;
}

void CProjectDocument::SetFormatVersion(DWORD version) {
    // The high 16 bits hold the major version: 0x00360002 is 54 and is replaced, while 0x00370001
    // is 55 and is kept with its minor part.
    m_dwFormatVersion = (version >> 16) < 55 ? kProjectFormatVersion : version;
}

void CProjectDocument::SetProperty(const CString& name, const CString& value) {
    // The new property copies both strings before the old one is deleted, so value may refer to
    // the string of the property being replaced. A replacement keeps its place in the list.
    auto* property = new CProjectProperty(name, value);
    POSITION pos = m_properties.FindNode(name);
    if (pos != nullptr) {
        delete m_properties.GetAt(pos);
        m_properties.SetAt(pos, property);
    } else {
        m_properties.AddTail(property);
    }
}

// The pointer leads into the property itself and is good only until that property is set again,
// removed or cleared.
const CString* CProjectDocument::GetProperty(const CString& name) const {
    POSITION pos = m_properties.FindNode(name);
    return pos != nullptr ? &m_properties.GetAt(pos)->m_strValue : nullptr;
}

void CProjectDocument::RemoveProperty(const CString& name) {
    POSITION pos = m_properties.FindNode(name);
    if (pos == nullptr)
        return;
    delete m_properties.GetAt(pos);
    m_properties.RemoveAt(pos);
}

void CProjectDocument::RememberStoredPassword(const CProjectItemSite* site, const CString& stored) {
    // The key is the address of the item, not its name, so two sites with the same name keep
    // separate entries.
    m_storedPasswords[site] = stored;
}

BOOL CProjectDocument::GetStoredPassword(const CProjectItemSite* site, CString& stored) const {
    const auto found = m_storedPasswords.find(site);
    if (found == m_storedPasswords.end())
        return FALSE;
    stored = found->second;
    return TRUE;
}

int CProjectDocument::GetNewProjectCount() {
    return g_newProjects;
}

BOOL CProjectDocument::IsEmpty() const {
    // Only the contents of the standard folders count; properties, the signature or another child
    // of the root do not make the project non-empty.
    for (const CProjectItemFolder* folder :
         {m_pFiles, m_pDataSources, m_pObjects, m_pPages, m_pSites}) {
        if (folder != nullptr && !folder->m_children.IsEmpty())
            return FALSE;
    }
    return TRUE;
}

BOOL CProjectDocument::IsExpandedPath(const CProjectItem* item) const {
    if (item == nullptr)
        return FALSE;
    // The loop stops at the root, the folder without a parent. A standard folder has nothing else
    // above it and so gives TRUE.
    for (const CProjectItemFolder* up = item->m_pParent; up != nullptr && up->m_pParent != nullptr;
         up = up->m_pParent) {
        if ((up->m_dwFolderFlags & kFolderExpanded) == 0)
            return FALSE;
    }
    return TRUE;
}

BOOL CProjectDocument::IsItemUnique(const CProjectItem* item) const {
    if (item == nullptr)
        return TRUE;
    // The iterator takes a non-const folder; the walk here only reads.
    auto* root = const_cast<CProjectItemFolder*>(&m_root);
    CProjectItemIterator walk(root, kProjectKindAll);
    for (CProjectItem* other = walk.First(); other != nullptr; other = walk.Next()) {
        // The item is skipped by address, so the test works both for an item already in the tree
        // and for one about to be added.
        if (other == item)
            continue;
        if (item->IsFile() && other->IsFile() &&
            static_cast<const CProjectItemFile*>(other)->m_strPath.CompareNoCase(
                static_cast<const CProjectItemFile*>(item)->m_strPath) == 0)
            return FALSE;
        // Folders are compared across the tree, not just among siblings, and unlike file paths
        // their names compare with case.
        if (item->IsFolder() && other->IsFolder() && other->m_strName == item->m_strName)
            return FALSE;
    }
    return TRUE;
}

CProjectItem* CProjectDocument::AddFileToProject(CProjectItemFolder* folder, const CString& path) {
    return AddProjectFileItem(folder, path);
}

void CProjectDocument::Clear() {
    CloseSccBinding();
    m_properties.DeleteAll();
    // The children to remove are gathered first, because removing one during the walk could
    // invalidate the position the walk continues from.
    std::vector<CProjectItem*> strays;
    for (POSITION pos = m_root.m_children.GetHeadPosition(); pos != nullptr;) {
        CProjectItem* child = m_root.m_children.GetNext(pos);
        if ((child->m_dwFlags & kProjectItemFixed) == 0)
            strays.push_back(child);
    }
    for (CProjectItem* stray : strays)
        m_root.RemoveChild(stray, TRUE);
    for (CProjectItemFolder* folder : {m_pFiles, m_pDataSources, m_pObjects, m_pPages, m_pSites}) {
        if (folder != nullptr)
            folder->RemoveAllChildren(TRUE);
    }
    // The keys are addresses of sites that have just been removed; a later site could be given the
    // same address and would then find a password that is not its own.
    m_storedPasswords.clear();
    m_strSignature.Empty();
    m_strPathName.Empty();
    m_strTitle.Empty();
}

int CProjectDocument::Save() {
    if (m_pWriter == nullptr)
        return kProjectNotWritable;
    const CString path = GetPathName();
    if (path.IsEmpty())
        return kProjectUntitled;
    // The refusals come before any writing, so a project that may not be saved leaves the
    // application files untouched too.
    if (corvane::shell::CSourceControlClient* scc = SourceControlClient()) {
        if (scc->IsControlled(path) && !scc->IsCheckedOutByUser(path))
            return kProjectNotWritable;
    }
    // Renaming over a file marked read-only would succeed here; its mark is respected instead.
    if (IsReadOnlyFile(path))
        return kProjectNotWritable;
    CProjectItemIterator walk(&m_root, kProjectKindAll);
    for (CProjectItem* item = walk.First(); item != nullptr; item = walk.Next()) {
        if (OwnsItsDocument(*item))
            item->SaveDocument();
    }
    const int result = WriteProjectFileReplacing(*m_pWriter, this, path);
    UpdateFileStamp();
    // After a failed write the project stays marked as modified.
    if (result == kProjectOk)
        SetModifiedFlag(FALSE);
    if (corvane::shell::CApplicationServices* app = corvane::shell::ApplicationServices())
        app->GetBroadcast().Broadcast(kBroadcastProjectSaved, 0, FALSE);
    return result;
}

int CProjectDocument::Close() {
    // A project with a path is saved whether or not it is marked as modified; an untitled one is
    // dropped without a question. A failed save returns before Clear, so nothing of the project is
    // lost.
    if (!GetPathName().IsEmpty()) {
        const int saved = Save();
        if (saved != kProjectOk)
            return saved;
    }
    Clear();
    CloseSccBinding();
    m_root.m_strLocalPath.Empty();
    return kProjectOk;
}

int CProjectDocument::NewProject(const CString& path) {
    if (path.IsEmpty() || m_pWriter == nullptr)
        return 0;
    if (Close() != kProjectOk)
        return 0;
    m_dwFormatVersion = kProjectFormatVersion;
    Clear();
    m_strPathName = path;
    // This has to be asked before Save, after which a file could be there either way.
    const bool existed = Exists(path);
    if (Save() != kProjectOk) {
        // Only a file this call made goes; one the user had there stays as it was.
        if (!existed && Exists(path))
            ::unlink(NativeOf(path).c_str());
        Clear();
        return 0;
    }
    ++g_newProjects;
    m_strTitle = FileTitleOf(path);
    UpdateFileStamp();
    m_root.m_strLocalPath = path;
    CWinApp* app = AfxGetApp();
    corvane::shell::CSourceControlClient* scc = SourceControlClient();
    // The question comes last in the condition, so the user sees it only when the setting is on
    // and a server with at least one provider is present.
    if (app != nullptr && app->GetProfileInt(kSourceControlSection, "Add New Projects", 0) != 0 &&
        scc != nullptr && scc->HasServer() && scc->GetProviderCount() >= 1 &&
        AfxMessageBox(ResourceText(kAddNewProjectQuestionId, kSccAddNewProjectQuestion),
                      MB_YESNO | MB_ICONQUESTION) == IDYES) {
        // The result does not matter here: the project has been written and counts as made even
        // when the user cancels the binding.
        BindToSourceControl();
    }
    return 1;
}

int CProjectDocument::OpenProject(const CString& path) {
    if (path.IsEmpty() || m_pWriter == nullptr)
        return kProjectOk;
    const int closed = Close();
    if (closed != kProjectOk)
        return closed;
    Clear();
    m_dwFormatVersion = kProjectFormatVersion;
    m_strPathName = path;
    // Quiet loading covers just the reading. It must be off again before WarnUnresolved, whose
    // dialog stays away while it is set.
    SetQuietProjectLoading(TRUE);
    const int result = m_pWriter->Read(this, path);
    SetQuietProjectLoading(FALSE);
    // A read-only project counts as opened; its result is handed on so that the caller can tell.
    if (result != kProjectOk && result != kProjectReadOnly) {
        // Nothing of a refused file stays.
        Clear();
        return result;
    }
    // The folders must be rebuilt before WarnUnresolved, which reports on the items in them.
    RebuildDependencies(FALSE);
    WarnUnresolved();
    m_strTitle = FileTitleOf(path);
    UpdateFileStamp();
    m_root.m_strLocalPath = path;
    if (CWinApp* app = AfxGetApp())
        app->AddToRecentFileList(path);
    WarnMissingFiles();
    // The connection needs the properties just read and the path. It may also end in
    // RemoveSccBinding, which saves the project, so it waits until the tree is complete.
    OpenSccBinding();
    return result;
}

void CProjectDocument::WarnMissingFiles() {
    CString list;
    int missing = 0;
    CProjectItemIterator walk(&m_root, kProjectKindAll);
    for (CProjectItem* item = walk.First(); item != nullptr; item = walk.Next()) {
        if (!item->IsFile() || (item->m_dwFlags & kProjectItemMissing) == 0)
            continue;
        // With 13 missing files the text lists 10 names and ends with "(3 more)".
        if (++missing <= kMissingListed)
            list += "\r\n" + static_cast<CProjectItemFile*>(item)->m_strPath;
    }
    if (missing == 0)
        return;
    if (missing > kMissingListed) {
        CString more;
        more.Format("\r\n(%d more)", missing - kMissingListed);
        list += more;
    }
    AfxMessageBox(
        "These files of the project cannot be found; they stay in the project:\r\n" + list,
        MB_OK | MB_ICONEXCLAMATION);
}

// ---- Source control -------------------------------------------------------------------------

int CProjectDocument::OpenSccBinding() {
    // Past this test the project name property is known to exist, which is why it can be
    // dereferenced below without a check; the provider and local path may be absent and are passed
    // as empty text.
    if (m_bSccOpen || !HasSccBinding())
        return 0;
    corvane::shell::CMainFrameServices* frame = corvane::shell::MainFrameServices();
    if (frame == nullptr || frame->GetSourceControl() == nullptr)
        return 0;
    CWinApp* app = AfxGetApp();
    const CString user = app != nullptr
                             ? app->GetProfileString(kSourceControlSection, "Default Username", "")
                             : CString();
    const CString* provider = GetProperty(kSccProviderProperty);
    const CString* local = GetProperty(kSccLocalPathProperty);
    const int opened = frame->ConnectSourceControl(
        provider != nullptr ? provider->GetString() : "", GetPathName(), user,
        *GetProperty(kSccProjectNameProperty), local != nullptr ? local->GetString() : "", FALSE,
        FALSE, FALSE);
    // -1 means the project was not found. On No the binding is removed and the file saved, so the
    // next opening does not try again; on Yes the properties stay and it does. A result of 0 fails
    // without a question.
    if (opened == -1) {
        CString question;
        question.Format(ResourceText(kReconnectQuestionId, kSccReconnectQuestion),
                        GetPathName().GetString());
        if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDNO)
            RemoveSccBinding(TRUE);
        return 0;
    }
    if (opened == 0)
        return 0;
    m_bSccOpen = TRUE;
    return 1;
}

int CProjectDocument::BindToSourceControl() {
    corvane::shell::CMainFrameServices* frame = corvane::shell::MainFrameServices();
    // Binding needs calls that the general client interface does not offer, so a client of another
    // class is treated like no server at all.
    auto* scc =
        frame != nullptr ? dynamic_cast<CSourceControl*>(frame->GetSourceControl()) : nullptr;
    if (scc == nullptr)
        return kSccNoServer;
    UpdateFileStamp();
    scc->CloseProject();
    LONG projectOpen = 0;
    // The provider's dialogs belong to the main window, the frame just found.
    CWnd* parent = AfxGetMainWnd();
    int result = scc->InitializeWithCallerId("", parent, kCallerNameId, &projectOpen, 0);
    // Up to the connection below, the properties and file of the project are unchanged, so a
    // failure or a cancel can simply return.
    if (result < 0 || result == kSccCancelled)
        return result;

    // The provider starts from the default user and the project's own folder.
    char user[32];
    // These buffers carry the starting values to the provider and bring its choices back, so each
    // must be filled before GetProjectPath.
    char project[261];
    char local[261];
    char aux[261];
    CWinApp* app = AfxGetApp();
    CopyInto(user, sizeof user,
             app != nullptr ? app->GetProfileString(kSourceControlSection, "Default Username", "")
                            : CString());
    const CString path = GetPathName();
    const int cut = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    CopyInto(project, sizeof project, CString());
    // For "C:\work\demo.zpj" this is "C:\work"; a path with no separator, or just a leading one,
    // gives an empty folder.
    CopyInto(local, sizeof local, cut > 0 ? path.Left(cut) : CString());
    CopyInto(aux, sizeof aux, CString());
    BOOL isNew = TRUE;
    result = scc->GetProjectPath(parent, user, project, local, aux, TRUE, &isNew);
    if (result < 0 || result == kSccCancelled)
        return result;
    // The provider's own location of the project (its server) when it gives one, else the
    // working folder: the main frame opens the project with it and so does the next opening.
    const CString where(aux[0] != '\0' ? aux : local);
    if (frame->ConnectSourceControl("", path, user, project, where, TRUE, FALSE, TRUE) == 0)
        return kSccNoServer;
    CString provider;
    scc->GetProviderName(provider);
    if (!provider.IsEmpty())
        SetProperty(kSccProviderProperty, provider);
    SetProperty(kSccProjectNameProperty, project);
    SetProperty(kSccLocalPathProperty, where);
    // When the file cannot be written the three properties are taken out again, so that the
    // project in memory claims no binding its file lacks.
    if (Save() != kProjectOk) {
        RemoveProperty(kSccProviderProperty);
        RemoveProperty(kSccProjectNameProperty);
        RemoveProperty(kSccLocalPathProperty);
    }
    // Set even after a failed save: the main frame has the project open, and CloseSccBinding
    // closes it only when this flag is set.
    m_bSccOpen = TRUE;
    return 0;
}

BOOL CProjectDocument::RemoveSccBinding(BOOL save) {
    const CString path = GetPathName();
    if (save && !path.IsEmpty()) {
        // Save refuses a read-only file, so the mark is cleared first, leaving the other
        // attributes as they are.
        const DWORD attributes = GetFileAttributes(path);
        if (attributes != INVALID_FILE_ATTRIBUTES)
            SetFileAttributes(path, attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    RemoveProperty(kSccProjectNameProperty);
    RemoveProperty(kSccLocalPathProperty);
    RemoveProperty(kSccProviderProperty);
    // Without save the binding is gone from memory only, and the project file still holds it.
    if (!save)
        return TRUE;
    const int saved = Save();
    if (!path.IsEmpty())
        SetFileAttributes(path, FILE_ATTRIBUTE_NORMAL);
    return saved == kProjectOk ? TRUE : FALSE;
}

int CProjectDocument::CloseSccBinding() {
    if (m_bSccOpen) {
        corvane::shell::CMainFrameServices* frame = corvane::shell::MainFrameServices();
        corvane::shell::CSourceControlClient* scc = SourceControlClient();
        // The main frame can have closed the project by itself, so the client is asked first. The
        // flag is cleared in any case, which makes repeated calls harmless.
        if (frame != nullptr && scc != nullptr && scc->IsProjectOpen())
            frame->CloseSourceControlProject();
    }
    m_bSccOpen = FALSE;
    return 1;
}
