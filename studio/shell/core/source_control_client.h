#pragma once
// The seam between the main frame and the source-control client: the frame creates its client
// through the shell's services and reaches the provider's session, project and file states only
// through this interface.

#include "platform/afx/afx_collections.h"
#include "platform/afx/afx_string.h"

namespace corvane::shell {

// The source-control client of the main frame. Results are the provider's codes: 0 or more
// success, 2 cancelled, negative errors.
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
    // Refreshes the status cache for the files, or for every cached file with null.
    virtual int RefreshStatus(const CStringList* paths) = 0;
    // Checks the files out (the "Checkout Prompt" option and the caller's option handed on);
    // the provider's result.
    virtual int CheckOutFiles(const CStringList& paths, DWORD promptOption, BOOL bOption) {
        (void)paths;
        (void)promptOption;
        (void)bOption;
        return -29;
    }
};

}  // namespace corvane::shell
