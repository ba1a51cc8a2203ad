#pragma once
// The studio's FTP client for deployment sites: one connection kept for the project view's
// whole life, the log-in loop, single files in both directions, and the transfer jobs that
// deploy project files to a site and download a site's files into the project's folders.
//
// Threads: Connect and the start operations run on the GUI thread; a job runs on a worker
// thread of its own and moves files with DownloadFile, UploadFile and DownloadFolder. Progress
// goes out as broadcasts (broadcast.h), sent synchronously on the GUI thread while the worker
// waits; the log-in and replace dialogs (site_dialogs.h) and the message boxes of a job are
// shown on the GUI thread too. One job at a time uses a connection: a start operation or a
// Connect while a job runs is refused, and the destructor stops the job and waits for it,
// keeping the GUI thread's messages flowing meanwhile.
//
// Files: a download is fetched into a temporary file beside the local file and replaces it only
// once the whole file arrived; an upload is stored under a temporary name beside the remote file
// and renamed over it only once the server holds it whole. A file counts as whole when exactly
// the announced length arrived, or, when no length was announced, at a clean end. So a failed or
// stopped transfer leaves both the local and the remote file as they were. A server that renames
// onto no existing file (Windows rules, overwriting switched off) has the live file removed just
// before the rename, which the log tells. Temporary names carry the studio's mark and are unique
// to the transfer (".<name>.corvane-<process>-<number>.part"). One that a failed upload could not
// remove (the connection or the process was gone) is removed by the next upload of that file
// that succeeds, and by a deploy job that ends well in any folder it uploaded into, once the
// listing shows it older than any running transfer's could be, and never when the job deploys a
// file of that name there. Files of other names, another studio's included, are never removed.
//
// Names: every remote name the jobs build is one plain name below the site's root directory: a
// listed name or a project folder or file name that is empty, "." or "..", or holds "/" or "\",
// is never sent nor joined to a local path, and a download descends at most
// kSiteMaxFolderDepth levels below the folder asked for (link loops).

#include <atomic>

#include "platform/core/afx_collections.h"
#include "platform/core/afx_object.h"
#include "platform/core/afx_string.h"
#include "platform/inet/ftp.h"
#include "studio/workspace/core/project_item.h"

class CBroadcastNotify;
class CSiteFtpConnection;

// String-table ids of the transfer code.
constexpr UINT IDS_SITE_UPLOAD_FAILED = 64246;    // "...upload the file "%s". Continue...?"
constexpr UINT IDS_SITE_DOWNLOAD_FAILED = 64247;  // "...download the file "%s". Continue...?"
constexpr UINT IDS_SITE_DOWNLOADING = 64248;
constexpr UINT IDS_SITE_UPLOADING = 64249;
constexpr UINT IDS_SITE_CONNECT_FAILED = 64253;
constexpr UINT IDS_SITE_REPLACE_READ_ONLY = 64264;
constexpr UINT IDS_SITE_DOWNLOADING_SIZE = 64284;
constexpr UINT IDS_SITE_UPLOADING_SIZE = 64285;

// The deepest folder level a download enters below the folder it was asked for.
constexpr int kSiteMaxFolderDepth = 32;

// The process-wide transfer stop flag: the transfer-progress dialog clears it when it is shown
// for a new transfer and sets it with its Stop button; a running job stops at its next check.
void SetTransferStopFlag(BOOL stop);
BOOL IsTransferStopFlagSet();

// What a job is handed; the job frees it, and the list with it, when it ends. The items belong
// to the project tree, which the job only reads.
struct SiteTransferJob {
    CProjectItemList* items = nullptr;
    CString localBase;  // the folder downloads are placed under, ending in a separator
    CSiteFtpConnection* connection = nullptr;
};

// The worker threads' procedures: 0 for a null record, else the job runs and 1 is returned.
UINT DownloadJobProc(LPVOID param);
UINT UploadJobProc(LPVOID param);

class CSiteFtpConnection : public CObject {
public:
    CSiteFtpConnection();
    CSiteFtpConnection(const CSiteFtpConnection&) = delete;
    CSiteFtpConnection& operator=(const CSiteFtpConnection&) = delete;
    ~CSiteFtpConnection() override;

    // TRUE when a usable connection to the site exists afterwards: the open one when it still
    // works and serves the same server and user, else a new one after the log-in loop. FALSE
    // for a site without address, a log-in the user cancelled, or while a job runs. The log-in
    // dialog's password, and a set remember flag, are written into the site.
    BOOL Connect(CProjectItemSite& site);

    // The remote name is relative to the server's current directory, or a path. The bytes
    // read; 0 when the user declined to replace the local file or its read-only attribute
    // could not be cleared; -1 on failure (the local file is then as it was).
    int DownloadFile(LPCSTR remoteName, LPCSTR localPath);
    // Stores the file under the remote name in the server's current directory. The bytes sent,
    // or -1 on failure (a remote file of that name is then as it was).
    int UploadFile(LPCSTR localPath, LPCSTR remoteName);
    // Changes the current directory; when that fails, creates the directory and changes again.
    BOOL ChangeOrCreateDirectory(LPCSTR path);
    // One remote folder and everything below it into the local folder (ending in a separator).
    // newItems (may be null) gets a carrier item for every file and direct subfolder; the
    // project folder (may be null) is the one that matches the remote folder. FALSE when the
    // job must stop.
    BOOL DownloadFolder(LPCSTR remoteFolder, LPCSTR localFolder, CProjectItemList* newItems,
                        CProjectItemFolder* projectFolder);

    // Start a job on a worker thread; the list (allocated with new) passes to the job, or is
    // deleted when no job starts. FALSE when no thread was started.
    BOOL StartDownload(CProjectItemList* items, LPCSTR localBase);
    BOOL StartUpload(CProjectItemList* items);
    BOOL IsTransferRunning() const { return m_nJobs.load() > 0; }

    // The port of the sites' servers (21 unless set).
    void SetServerPort(INTERNET_PORT port) { m_nPort = port; }
    // The broadcast service progress goes to; null (the default) means the application's.
    void SetBroadcast(CBroadcastNotify* broadcast) { m_pBroadcast = broadcast; }

    CFtpConnection* GetConnection() const { return m_pConnection; }
    const CProjectItemSite& GetSite() const { return m_site; }
    const CString& GetRootDirectory() const { return m_strRootDirectory; }
    void SetRootDirectory(const CString& directory) { m_strRootDirectory = directory; }
    const CString& GetHomeDirectory() const { return m_strHomeDirectory; }

    // -1 ask, 0 replace none, 1 replace all; a download job starts both at -1.
    int m_nExistingFileDecision = -1;
    // -1 ask, 1 replace all.
    int m_nReadOnlyFileDecision = -1;

private:
    friend void RunDownloadJob(SiteTransferJob& job);
    friend void RunUploadJob(SiteTransferJob& job);

    BOOL IsStopRequested() const;
    // The one set for this connection, else the application's.
    CBroadcastNotify* Broadcaster() const;
    // Sends the code on the GUI thread; with onlyToListeners nothing is sent when no window
    // listens. TRUE when it was sent.
    BOOL Deliver(UINT code, LPARAM data, BOOL onlyToListeners);
    void Notify(UINT code, LPARAM data = 0);
    // A file's begin and its status text, in one trip to the GUI thread.
    void NotifyFileBegin(const CString& status);
    // Sends that many transfer steps, one after the other until a stop is requested. FALSE
    // when a stop is requested.
    BOOL NotifySteps(int count);
    // Sends data that the receiver frees; frees it here when nobody listens.
    void NotifyFolderItems(CProjectItemList* items);
    void NotifyFileRemoved(const CString& localPath);
    // After a failed file: asks whether to go on (unless stopped). TRUE to go on.
    BOOL AskToContinue(UINT messageId, const CString& name);
    // UploadFile, with the temporary files that transfers left behind in the current directory
    // as a job listed them (null: listed after the upload).
    int UploadFileIn(LPCSTR localPath, LPCSTR remoteName, CStringArray* leftBehind);
    BOOL DownloadFolderAt(const CString& remoteFolder, const CString& localFolder,
                          CProjectItemList* newItems, CProjectItemFolder* projectFolder, int depth);
    BOOL StartJob(UINT (*proc)(LPVOID), CProjectItemList* items, LPCSTR localBase);
    void CloseConnection();

    CInternetSession m_session;
    CFtpConnection* m_pConnection = nullptr;
    CProjectItemSite m_site;
    CString m_strServerAddress;
    CString m_strRootDirectory;
    CString m_strHomeDirectory;
    INTERNET_PORT m_nPort = INTERNET_DEFAULT_FTP_PORT;
    CBroadcastNotify* m_pBroadcast = nullptr;
    std::atomic<int> m_nJobs{0};
    std::atomic<bool> m_bClosing{false};
};
