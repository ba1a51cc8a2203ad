#pragma once
// The seam between the main frame and the source-control client: the frame creates its client
// through the shell's services and reaches the provider's session, project and file states only
// through this interface.

#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "platform/scc/scc_api.h"

class CWnd;

namespace corvane::shell {

// Results that do not come from the provider: no server object, and the user's cancel of a
// server dialog (the provider's own code for it).
constexpr int kSccNoServer = -29;
constexpr int kSccCancelled = 2;

// Called by AddFiles with the files the user kept, before anything is added: FALSE stops the
// add.
using SccPreAddCallback = BOOL (*)(CWnd* parent, const CStringList& files, void* data);

// The source-control client of the main frame. Results are the provider's codes: 0 or more
// success, 2 cancelled, negative errors. An operation the client cannot reach answers
// kSccNoServer.
class CSourceControlClient {
public:
    virtual ~CSourceControlClient() = default;
    virtual int Connect() = 0;
    virtual int Disconnect() = 0;
    virtual int Uninitialize(int flag) = 0;
    virtual int CloseProject() = 0;
    // The server's text for a result code; FALSE when there is none.
    virtual BOOL GetErrorText(int code, CString& text) = 0;
    virtual BOOL HasServer() const = 0;
    virtual BOOL IsProjectOpen() const = 0;
    virtual DWORD GetCapabilities() const = 0;
    // Status tests from the client's status cache.
    virtual BOOL AnyControlledNoneDeleted(const CStringList& paths) = 0;
    virtual BOOL CanCheckOut(LPCSTR path) = 0;
    // The mask when every file has those status bits, else 0.
    virtual DWORD AllFilesHaveStatus(const CStringList& paths, DWORD mask) = 0;
    virtual BOOL AnyCheckedOutByUser(const CStringList& paths) = 0;
    virtual BOOL IsControlled(LPCSTR path) = 0;
    virtual BOOL IsCheckedOutByUser(LPCSTR /*path*/) { return FALSE; }
    // Refreshes the status cache for the files, or for every cached file with null.
    virtual int RefreshStatus(const CStringList* paths) = 0;
    // Checks the files out (the "Checkout Prompt" option and the caller's option handed on);
    // the provider's result.
    virtual int CheckOutFiles(const CStringList& /*paths*/, DWORD /*promptOption*/,
                              BOOL /*bOption*/) {
        return kSccNoServer;
    }

    // ---- Provider session and project ----

    virtual BOOL IsInitialized() const { return FALSE; }
    // The provider's name as its session reported it.
    virtual CString ProviderName() const { return CString(); }
    // The number of installed providers.
    virtual int GetProviderCount() { return 0; }
    // Starts the provider session, the caller's name taken from the string table.
    virtual int InitializeWithCallerId(LPCSTR /*providerName*/, CWnd* /*parent*/,
                                       UINT /*callerNameId*/, LONG* /*projectOpen*/,
                                       LONG /*flags*/) {
        return kSccNoServer;
    }
    // user and auxPath are buffers the provider may rewrite.
    virtual int OpenProject(CWnd* /*parent*/, LPSTR /*user*/, LPCSTR /*projectName*/,
                            LPCSTR /*localPath*/, LPSTR /*auxPath*/, LPCSTR /*comment*/,
                            SccTextOutProc /*textOut*/, LONG /*flags*/) {
        return kSccNoServer;
    }

    // ---- Commands ----
    // A file list holds full paths; selection (null: every file) one flag per file, which the
    // server's dialog updates; quiet skips the dialog.

    virtual int GetLatestVersion(CWnd* /*parent*/, const CStringList& /*files*/,
                                 LONG* /*selection*/, BOOL /*quiet*/, LONG /*options*/,
                                 void* /*optionsBlock*/) {
        return kSccNoServer;
    }
    virtual int CheckOut(CWnd* /*parent*/, const CStringList& /*files*/, LONG* /*selection*/,
                         BOOL /*quiet*/, LPCSTR /*comment*/, LONG /*options*/,
                         void* /*optionsBlock*/) {
        return kSccNoServer;
    }
    virtual int CheckIn(CWnd* /*parent*/, const CStringList& /*files*/, LONG* /*selection*/,
                        BOOL /*quiet*/, LPCSTR /*comment*/, LONG /*options*/,
                        void* /*optionsBlock*/) {
        return kSccNoServer;
    }
    virtual int UndoCheckOut(CWnd* /*parent*/, const CStringList& /*files*/, LONG* /*selection*/,
                             BOOL /*quiet*/, LONG /*options*/, void* /*optionsBlock*/) {
        return kSccNoServer;
    }
    // fileOptions (may be null) holds one option word per file; preAdd (may be null) may stop
    // the add.
    virtual int AddFiles(CWnd* /*parent*/, const CStringList& /*files*/, LONG* /*selection*/,
                         BOOL /*quiet*/, LPCSTR /*comment*/, LONG* /*fileOptions*/,
                         void* /*optionsBlock*/, SccPreAddCallback /*preAdd*/,
                         void* /*preAddData*/) {
        return kSccNoServer;
    }
    virtual int RemoveFiles(CWnd* /*parent*/, const CStringList& /*files*/, LPCSTR /*comment*/,
                            LONG /*options*/, void* /*optionsBlock*/) {
        return kSccNoServer;
    }
    // The provider's own browser; files may be null.
    virtual int RunSccBrowser(CWnd* /*parent*/, const CStringList* /*files*/) {
        return kSccNoServer;
    }
    // The provider adds files to the list or takes them out of it through the callback.
    virtual int PopulateList(LONG /*command*/, const CStringList& /*files*/,
                             SccPopulateListProc /*populate*/, void* /*callerData*/,
                             LONG* /*statuses*/, LONG /*flags*/) {
        return kSccNoServer;
    }
};

}  // namespace corvane::shell
