/*
 * Gives the studio its source control commands by forwarding them to an in-process COM server and
 * keeping the last known status of files. Connect has to succeed before the server can be used,
 * and Initialize then starts a provider session whose facts the check-out dialog relies on. The
 * dialog commands share one path: let the user narrow the file list, run the server call on what
 * is left, then refresh the cached statuses. The status questions go through that cache, which
 * calls back into its owner for paths it lacks. Server results are reduced to provider codes on
 * the way out.
 */
#include "studio/workspace/source_control.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/afx/wnd.h"
#include "platform/com/com.h"
#include "srcctl/scc_interfaces.h"

namespace {

constexpr const char* kServerModuleName = "srcctl.so";
constexpr int kProviderNameMax = 100;
// Room for the server's texts: the registered provider name and the error messages.
constexpr int kTextMax = 1024;
// The comment the Check In and Add dialogs take.
constexpr LONG kDialogCommentMax = 1024;

// Takes the module from the running program's own directory, not the working directory: a program
// at /opt/studio/bin/studio gives /opt/studio/bin/srcctl.so. An unreadable link gives an empty
// path, which RegisterServer refuses to load.
std::string DefaultServerModulePath() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : (program.parent_path() / kServerModuleName).string();
}

// The provider's code of a server result; a failure of another kind has none.
int ResultCode(HRESULT result) {
    return IsSccResult(result) ? static_cast<int>(SccCode(result)) : kSccNotProviderResult;
}

// A null window is allowed and becomes a null handle, so callers of the commands need not have a
// parent.
HWND WindowOf(CWnd* window) {
    return window != nullptr ? window->GetSafeHwnd() : nullptr;
}

// Must be asked before testing single bits: the unknown value has every bit set and would
// otherwise seem to match any mask.
bool IsKnown(LONG status) {
    return status != kSccUnknownStatus;
}

// A file list as the server takes it: the list's own texts, in list order.
class FileNames {
public:
    explicit FileNames(const CStringList* files) {
        for (POSITION pos = files != nullptr ? files->GetHeadPosition() : nullptr;
             pos != nullptr;) {
            // These pointers are borrowed from the list's strings, so the list must stay alive and
            // unchanged for as long as this object is in use.
            names_.push_back(files->GetNext(pos).GetString());
        }
    }
    explicit FileNames(const CStringList& files) : FileNames(&files) {}

    LONG Count() const { return static_cast<LONG>(names_.size()); }
    // An empty list is handed over as a null array together with a count of zero.
    const char** Data() { return names_.empty() ? nullptr : names_.data(); }
    const char* At(size_t index) const { return names_[index]; }

private:
    std::vector<const char*> names_;
};

// A comment buffer for a dialog that writes at most commentMax characters and the NUL, holding
// the caller's comment for the dialog to show.
std::vector<char> CommentBuffer(LPCSTR comment, LONG commentMax) {
    // A negative maximum is treated as zero, so there is at least one byte and the buffer is a
    // valid empty string: -5 gives a size of 1, and 1024 gives 1025.
    std::vector<char> buffer(static_cast<size_t>(std::max<LONG>(commentMax, 0)) + 1, '\0');
    if (comment != nullptr) {
        // Copying one byte less than the size leaves the last zero of the fill in place, so a long
        // comment is cut but still terminated: with a maximum of 3, "hello" becomes "hel".
        std::strncpy(buffer.data(), comment, buffer.size() - 1);
    }
    return buffer;
}

// The user's keep-checked-out choice replaces whatever the caller asked for.
LONG WithKeepChoice(LONG options, LONG keep) {
    // Sets or clears just the keep bit; the other option bits pass through unchanged.
    return keep != 0 ? options | SCC_KEEP_CHECKEDOUT : options & ~SCC_KEEP_CHECKEDOUT;
}

// A pointer returned from here carries its own reference, which the caller must Release; null
// means the server does not offer the interface.
template <typename Interface>
Interface* Query(ISccManager* server, REFIID iid) {
    void* found = nullptr;
    return SUCCEEDED(server->QueryInterface(iid, &found)) ? static_cast<Interface*>(found)
                                                          : nullptr;
}

// Hands each installed provider's record to visit; false when the server cannot list them.
template <typename Visit>
bool EnumerateProviders(ISccManager* server, Visit visit) {
    IEnumSccProviders* providers = Query<IEnumSccProviders>(server, IID_IEnumSccProviders);
    if (providers == nullptr) {
        return false;
    }
    // Starts from the first provider, wherever the enumerator stood.
    providers->Reset();
    SccProviderRecord record{};
    ULONG fetched = 0;
    // Asks for one record at a time and stops at the first answer that is not a full S_OK. The
    // same record is reused for each provider, so visit must copy whatever it wants to keep.
    while (providers->Next(1, &record, &fetched) == S_OK && fetched == 1) {
        visit(record);
        // Cleared so that the count from the previous round cannot pass for a new record.
        fetched = 0;
    }
    providers->Release();
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CSourceControlStatusCache

CSourceControlStatusCache::~CSourceControlStatusCache() {
    // The list holds plain pointers and the cache owns the entries behind them. GetNext moves pos
    // on before the entry is deleted, so the walk does not depend on the deleted object.
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        delete static_cast<CSourceControlFileStatus*>(GetNext(pos));
    }
}

// A linear search that ignores case, so two spellings of a path that differ only in case share one
// entry. The returned entry still belongs to the cache.
CSourceControlFileStatus* CSourceControlStatusCache::Find(LPCSTR path) const {
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        auto* entry = static_cast<CSourceControlFileStatus*>(GetNext(pos));
        if (entry->m_strPath.CompareNoCase(path) == 0) {
            return entry;
        }
    }
    return nullptr;
}

// Asks the owner directly, without looking at or changing the cached entries. A false result means
// the answers must not be stored.
bool CSourceControlStatusCache::Query(const CStringList& paths, std::vector<LONG>* statuses) const {
    if (m_pOwner == nullptr) {
        return false;
    }
    // QueryInfo writes through a bare pointer, so the vector needs one slot per path beforehand. A
    // slot the server leaves alone reads as unknown.
    statuses->assign(static_cast<size_t>(paths.GetCount()), kSccUnknownStatus);
    return m_pOwner->QueryInfo(paths, statuses->data()) >= 0;
}

// Updating in place keeps a single entry per path, which Find relies on because it returns the
// first match.
void CSourceControlStatusCache::Store(const CString& path, LONG status) {
    if (CSourceControlFileStatus* entry = Find(path)) {
        entry->m_lStatus = status;
    } else {
        AddTail(new CSourceControlFileStatus(path, status));
    }
}

// A cached status is returned without asking the server, so it can be stale until Refresh runs. A
// failed query is not stored, and the next call therefore asks again.
LONG CSourceControlStatusCache::GetFileStatus(LPCSTR path) {
    if (path == nullptr) {
        return kSccUnknownStatus;
    }
    if (const CSourceControlFileStatus* entry = Find(path)) {
        return entry->m_lStatus;
    }
    CStringList one(10);
    one.AddTail(path);
    std::vector<LONG> answer;
    if (!Query(one, &answer)) {
        return kSccUnknownStatus;
    }
    Store(path, answer[0]);
    return answer[0];
}

// Collects the uncached paths and asks for them in one server call instead of one per file. The
// caller's array must have room for a status for each path, in list order.
void CSourceControlStatusCache::GetFileStatuses(const CStringList& paths, LONG* statuses) {
    CStringList missing(10);
    for (POSITION pos = paths.GetHeadPosition(); pos != nullptr;) {
        const CString& path = paths.GetNext(pos);
        if (Find(path) == nullptr) {
            missing.AddTail(path);
        }
    }
    std::vector<LONG> answers;
    // Answers come in the order of the missing list, not of paths. For A, B, C with B cached,
    // missing is A, C, so answers[0] goes to A and answers[1] to C.
    if (!missing.IsEmpty() && Query(missing, &answers)) {
        size_t index = 0;
        for (POSITION pos = missing.GetHeadPosition(); pos != nullptr;) {
            Store(missing.GetNext(pos), answers[index++]);
        }
    }
    // Reads everything back from the cache in the caller's order, which puts fresh and older
    // entries in their right slots. A path that still has no entry, because the query failed, is
    // reported as unknown.
    size_t index = 0;
    for (POSITION pos = paths.GetHeadPosition(); pos != nullptr;) {
        const CSourceControlFileStatus* entry = Find(paths.GetNext(pos));
        statuses[index++] = entry != nullptr ? entry->m_lStatus : kSccUnknownStatus;
    }
}

// Asks again even for paths that are already cached; a null list stands for everything in the
// cache. If the query fails the old entries stay, and the result is the number of paths requested,
// not the number updated.
int CSourceControlStatusCache::Refresh(const CStringList* paths) {
    CStringList cached(10);
    if (paths == nullptr) {
        for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
            cached.AddTail(static_cast<CSourceControlFileStatus*>(GetNext(pos))->m_strPath);
        }
        paths = &cached;
    }
    if (paths->IsEmpty()) {
        return 0;
    }
    std::vector<LONG> answers;
    if (Query(*paths, &answers)) {
        size_t index = 0;
        for (POSITION pos = paths->GetHeadPosition(); pos != nullptr;) {
            Store(paths->GetNext(pos), answers[index++]);
        }
    }
    return static_cast<int>(paths->GetCount());
}

// ---------------------------------------------------------------------------------------------
// CSourceControl: connection and provider

CSourceControl::CSourceControl(std::string serverModulePath)
    : m_serverModulePath(serverModulePath.empty() ? DefaultServerModulePath()
                                                  : std::move(serverModulePath)) {}

CSourceControl::~CSourceControl() {
    // A frame destroyed without closing never disconnected: the server object must not outlive
    // its client.
    Disconnect();
}

// Succeeds just once per connection: a second call while connected returns FALSE and keeps the
// existing server object.
int CSourceControl::Connect() {
    if (m_pServer != nullptr) {
        return FALSE;
    }
    void* object = nullptr;
    HRESULT result =
        CoCreateInstance(CLSID_SccManager, nullptr, CLSCTX_INPROC_SERVER, IID_ISccManager, &object);
    // A missing class registration is the one failure worth a second attempt: the module is asked
    // to register itself and creation is tried again once. Other failures go straight to the check
    // below.
    if (result == REGDB_E_CLASSNOTREG && RegisterServer()) {
        result = CoCreateInstance(CLSID_SccManager, nullptr, CLSCTX_INPROC_SERVER, IID_ISccManager,
                                  &object);
    }
    if (FAILED(result) || object == nullptr) {
        return FALSE;
    }
    m_pServer = static_cast<ISccManager*>(object);
    return TRUE;
}

bool CSourceControl::RegisterServer() const {
    // An empty name would open the program itself.
    if (m_serverModulePath.empty()) {
        return false;
    }
    // RTLD_NOW makes an unresolved symbol fail here, where it can be handled, instead of during
    // the registration call.
    void* module = dlopen(m_serverModulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        return false;
    }
    auto registerServer =
        reinterpret_cast<DllRegisterServerCall>(dlsym(module, "DllRegisterServer"));
    // The result is taken while the module is still loaded, since registerServer points into it
    // and is invalid after dlclose.
    const bool registered = registerServer != nullptr && SUCCEEDED(registerServer());
    dlclose(module);
    return registered;
}

// The server ends the provider session with its object, so the client's record of it goes too.
int CSourceControl::Disconnect() {
    if (m_pServer == nullptr) {
        return FALSE;
    }
    m_pServer->Release();
    m_pServer = nullptr;
    ForgetSession();
    return TRUE;
}

// Resets what was learned from the provider session to its unconnected state. The status cache is
// not part of this and keeps its entries.
void CSourceControl::ForgetSession() {
    m_strProviderName.Empty();
    m_lCheckOutCommentLength = 0;
    m_lCommentLength = 0;
    m_dwCapabilities = 0;
    m_bInitialized = FALSE;
    m_bProjectOpen = FALSE;
}

int CSourceControl::GetProviderCount() {
    if (m_pServer == nullptr) {
        return kSccNoServer;
    }
    int count = 0;
    // When the server cannot list its providers the visitor does not run, so the count stays 0.
    EnumerateProviders(m_pServer, [&count](const SccProviderRecord&) { ++count; });
    return count;
}

int CSourceControl::GetProviderNames(CStringList& names) {
    names.RemoveAll();
    if (m_pServer == nullptr) {
        return 0;
    }
    EnumerateProviders(m_pServer, [&names](const SccProviderRecord& record) {
        // The name is a fixed-size array that may be filled to the end without a terminator, so
        // its length is bounded by the array size.
        names.AddTail(
            CString(record.displayName,
                    static_cast<int>(strnlen(record.displayName, sizeof(record.displayName)))));
    });
    return static_cast<int>(names.GetCount());
}

int CSourceControl::Initialize(LPCSTR providerName, CWnd* parent, LPCSTR callerName,
                               LONG* projectOpen, LONG flags) {
    if (m_pServer == nullptr) {
        return kSccNoServer;
    }
    if (parent == nullptr || callerName == nullptr) {
        return kSccNotProviderResult;
    }
    // Dropped before the server is asked, so a cancelled or failed login does not leave an earlier
    // project marked as open.
    m_bProjectOpen = FALSE;
    LONG alreadyOpen = 0;
    // The server's answer is needed here for m_bProjectOpen even if the caller does not want it,
    // so a local takes the place of a null pointer.
    if (projectOpen == nullptr) {
        projectOpen = &alreadyOpen;
    }
    const int code = ResultCode(
        m_pServer->Initialize(providerName, parent->GetSafeHwnd(), callerName, projectOpen, flags));
    // Returning here skips the provider facts and leaves m_bInitialized as it was. Codes that are
    // neither negative nor cancelled count as a started session.
    if (code == kSccCancelled || code < 0) {
        return code;
    }
    FetchProviderFacts();
    m_bInitialized = TRUE;
    m_bProjectOpen = *projectOpen != 0;
    return code;
}

int CSourceControl::InitializeWithCallerId(LPCSTR providerName, CWnd* parent, UINT callerNameId,
                                           LONG* projectOpen, LONG flags) {
    CString callerName;
    const BOOL loaded = callerName.LoadString(callerNameId);
    // If the string resource cannot be loaded, the null name makes Initialize refuse the call
    // instead of logging in without a caller name.
    return Initialize(providerName, parent, loaded ? callerName.GetString() : nullptr, projectOpen,
                      flags);
}

// Requires a connected server. The result of the call is not examined: the zeroed locals turn into
// no capabilities and an empty name if the server fills in nothing. Both comment lengths are
// written straight into the members.
void CSourceControl::FetchProviderFacts() {
    LONG capabilities = 0;
    char name[kProviderNameMax + 1] = {};
    m_pServer->GetProviderInfo(&capabilities, sizeof(name), name, 0, nullptr,
                               &m_lCheckOutCommentLength, &m_lCommentLength);
    m_dwCapabilities = static_cast<DWORD>(capabilities);
    m_strProviderName = name;
}

// Without a session there is nothing to end, which counts as success. m_bInitialized also vouches
// for m_pServer here, because Disconnect clears the two together.
int CSourceControl::Uninitialize(int force) {
    if (!m_bInitialized) {
        return 0;
    }
    const int code = ResultCode(m_pServer->Uninitialize(force));
    // A negative code means the provider kept the session, so the client's record of it has to
    // stay as well.
    if (code >= 0) {
        ForgetSession();
    }
    return code;
}

// Asks the server each time instead of using the name stored at Initialize. The caller's string
// changes only on success.
BOOL CSourceControl::GetProviderName(CString& name) {
    if (m_pServer == nullptr) {
        return FALSE;
    }
    char buffer[kTextMax] = {};
    if (FAILED(m_pServer->GetProviderName(kTextMax, buffer))) {
        return FALSE;
    }
    name = buffer;
    return TRUE;
}

BOOL CSourceControl::GetErrorText(int code, CString& text) {
    if (m_pServer == nullptr) {
        return kSccNoServer;
    }
    ISccDialogs* dialogs = Query<ISccDialogs>(m_pServer, IID_ISccDialogs);
    if (dialogs == nullptr) {
        return FALSE;
    }
    char buffer[kTextMax] = {};
    const HRESULT result = dialogs->GetErrorMessage(code, buffer, kTextMax);
    // Released before the result is tested, so that the failure return does not leak the
    // interface.
    dialogs->Release();
    if (FAILED(result)) {
        return FALSE;
    }
    text = buffer;
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Project

// A cancelled choice leaves no project open; one that was open already still is.
void CSourceControl::TrackOpenedProject(HRESULT result) {
    const int code = ResultCode(result);
    // SCC_E_PROJECTALREADYOPEN is a failure code that still means a project is open, so it has to
    // be let through separately.
    m_bProjectOpen =
        (SUCCEEDED(result) && code != kSccCancelled) || code == SCC_E_PROJECTALREADYOPEN;
}

int CSourceControl::OpenProject(CWnd* parent, LPSTR user, LPCSTR projectName, LPCSTR localPath,
                                LPSTR auxPath, LPCSTR comment, SccTextOutProc textOut, LONG flags) {
    if (m_pServer == nullptr) {
        return kSccNoServer;
    }
    const HRESULT result = m_pServer->OpenProject(WindowOf(parent), user, projectName, localPath,
                                                  auxPath, comment, textOut, flags);
    // The flag is updated on failure too: a failed open marks the project as closed unless one was
    // already open.
    TrackOpenedProject(result);
    return ResultCode(result);
}

// A provider that says no project is open has none to keep open.
int CSourceControl::CloseProject(BOOL force) {
    if (m_pServer == nullptr) {
        return kSccNoServer;
    }
    const HRESULT result = m_pServer->CloseProject(force);
    const int code = ResultCode(result);
    // Success and SCC_E_PROJNOTOPEN both end with the project closed; after another failure it is
    // taken to be still open.
    m_bProjectOpen = FAILED(result) && code != SCC_E_PROJNOTOPEN;
    return code;
}

int CSourceControl::GetProjectPath(CWnd* parent, LPSTR user, LPSTR projectName, LPSTR localPath,
                                   LPSTR auxPath, BOOL allowChangePath, BOOL* isNew) {
    if (m_pServer == nullptr) {
        return kSccNoServer;
    }
    const HRESULT result = m_pServer->GetProjPath(WindowOf(parent), user, projectName, localPath,
                                                  auxPath, allowChangePath, isNew);
    TrackOpenedProject(result);
    return ResultCode(result);
}

// ---------------------------------------------------------------------------------------------
// Commands

int CSourceControl::RunDialogCommand(CWnd* parent, const CStringList& files, LONG* selection,
                                     BOOL quiet, const ShowDialog& showDialog,
                                     const RunCommand& runCommand) {
    // The shared path of the dialog commands. The caller must have checked m_pServer, and files
    // must not change until this returns, because names points into its strings.
    FileNames names(files);
    // One spare flag, so that an empty list still has an array for the dialog.
    std::vector<LONG> everyFile;
    if (selection == nullptr) {
        // No selection from the caller means every file takes part, so the flags start at 1. When
        // the caller does pass an array, the dialog writes the user's choices into that array.
        everyFile.assign(static_cast<size_t>(names.Count()) + 1, 1);
        selection = everyFile.data();
    }
    if (!quiet) {
        // Without the dialog interface the command goes on as if quiet.
        if (ISccDialogs* dialogs = Query<ISccDialogs>(m_pServer, IID_ISccDialogs)) {
            const HRESULT shown =
                showDialog(dialogs, WindowOf(parent), names.Count(), names.Data(), selection);
            dialogs->Release();
            // Just E_ABORT stops the command, and it does so before anything has run, so no status
            // refresh is needed. Another dialog failure lets the command go on with the flags as
            // they stand.
            if (shown == E_ABORT) {
                return kSccCancelled;
            }
        }
    }
    // Keeps the original positions next to the names, for callers with per-file data. For files A,
    // B, C and flags 1, 0, 1, kept is {0, 2} and keptNames is {A, C}.
    std::vector<size_t> kept;
    std::vector<const char*> keptNames;
    for (size_t i = 0; i < static_cast<size_t>(names.Count()); ++i) {
        if (selection[i] != 0) {
            kept.push_back(i);
            keptNames.push_back(names.At(i));
        }
    }
    // Runs even when every file was deselected, with a count of zero and a null array.
    const int code = runCommand(static_cast<LONG>(kept.size()),
                                keptNames.empty() ? nullptr : keptNames.data(), kept);
    // Refreshes the whole original list, whatever the command returned, since a failed command may
    // have changed some of the files.
    m_statusCache.Refresh(&files);
    return code;
}

int CSourceControl::GetLatestVersion(CWnd* parent, const CStringList& files, LONG* selection,
                                     BOOL quiet, LONG options, void* optionsBlock) {
    if (m_pServer == nullptr) {
        return kSccNoServer;
    }
    // Captured by reference in both callbacks: a block the dialog puts here is the one the command
    // receives.
    void* block = optionsBlock;
    return RunDialogCommand(
        parent, files, selection, quiet,
        [&block](ISccDialogs* dialogs, HWND window, LONG count, const char** names, LONG* flags) {
            return dialogs->GetLatestDialog(window, count, names, flags, &block);
        },
        [&](LONG count, const char** names, const std::vector<size_t>&) {
            return ResultCode(m_pServer->Get(WindowOf(parent), count, names, options, block));
        });
}

int CSourceControl::CheckOut(CWnd* parent, const CStringList& files, LONG* selection, BOOL quiet,
                             LPCSTR comment, LONG options, void* optionsBlock) {
    if (m_pServer == nullptr) {
        return kSccNoServer;
    }
    // The limit is the provider's own, fetched at Initialize. Before that it is 0, which leaves
    // the dialog a buffer for just the terminator.
    const LONG commentMax = std::max<LONG>(m_lCheckOutCommentLength, 0);
    // Declared outside the callbacks because comment may point into it by the time Checkout runs.
    std::vector<char> buffer = CommentBuffer(comment, commentMax);
    void* block = optionsBlock;
    return RunDialogCommand(
        parent, files, selection, quiet,
        [&](ISccDialogs* dialogs, HWND window, LONG count, const char** names, LONG* flags) {
            const HRESULT result = dialogs->CheckOutDialog(window, count, names, flags, commentMax,
                                                           buffer.data(), &block);
            // The dialog's text replaces the caller's comment only when the dialog was confirmed.
            // In a quiet run, or when the dialog fails, the caller's own pointer is used, without
            // the length limit of the buffer.
            if (result == S_OK) {
                comment = buffer.data();
            }
            return result;
        },
        [&](LONG count, const char** names, const std::vector<size_t>&) {
            return ResultCode(
                m_pServer->Checkout(WindowOf(parent), count, names, comment, options, block));
        });
}

int CSourceControl::CheckIn(CWnd* parent, const CStringList& files, LONG* selection, BOOL quiet,
                            LPCSTR comment, LONG options, void* optionsBlock) {
    if (m_pServer == nullptr) {
        return kSccNoServer;
    }
    std::vector<char> buffer = CommentBuffer(comment, kDialogCommentMax);
    void* block = optionsBlock;
    return RunDialogCommand(
        parent, files, selection, quiet,
        [&](ISccDialogs* dialogs, HWND window, LONG count, const char** names, LONG* flags) {
            // Shows the caller's keep option as the dialog's starting choice.
            LONG keep = (options & SCC_KEEP_CHECKEDOUT) != 0 ? 1 : 0;
            const HRESULT result = dialogs->CheckInDialog(
                window, count, names, flags, kDialogCommentMax, buffer.data(), &keep, &block);
            if (result == S_OK) {
                comment = buffer.data();
                // Changes the captured options before the command callback reads them. If the
                // caller asked to keep the files checked out and the user clears that choice, the
                // bit is removed and the rest of the options remain.
                options = WithKeepChoice(options, keep);
            }
            return result;
        },
        [&](LONG count, const char** names, const std::vector<size_t>&) {
            return ResultCode(
                m_pServer->Checkin(WindowOf(parent), count, names, comment, options, block));
        });
}

int CSourceControl::UndoCheckOut(CWnd* parent, const CStringList& files, LONG* selection,
                                 BOOL quiet, LONG options, void* optionsBlock) {
    if (m_pServer == nullptr) {
        return kSccNoServer;
    }
    void* block = optionsBlock;
    return RunDialogCommand(
        parent, files, selection, quiet,
        [&block](ISccDialogs* dialogs, HWND window, LONG count, const char** names, LONG* flags) {
            return dialogs->UndoCheckOutDialog(window, count, names, flags, &block);
        },
        [&](LONG count, const char** names, const std::vector<size_t>&) {
            return ResultCode(
                m_pServer->Uncheckout(WindowOf(parent), count, names, options, block));
        });
}

int CSourceControl::AddFiles(CWnd* parent, const CStringList& files, LONG* selection, BOOL quiet,
                             LPCSTR comment, LONG* fileOptions, void* optionsBlock,
                             SccPreAddCallback preAdd, void* preAddData) {
    if (m_pServer == nullptr) {
        return kSccNoServer;
    }
    // Ends before the dialog and the pre-add callback, so neither is shown an empty list.
    if (files.IsEmpty()) {
        return 0;
    }
    std::vector<LONG> defaultOptions;
    if (fileOptions == nullptr) {
        // Without options from the caller, a quiet add keeps the files checked out. Otherwise the
        // options start at 0 and the dialog's choice decides.
        defaultOptions.assign(static_cast<size_t>(files.GetCount()),
                              quiet ? SCC_KEEP_CHECKEDOUT : 0);
        fileOptions = defaultOptions.data();
    }
    std::vector<char> buffer = CommentBuffer(comment, kDialogCommentMax);
    void* block = optionsBlock;
    // Stays empty unless the dialog was confirmed, which tells "no choice made" apart from a
    // choice of 0. In the first case the given options are used as they are.
    std::optional<LONG> keepChoice;
    return RunDialogCommand(
        parent, files, selection, quiet,
        [&](ISccDialogs* dialogs, HWND window, LONG count, const char** names, LONG* flags) {
            LONG keep = 1;
            const HRESULT result = dialogs->AddDialog(
                window, count, names, flags, kDialogCommentMax, buffer.data(), &keep, &block);
            if (result == S_OK) {
                comment = buffer.data();
                keepChoice = keep;
            }
            return result;
        },
        [&](LONG count, const char** names, const std::vector<size_t>& kept) {
            std::vector<LONG> keptOptions;
            CStringList keptFiles(10);
            for (size_t i = 0; i < kept.size(); ++i) {
                // fileOptions follows the original list while names holds just the kept files, so
                // the position must be translated. With the second of three files deselected, kept
                // is {0, 2} and names[1] belongs with fileOptions[2].
                const LONG given = fileOptions[kept[i]];
                keptOptions.push_back(keepChoice ? WithKeepChoice(given, *keepChoice) : given);
                keptFiles.AddTail(names[i]);
            }
            // The callback sees the files left after the dialog and can still veto the add. A veto
            // returns 0, the same as success, and the statuses are refreshed all the same.
            if (preAdd != nullptr && !preAdd(parent, keptFiles, preAddData)) {
                return 0;
            }
            return ResultCode(m_pServer->Add(WindowOf(parent), count, names, comment,
                                             keptOptions.empty() ? nullptr : keptOptions.data(),
                                             block));
        });
}

int CSourceControl::RemoveFiles(CWnd* parent, const CStringList& files, LPCSTR comment,
                                LONG options, void* optionsBlock) {
    if (m_pServer == nullptr) {
        return kSccNoServer;
    }
    // Removal has no dialog or selection here: the whole list goes to the server, and a caller
    // that wants confirmation must ask first.
    FileNames names(files);
    const int code = ResultCode(m_pServer->Remove(WindowOf(parent), names.Count(), names.Data(),
                                                  comment, options, optionsBlock));
    m_statusCache.Refresh(&files);
    return code;
}

int CSourceControl::ShowHistory(CWnd* parent, const CStringList& files, LONG options,
                                void* optionsBlock) {
    if (m_pServer == nullptr) {
        return kSccNoServer;
    }
    FileNames names(files);
    return ResultCode(
        m_pServer->History(WindowOf(parent), names.Count(), names.Data(), options, optionsBlock));
}

int CSourceControl::RunSccBrowser(CWnd* parent, const CStringList* files) {
    if (m_pServer == nullptr) {
        return kSccNoServer;
    }
    // A null list is accepted and reaches the server as zero files.
    FileNames names(files);
    return ResultCode(m_pServer->RunScc(WindowOf(parent), names.Count(), names.Data()));
}

int CSourceControl::GetCommandOptions(CWnd* parent, LONG command, void** optionsBlock) {
    if (m_pServer == nullptr) {
        return kSccNoServer;
    }
    return ResultCode(m_pServer->GetCommandOptions(WindowOf(parent), command, optionsBlock));
}

// Re-reading the documents the check-out changed (bOption) is the main frame's part.
int CSourceControl::CheckOutFiles(const CStringList& paths, DWORD promptOption, BOOL bOption) {
    (void)bOption;
    // A promptOption of 0 means no dialog. The null selection takes every path, and the null
    // comment leaves the dialog's text empty.
    return CheckOut(AfxGetMainWnd(), paths, nullptr, promptOption == 0, nullptr, 0, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Queries and status

int CSourceControl::PopulateList(LONG command, const CStringList& files,
                                 SccPopulateListProc populate, void* callerData, LONG* statuses,
                                 LONG flags) {
    if (m_pServer == nullptr) {
        return kSccNoServer;
    }
    FileNames names(files);
    return ResultCode(m_pServer->PopulateList(command, names.Count(), names.Data(), populate,
                                              callerData, statuses, flags));
}

// The status cache fetches its answers through this method, so it must not read from the cache
// itself. The array needs one slot per file, in list order.
int CSourceControl::QueryInfo(const CStringList& files, LONG* statuses) {
    if (m_pServer == nullptr) {
        return kSccNoServer;
    }
    FileNames names(files);
    return ResultCode(m_pServer->QueryInfo(names.Count(), names.Data(), statuses));
}

int CSourceControl::RefreshStatus(const CStringList* paths) {
    return m_statusCache.Refresh(paths);
}

// Returns the status bit itself, not TRUE, so test the result against zero. A null path has an
// unknown status and gives 0.
BOOL CSourceControl::IsCheckedOutByUser(LPCSTR path) {
    const LONG status = m_statusCache.GetFileStatus(path);
    return IsKnown(status) ? status & SCC_STATUS_OUTBYUSER : 0;
}

BOOL CSourceControl::IsControlled(LPCSTR path) {
    const LONG status = m_statusCache.GetFileStatus(path);
    return IsKnown(status) && (status & SCC_STATUS_CONTROLLED) != 0 &&
           (status & SCC_STATUS_DELETED) == 0;
}

// The file must be under control and have none of the blocking bits. A controlled file that is
// checked out fails, as does one whose status is unknown.
BOOL CSourceControl::CanCheckOut(LPCSTR path) {
    const LONG status = m_statusCache.GetFileStatus(path);
    return IsKnown(status) && (status & SCC_STATUS_CONTROLLED) != 0 &&
           (status & (SCC_STATUS_DELETED | SCC_STATUS_CHECKEDOUT | SCC_STATUS_OUTEXCLUSIVE)) == 0;
}

DWORD CSourceControl::FileHasStatus(LPCSTR path, DWORD mask) {
    if (path == nullptr) {
        return FALSE;
    }
    // Wraps the path in a list of one, so the mask and unknown-status rules are those of
    // AnyFileHasStatus.
    CStringList one(10);
    one.AddTail(path);
    return AnyFileHasStatus(one, mask);
}

// Returns the matching bits of the first file that has some of the mask, not a union over the
// list. With mask 0x3 and statuses 0x4, 0x2, 0x1 the result is 0x2.
DWORD CSourceControl::AnyFileHasStatus(const CStringList& paths, DWORD mask) {
    if (paths.IsEmpty() || mask == 0) {
        return 0;
    }
    std::vector<LONG> statuses(static_cast<size_t>(paths.GetCount()));
    m_statusCache.GetFileStatuses(paths, statuses.data());
    for (const LONG status : statuses) {
        if (IsKnown(status) && (static_cast<DWORD>(status) & mask) != 0) {
            return static_cast<DWORD>(status) & mask;
        }
    }
    return 0;
}

// One shared bit per file is enough, and the files need not share the same one: with mask 0x3,
// statuses 0x1 and 0x2 both pass and the result is 0x3. An empty list gives 0.
DWORD CSourceControl::AllFilesHaveStatus(const CStringList& paths, DWORD mask) {
    if (paths.IsEmpty() || mask == 0) {
        return 0;
    }
    std::vector<LONG> statuses(static_cast<size_t>(paths.GetCount()));
    m_statusCache.GetFileStatuses(paths, statuses.data());
    // An unknown status (-1) has every bit, so it never fails the test.
    for (const LONG status : statuses) {
        if ((static_cast<DWORD>(status) & mask) == 0) {
            return 0;
        }
    }
    return mask;
}

BOOL CSourceControl::AnyCheckedOutByUser(const CStringList& paths) {
    return AnyFileHasStatus(paths, SCC_STATUS_OUTBYUSER) != 0;
}

BOOL CSourceControl::AnyControlledNoneDeleted(const CStringList& paths) {
    // Files with unknown status count neither as controlled nor as deleted, so a list of nothing
    // but unknown files gives FALSE.
    return AnyFileHasStatus(paths, SCC_STATUS_CONTROLLED) != 0 &&
           AnyFileHasStatus(paths, SCC_STATUS_DELETED) == 0;
}

// An empty list gives TRUE, because AllFilesHaveStatus answers 0 for it. A file of unknown status
// does not make the result TRUE by itself.
BOOL CSourceControl::NotAllControlled(const CStringList& paths) {
    return AllFilesHaveStatus(paths, SCC_STATUS_CONTROLLED) == 0;
}
