#pragma once
// The studio's source-control client: the srcctl server object (an in-process COM server that
// wraps the installed source-code-control provider) behind the shell's CSourceControlClient,
// with the provider session and project state, a per-file status cache, and the choice of
// which commands apply to which files.
//
// Results are the provider's codes taken from the server's results: 0 or more success, 2 when
// the user cancelled a server dialog, negative errors; kSccNoServer without a server object and
// kSccNotProviderResult for a failure that did not come from the provider.
//
// A file status is the provider's status word (platform/scc/scc_api.h), or -1 when unknown.
//
// GUI thread only: the server's dialogs are modal to the parent given.

#include <functional>
#include <string>
#include <vector>

#include "platform/core/afx_collections.h"
#include "platform/core/afx_object.h"
#include "platform/core/afx_string.h"
#include "platform/scc/scc_api.h"
#include "studio/shell/core/source_control_client.h"

class CWnd;
class CSourceControl;
struct ISccDialogs;
struct ISccManager;

using corvane::shell::kSccCancelled;
using corvane::shell::kSccNoServer;
using corvane::shell::SccPreAddCallback;
constexpr int kSccNotProviderResult = -15;
constexpr LONG kSccUnknownStatus = -1;

// One file's cached status.
class CSourceControlFileStatus {
public:
    CSourceControlFileStatus(const CString& path, LONG status)
        : m_strPath(path), m_lStatus(status) {}
    virtual ~CSourceControlFileStatus() = default;

    CString m_strPath;
    LONG m_lStatus;
};

// The statuses asked of the server, by path compared without regard to case. Entries are only
// added or rewritten, never dropped, until the cache goes.
class CSourceControlStatusCache : public CPtrList {
public:
    explicit CSourceControlStatusCache(CSourceControl* owner) : CPtrList(10), m_pOwner(owner) {}
    ~CSourceControlStatusCache() override;
    CSourceControlStatusCache(const CSourceControlStatusCache&) = delete;
    CSourceControlStatusCache& operator=(const CSourceControlStatusCache&) = delete;

    // The cached status, else the server's answer (cached when the query succeeds), else -1.
    LONG GetFileStatus(LPCSTR path);
    // One status per path into statuses (room for one per path), asking the server once for
    // every path not cached yet.
    void GetFileStatuses(const CStringList& paths, LONG* statuses);
    // Asks the server again for the paths, or for every cached path with null; the number of
    // paths asked.
    int Refresh(const CStringList* paths);

private:
    CSourceControlFileStatus* Find(LPCSTR path) const;
    // The server's statuses of the paths in one query; false when the query failed.
    bool Query(const CStringList& paths, std::vector<LONG>* statuses) const;
    void Store(const CString& path, LONG status);

    CSourceControl* m_pOwner;
};

class CSourceControl : public CObject, public corvane::shell::CSourceControlClient {
public:
    // The server module is srcctl.so in the program's folder unless a path is given.
    explicit CSourceControl(std::string serverModulePath = {});
    // Frees the status cache and releases the server when it is still held.
    ~CSourceControl() override;
    CSourceControl(const CSourceControl&) = delete;
    CSourceControl& operator=(const CSourceControl&) = delete;

    const std::string& ServerModulePath() const { return m_serverModulePath; }

    // ---- Connection and provider ----

    // Creates the server object, registering the server module first when its class is not
    // registered. FALSE when an object is held already or none could be created.
    int Connect() override;
    // Releases the server object; TRUE when there was one.
    int Disconnect() override;
    BOOL HasServer() const override { return m_pServer != nullptr; }
    // The number of installed providers (0 when the server cannot list them).
    int GetProviderCount() override;
    // The installed providers' names in the server's order; their number.
    int GetProviderNames(CStringList& names);
    // Starts the provider session. providerName may be empty (the server chooses); flags 1
    // forbids the server to ask the user which provider to use.
    int Initialize(LPCSTR providerName, CWnd* parent, LPCSTR callerName, LONG* projectOpen,
                   LONG flags);
    // The same with the caller's name taken from the string table.
    int InitializeWithCallerId(LPCSTR providerName, CWnd* parent, UINT callerNameId,
                               LONG* projectOpen, LONG flags) override;
    // 0 when no session is open.
    int Uninitialize(int force) override;
    // The installed provider's registered name.
    BOOL GetProviderName(CString& name);
    // The server's text for a provider code; kSccNoServer without a server.
    BOOL GetErrorText(int code, CString& text) override;

    BOOL IsInitialized() const override { return m_bInitialized; }
    // The provider's own name as its session reported it.
    CString ProviderName() const override { return m_strProviderName; }
    DWORD GetCapabilities() const override { return m_dwCapabilities; }
    LONG CheckOutCommentLength() const { return m_lCheckOutCommentLength; }
    LONG CommentLength() const { return m_lCommentLength; }

    // ---- Project ----

    // user and auxPath are buffers the provider may rewrite.
    int OpenProject(CWnd* parent, LPSTR user, LPCSTR projectName, LPCSTR localPath, LPSTR auxPath,
                    LPCSTR comment, SccTextOutProc textOut, LONG flags) override;
    int CloseProject(BOOL force);
    // Closes without forcing a shared provider to end its project.
    int CloseProject() override { return CloseProject(FALSE); }
    // Lets the user choose or create a provider project; every text is an in-out buffer.
    int GetProjectPath(CWnd* parent, LPSTR user, LPSTR projectName, LPSTR localPath, LPSTR auxPath,
                       BOOL allowChangePath, BOOL* isNew);
    BOOL IsProjectOpen() const override { return m_bProjectOpen; }

    // ---- Commands ----
    // A file list holds full paths. selection (may be null: every file) holds one flag per file
    // and is updated by the server's dialog; only the files whose flag is nonzero are handed to
    // the provider. quiet skips the dialog. The status cache is refreshed for every file given.

    int GetLatestVersion(CWnd* parent, const CStringList& files, LONG* selection, BOOL quiet,
                         LONG options, void* optionsBlock) override;
    int CheckOut(CWnd* parent, const CStringList& files, LONG* selection, BOOL quiet,
                 LPCSTR comment, LONG options, void* optionsBlock) override;
    // options bit SCC_KEEP_CHECKEDOUT keeps the files checked out.
    int CheckIn(CWnd* parent, const CStringList& files, LONG* selection, BOOL quiet, LPCSTR comment,
                LONG options, void* optionsBlock) override;
    int UndoCheckOut(CWnd* parent, const CStringList& files, LONG* selection, BOOL quiet,
                     LONG options, void* optionsBlock) override;
    // fileOptions (may be null) holds one option word per file; without it a quiet add keeps
    // the files checked out. preAdd (may be null) may stop the add.
    int AddFiles(CWnd* parent, const CStringList& files, LONG* selection, BOOL quiet,
                 LPCSTR comment, LONG* fileOptions, void* optionsBlock, SccPreAddCallback preAdd,
                 void* preAddData) override;
    // No dialog.
    int RemoveFiles(CWnd* parent, const CStringList& files, LPCSTR comment, LONG options,
                    void* optionsBlock) override;
    // The provider's history of the files, written through the project's text output.
    int ShowHistory(CWnd* parent, const CStringList& files, LONG options, void* optionsBlock);
    // The provider's own browser; files may be null.
    int RunSccBrowser(CWnd* parent, const CStringList* files) override;
    int GetCommandOptions(CWnd* parent, LONG command, void** optionsBlock);
    // Check Out of the documents' edit prompt: the server's dialog only when the "Checkout
    // Prompt" option asks for it.
    int CheckOutFiles(const CStringList& paths, DWORD promptOption, BOOL bOption) override;

    // ---- Queries ----

    int PopulateList(LONG command, const CStringList& files, SccPopulateListProc populate,
                     void* callerData, LONG* statuses, LONG flags) override;
    // One status word per file into statuses.
    int QueryInfo(const CStringList& files, LONG* statuses);

    // ---- Status ----

    CSourceControlStatusCache& StatusCache() { return m_statusCache; }
    int RefreshStatus(const CStringList* paths) override;

    BOOL IsCheckedOutByUser(LPCSTR path) override;
    // Controlled and not deleted.
    BOOL IsControlled(LPCSTR path) override;
    // Controlled, not deleted and checked out by nobody.
    BOOL CanCheckOut(LPCSTR path) override;
    DWORD FileHasStatus(LPCSTR path, DWORD mask);
    // The mask bits of the first known status that has any of them; 0 when none has.
    DWORD AnyFileHasStatus(const CStringList& paths, DWORD mask);
    // The mask when no known status lacks every mask bit; 0 for an empty list or mask.
    DWORD AllFilesHaveStatus(const CStringList& paths, DWORD mask) override;
    BOOL AnyCheckedOutByUser(const CStringList& paths) override;
    BOOL AnyControlledNoneDeleted(const CStringList& paths) override;
    BOOL NotAllControlled(const CStringList& paths);

private:
    using ShowDialog = std::function<HRESULT(ISccDialogs* dialogs, HWND window, LONG count,
                                             const char** files, LONG* selection)>;
    using RunCommand =
        std::function<int(LONG count, const char** files, const std::vector<size_t>& kept)>;

    // The course of the dialog commands: the selection, the server's dialog unless quiet, the
    // command on the kept files, then the cache.
    int RunDialogCommand(CWnd* parent, const CStringList& files, LONG* selection, BOOL quiet,
                         const ShowDialog& showDialog, const RunCommand& runCommand);
    bool RegisterServer() const;
    void FetchProviderFacts();
    void ForgetSession();
    void TrackOpenedProject(HRESULT result);

    ISccManager* m_pServer = nullptr;
    LONG m_lCheckOutCommentLength = 0;
    LONG m_lCommentLength = 0;
    DWORD m_dwCapabilities = 0;
    CString m_strProviderName;
    BOOL m_bInitialized = FALSE;
    BOOL m_bProjectOpen = FALSE;
    CSourceControlStatusCache m_statusCache{this};
    std::string m_serverModulePath;
};
