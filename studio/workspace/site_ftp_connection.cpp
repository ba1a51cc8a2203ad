#include "studio/workspace/site_ftp_connection.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include "foundation/log.h"
#include "platform/afx/cmd_target.h"
#include "platform/afx/win_app.h"
#include "platform/afx/wnd.h"
#include "platform/core/afx_exception.h"
#include "platform/core/afx_file.h"
#include "platform/core/file_api.h"
#include "platform/win32/message_box.h"
#include "platform/win32/messages.h"
#include "platform/win32/modal_service.h"
#include "platform/win32/resources.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/workspace/site_dialogs.h"

namespace {

// The block of a file whose length is unknown or 0.
constexpr UINT kDefaultBlock = 4000;
// A file's block is a twentieth of it, so that the progress bar moves in 20 steps; beyond this
// a block would only cost memory.
constexpr ULONGLONG kMaxBlock = 16u * 1024 * 1024;
// The bytes an upload gathers from blocks smaller than this before it sends them.
constexpr UINT kGatherBytes = 64u * 1024;

const corvane::res::StringEntry kStrings[] = {
    {IDS_SITE_UPLOAD_FAILED,
     "An error occurred while attempting to upload the file \"%s\". Continue uploading files?"},
    {IDS_SITE_DOWNLOAD_FAILED,
     "An error occurred while attempting to download the file \"%s\". Continue downloading "
     "files?"},
    {IDS_SITE_DOWNLOADING, "Downloading %s..."},
    {IDS_SITE_UPLOADING, "Uploading %s..."},
    {IDS_SITE_CONNECT_FAILED,
     "Could not connect to the site %s.  Check the user name and password or the site address "
     "and try again."},
    {IDS_SITE_REPLACE_READ_ONLY,
     "The file you are downloading already exists and is read-only.  Do you want to replace "
     "it?"},
    {IDS_SITE_DOWNLOADING_SIZE, "Downloading %s...\nSize: %d bytes"},
    {IDS_SITE_UPLOADING_SIZE, "Uploading %s...\nSize: %d bytes"},
};
const corvane::res::Registrar kRegistrar([] { corvane::res::RegisterStrings(kStrings); });

std::atomic<LONG> g_stopFlag{0};

constexpr const char* kLogCategory = "SITES";

CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

CString AppTitle() {
    CString title;
    if (!title.LoadString(AFX_IDS_APP_TITLE))
        title = "Corvane Studio";
    return title;
}

HWND MainWindowHandle() {
    CWnd* main = AfxGetMainWnd();
    return main != nullptr ? main->GetSafeHwnd() : nullptr;
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool EndsWithSeparator(const CString& path) {
    return !path.IsEmpty() && IsSeparator(path[path.GetLength() - 1]);
}

// One entry of a folder: never empty, "." or "..", never holding a separator or a line break.
bool IsPlainName(const CString& name) {
    return !name.IsEmpty() && name != "." && name != ".." && name.FindOneOf("/\\\r\n") < 0;
}

// Whether every folder that GetFolderPath names for the item is a plain name.
bool HasPlainFolderPath(const CProjectItem* item) {
    const CProjectItem* folder = item->IsFolder() ? item : item->m_pParent;
    while (folder != nullptr && folder->m_pParent != nullptr &&
           folder->m_pParent->m_pParent != nullptr) {
        if (!IsPlainName(folder->m_strName))
            return false;
        folder = folder->m_pParent;
    }
    return true;
}

// What marks a temporary file as this studio's: "corvane-", this process's random tag (hex) and
// the number of the transfer in the process, so that no two transfers, of one process or of two
// machines, write the same temporary file.
CString TemporaryTag() {
    static const unsigned process = std::random_device{}();
    static std::atomic<unsigned> transfers{0};
    CString tag;
    tag.Format("corvane-%08x-%u", process, transfers.fetch_add(1) + 1);
    return tag;
}

bool IsTemporaryTag(std::string_view tag) {
    constexpr std::string_view kMark = "corvane-";
    constexpr size_t kHex = 8;
    if (tag.size() < kMark.size() + kHex + 2 || !tag.starts_with(kMark) ||
        tag[kMark.size() + kHex] != '-')
        return false;
    const std::string_view hex = tag.substr(kMark.size(), kHex);
    const std::string_view number = tag.substr(kMark.size() + kHex + 1);
    return std::all_of(hex.begin(), hex.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }) &&
           std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The file beside path that a transfer writes first: hidden, ".<name>.<tag>.part".
CString TemporaryPathBeside(const CString& path) {
    int cut = -1;
    for (int i = path.GetLength() - 1; i >= 0; --i) {
        if (IsSeparator(path[i])) {
            cut = i;
            break;
        }
    }
    return path.Left(cut + 1) + "." + path.Mid(cut + 1) + "." + TemporaryTag() + ".part";
}

// Whether name is a temporary file TemporaryPathBeside made, in any process of the studio; the
// name of the file it was for goes to *fileName (may be null). Hidden files of other forms, such
// as ".<name>.<digits>.part", are someone else's.
bool IsTemporaryName(const CString& name, std::string* fileName = nullptr) {
    const std::string& text = name.Str();
    constexpr std::string_view kSuffix = ".part";
    if (text.size() < 1 + kSuffix.size() || !text.starts_with(".") || !text.ends_with(kSuffix))
        return false;
    const std::string_view inner(text.data() + 1, text.size() - 1 - kSuffix.size());
    const size_t dot = inner.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || !IsTemporaryTag(inner.substr(dot + 1)))
        return false;
    if (fileName != nullptr)
        *fileName = inner.substr(0, dot);
    return true;
}

// Whether name is a temporary file of the file of that plain name (see IsTemporaryName).
bool IsTemporaryNameOf(const CString& name, const CString& fileName) {
    std::string of;
    return IsTemporaryName(name, &of) && of == fileName.Str();
}

// How old the listing must show a temporary file of the studio before it counts as left behind
// by a transfer that ended without removing it (a broken connection, an ended process), and not
// as the file of a transfer still running, of another job or another studio. A running upload
// writes its temporary file as the bytes come, so the listing shows it minutes old at most (a
// server drops a stalled data connection long before); a listing shows UTC or the server's local
// time (up to 14 hours either way) from a clock that may be off. Two days cover all of that.
constexpr time_t kLeftBehindAge = 2 * 24 * 60 * 60;

// The names of the files a job deploys into one folder.
using DeployedNames = std::set<std::string>;

// What transfers that ended without removing their temporary files left in the current
// directory: the studio's temporary files the listing shows older than kLeftBehindAge, less any
// name the job deploys there (a project file may carry such a name too). Hidden entries are
// listed for this alone.
CStringArray ListLeftBehind(CFtpConnection& connection, const DeployedNames& deployed) {
    CStringArray found;
    CFtpFileFind find(&connection);
    BOOL more = find.FindFile(".*.part");
    const time_t now = std::time(nullptr);
    while (more) {
        more = find.FindNextFile();
        const CString name = find.GetFileName();
        CTime listed;
        if (!find.IsDirectory() && IsTemporaryName(name) && !deployed.contains(name.Str()) &&
            find.GetLastWriteTime(listed) && now - listed.GetTime() > kLeftBehindAge)
            found.Add(name);
    }
    return found;
}

// Removes from the server, and from the list, what ListLeftBehind found of the file of that
// plain name.
void RemoveLeftBehind(CFtpConnection& connection, CStringArray& leftBehind,
                      const CString& remoteName) {
    for (INT_PTR i = leftBehind.GetSize() - 1; i >= 0; --i) {
        if (!IsTemporaryNameOf(leftBehind[i], remoteName))
            continue;
        connection.Remove(leftBehind[i]);
        leftBehind.RemoveAt(i);
    }
}

// Renames the stored temporary file over the live one. A server with Windows rename rules, or
// with overwriting switched off, refuses a rename onto an existing file with 550: the live file
// is then removed and the rename tried again at once. Should that second rename fail, the new
// version exists only under the temporary name: *keepTemporary is set, and the log tells.
BOOL RenameOver(CFtpConnection& connection, const CString& temporary, const CString& name,
                bool* keepTemporary) {
    *keepTemporary = false;
    if (connection.Rename(temporary, name))
        return TRUE;
    const CString refusal = connection.GetLastResponse();
    if (GetLastError() != ERROR_FTP_RENAME_TARGET_REFUSED || refusal.Left(3) != "550" ||
        !connection.Remove(name))
        return FALSE;
    if (connection.Rename(temporary, name)) {
        LogLine(kLogCategory,
                "The server refused to rename onto the existing file %s (%s): the file was "
                "removed and the new version renamed in its place",
                name.GetString(), refusal.GetString());
        return TRUE;
    }
    *keepTemporary = true;
    LogLine(kLogCategory,
            "The server refused to rename onto the existing file %s (%s): the file was removed, "
            "and the new version, which the server would not rename either (%s), is kept as %s",
            name.GetString(), refusal.GetString(), connection.GetLastResponse().GetString(),
            temporary.GetString());
    return FALSE;
}

// Creates the folder and every missing folder above it, one level after the other.
void CreateDirectoryPath(const CString& path) {
    for (int i = 1; i <= path.GetLength(); ++i) {
        if (i == path.GetLength() || IsSeparator(path[i])) {
            const CString prefix = path.Left(i);
            const DWORD attributes = GetFileAttributes(prefix);
            if (attributes == INVALID_FILE_ATTRIBUTES)
                CreateDirectory(prefix, nullptr);
        }
    }
}

// A twentieth of the file; a file shorter than 20 bytes is one block.
UINT BlockSizeOf(ULONGLONG length) {
    if (length == 0)
        return kDefaultBlock;
    const ULONGLONG block = length >= 20 ? length / 20 : length;
    return static_cast<UINT>(std::min(block, kMaxBlock));
}

int SizeArgument(ULONGLONG length) {
    return static_cast<int>(std::min<ULONGLONG>(length, INT_MAX));
}

// Reads until the block is full or the file ends; *end tells that the file ended cleanly (a
// broken transfer throws). A remote read may hand over less than asked long before the end.
template <typename File>
UINT ReadBlock(File& file, char* buffer, UINT size, bool* end) {
    UINT filled = 0;
    while (filled < size) {
        const UINT n = file.Read(buffer + filled, size - filled);
        if (n == 0) {
            *end = true;
            break;
        }
        filled += n;
    }
    return filled;
}

// The local path as the status text shows it: cut at a separator to fit beside the message's
// first line, "..." in front.
CString DisplayPath(const CString& path, const CString& format, BOOL withLength) {
    CString empty;
    if (withLength)
        empty.Format(format, "", 0);
    else
        empty.Format(format, "");
    const int lineFeed = empty.Find('\n');
    const int firstLine = lineFeed < 0 ? 0 : lineFeed;
    const int limit = 43 - firstLine;
    if (path.GetLength() <= limit)
        return path;
    const int cut = path.GetLength() - limit;
    for (int i = std::max(cut, 0); i < path.GetLength(); ++i) {
        if (IsSeparator(path[i]))
            return "..." + path.Mid(i);
    }
    return path;
}

}  // namespace

void SetTransferStopFlag(BOOL stop) {
    g_stopFlag.store(stop ? 1 : 0);
}

BOOL IsTransferStopFlagSet() {
    return g_stopFlag.load() != 0 ? TRUE : FALSE;
}

// ---- The connection -------------------------------------------------------------------------

CSiteFtpConnection::CSiteFtpConnection()
    : m_session(nullptr, 1, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0),
      m_site(nullptr, 0) {}

CSiteFtpConnection::~CSiteFtpConnection() {
    // The job holds this object: stop it and wait, keeping the GUI thread's messages flowing,
    // since the job waits on that thread for every broadcast and dialog.
    m_bClosing.store(true);
    while (m_nJobs.load() > 0) {
        corvane::win::PumpMessages(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    CloseConnection();
    m_session.Close();
}

void CSiteFtpConnection::CloseConnection() {
    if (m_pConnection == nullptr)
        return;
    m_pConnection->Close();
    delete m_pConnection;
    m_pConnection = nullptr;
}

BOOL CSiteFtpConnection::IsStopRequested() const {
    return IsTransferStopFlagSet() || m_bClosing.load();
}

BOOL CSiteFtpConnection::Connect(CProjectItemSite& site) {
    if (IsTransferRunning())
        return FALSE;
    if (m_pConnection != nullptr) {
        CString directory;
        if (!m_pConnection->GetCurrentDirectory(directory)) {
            CloseConnection();
        } else if (site.IsSameSite(m_site)) {
            return TRUE;
        } else if (site.m_strAddress == m_site.m_strAddress &&
                   site.m_strUserName == m_site.m_strUserName) {
            m_pConnection->SetCurrentDirectory(m_strHomeDirectory);
            m_strRootDirectory = site.m_strRemoteDirectory;
            m_site.CopyFrom(site);
            return TRUE;
        } else {
            CloseConnection();
        }
    }

    m_strServerAddress = site.m_strAddress;
    m_strRootDirectory = site.m_strRemoteDirectory;
    if (m_strServerAddress.IsEmpty())
        return FALSE;

    CString userName = site.m_strUserName;
    BOOL retry = FALSE;
    while (m_pConnection == nullptr) {
        CString password;
        if (!retry && site.m_bSavePassword) {
            password = site.m_strPassword;
        } else {
            SiteLoginFields fields;
            fields.userName = site.m_strUserName;
            INT_PTR result = IDCANCEL;
            if (const auto& run = SiteDialogServices().runLogin)
                corvane::modal::RunOnGuiThread([&] { result = run(fields); });
            if (result != IDOK)
                return FALSE;
            userName = fields.userName;
            password = fields.password;
            site.m_strPassword = fields.password;
            if (fields.remember)
                site.m_bSavePassword = TRUE;
        }
        try {
            CWaitCursor wait;
            m_pConnection = m_session.GetFtpConnection(m_strServerAddress, userName, password,
                                                       m_nPort, site.m_bPassive);
        } catch (CInternetException* e) {
            e->Delete();
            m_pConnection = nullptr;
            CString message;
            const CString& name = site.m_strName.IsEmpty() ? site.m_strSiteName : site.m_strName;
            message.Format(IDS_SITE_CONNECT_FAILED, name.GetString());
            MessageBox(MainWindowHandle(), message, AppTitle(), MB_OK | MB_ICONERROR);
            retry = TRUE;
        }
    }

    m_site.CopyFrom(site);
    m_pConnection->GetCurrentDirectory(m_strHomeDirectory);
    if (m_strRootDirectory.IsEmpty())
        m_strRootDirectory = m_strHomeDirectory;
    return TRUE;
}

BOOL CSiteFtpConnection::ChangeOrCreateDirectory(LPCSTR path) {
    if (m_pConnection == nullptr)
        return FALSE;
    if (m_pConnection->SetCurrentDirectory(path))
        return TRUE;
    return m_pConnection->CreateDirectory(path) && m_pConnection->SetCurrentDirectory(path);
}

// ---- Notifications ----------------------------------------------------------------------------

CBroadcastNotify* CSiteFtpConnection::Broadcaster() const {
    return m_pBroadcast != nullptr ? m_pBroadcast : AfxGetBroadcast();
}

BOOL CSiteFtpConnection::Deliver(UINT code, LPARAM data, BOOL onlyToListeners) {
    BOOL delivered = FALSE;
    corvane::modal::RunOnGuiThread([&] {
        CBroadcastNotify* broadcast = Broadcaster();
        if (broadcast == nullptr || (onlyToListeners && broadcast->ListenerCount(code) == 0))
            return;
        delivered = TRUE;
        broadcast->Broadcast(code, data, FALSE);
    });
    return delivered;
}

void CSiteFtpConnection::Notify(UINT code, LPARAM data) {
    Deliver(code, data, FALSE);
}

void CSiteFtpConnection::NotifyFileBegin(const CString& status) {
    // Each trip wakes the GUI thread and waits for it: two broadcasts of every file share one.
    corvane::modal::RunOnGuiThread([&] {
        CBroadcastNotify* broadcast = Broadcaster();
        if (broadcast == nullptr)
            return;
        broadcast->Broadcast(kBroadcastProgressReset, 0, FALSE);
        broadcast->Broadcast(kBroadcastProgressText, reinterpret_cast<LPARAM>(status.GetString()),
                             FALSE);
    });
}

BOOL CSiteFtpConnection::NotifySteps(int count) {
    if (count == 0)
        return !IsStopRequested();
    // One trip to the GUI thread for the steps of blocks that went out together; a stop heard
    // on a step holds back the steps after it, as it holds back the next block.
    BOOL goOn = TRUE;
    corvane::modal::RunOnGuiThread([&] {
        CBroadcastNotify* broadcast = Broadcaster();
        for (int i = 0; i < count && goOn; ++i) {
            if (broadcast != nullptr)
                broadcast->Broadcast(kBroadcastProgressStep, 0, FALSE);
            goOn = !IsStopRequested();
        }
    });
    return goOn;
}

void CSiteFtpConnection::NotifyFolderItems(CProjectItemList* items) {
    // The receiver takes the items and the list; without one they are freed here.
    if (Deliver(kBroadcastFolderItemsDownloaded, reinterpret_cast<LPARAM>(items), TRUE))
        return;
    for (POSITION pos = items->GetHeadPosition(); pos != nullptr;)
        delete items->GetNext(pos);
    delete items;
}

void CSiteFtpConnection::NotifyFileRemoved(const CString& localPath) {
    auto* paths = new CStringList;
    paths->AddTail(localPath);
    if (!Deliver(kBroadcastDownloadedFileRemoved, reinterpret_cast<LPARAM>(paths), TRUE))
        delete paths;
}

BOOL CSiteFtpConnection::AskToContinue(UINT messageId, const CString& name) {
    CString message;
    message.Format(messageId, name.GetString());
    if (!IsStopRequested() &&
        MessageBox(MainWindowHandle(), message, AppTitle(), MB_YESNO | MB_ICONQUESTION) == IDYES) {
        Notify(kBroadcastProgressComplete);
        return TRUE;
    }
    // The job that asked announces its stop as it ends.
    return FALSE;
}

// ---- Single files -------------------------------------------------------------------------------

int CSiteFtpConnection::DownloadFile(LPCSTR remoteName, LPCSTR localPath) {
    if (m_pConnection == nullptr || remoteName == nullptr || localPath == nullptr ||
        *localPath == '\0')
        return -1;
    const CString local(localPath);
    const CString temporary = TemporaryPathBeside(local);
    std::unique_ptr<CInternetFile> remote;
    CFile out;
    bool created = false;
    bool existed = false;
    bool clearedReadOnly = false;
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    int result = -1;
    try {
        remote.reset(
            m_pConnection->OpenFile(remoteName, GENERIC_READ, FTP_TRANSFER_TYPE_BINARY, 1));

        attributes = GetFileAttributes(local);
        existed = attributes != INVALID_FILE_ATTRIBUTES;
        const bool readOnly = existed && (attributes & FILE_ATTRIBUTE_READONLY) != 0;

        if ((m_nExistingFileDecision == -1 && existed) ||
            (m_nReadOnlyFileDecision == -1 && readOnly)) {
            ReplaceFileFields fields;
            if (readOnly) {
                fields.question = LoadText(IDS_SITE_REPLACE_READ_ONLY);
                fields.defaultButton = 2;
            }
            INT_PTR answer = 2;
            if (const auto& run = SiteDialogServices().runReplaceFile)
                corvane::modal::RunOnGuiThread([&] { answer = run(fields); });
            if (answer == 1) {
                if (fields.applyToAll) {
                    m_nExistingFileDecision = 1;
                    if (readOnly)
                        m_nReadOnlyFileDecision = 1;
                }
            } else {
                if (fields.applyToAll) {
                    if (readOnly)
                        m_nReadOnlyFileDecision = -1;
                    else
                        m_nExistingFileDecision = 0;
                }
                return 0;
            }
        } else if (m_nExistingFileDecision == 0 && existed) {
            // "No to all" covers the files that are there; a new file is still fetched.
            return 0;
        }

        if (readOnly) {
            if (!SetFileAttributes(local, attributes & ~FILE_ATTRIBUTE_READONLY))
                return 0;
            clearedReadOnly = true;
        }

        if (!out.Open(temporary, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive)) {
            if (clearedReadOnly)
                SetFileAttributes(local, attributes);
            return -1;
        }
        created = true;

        ULONGLONG length = remote->GetLength();
        if (length == 0)
            length = remote->GetLength();
        const UINT block = BlockSizeOf(length);
        CString status;
        if (length == 0)
            status.Format(IDS_SITE_DOWNLOADING, remoteName);
        else
            status.Format(IDS_SITE_DOWNLOADING_SIZE, remoteName, SizeArgument(length));
        NotifyFileBegin(status);

        std::vector<char> buffer(block);
        ULONGLONG total = 0;
        bool end = false;
        while (!IsStopRequested()) {
            const UINT n = ReadBlock(*remote, buffer.data(), block, &end);
            if (n > 0)
                out.Write(buffer.data(), n);
            if (n == block)
                Notify(kBroadcastProgressStep);
            total += n;
            if (end)
                break;
        }
        out.Close();
        remote->Close();
        // Only a clean end counts, and with a length, only the whole of it.
        bool complete = end && (length == 0 || total == length);
        if (complete)
            complete = MoveFileEx(temporary, local, MOVEFILE_REPLACE_EXISTING) != FALSE;
        if (complete) {
            created = false;
            Notify(kBroadcastProgressComplete);
            result = static_cast<int>(std::min<ULONGLONG>(total, INT_MAX));
        }
    } catch (CInternetException* e) {
        e->Delete();
        result = -1;
    } catch (CFileException* e) {
        e->Delete();
        result = -1;
    }
    if (result < 0) {
        out.Abort();
        if (created)
            DeleteFile(temporary);
        if (clearedReadOnly)
            SetFileAttributes(local, attributes);
        if (created && !existed)
            NotifyFileRemoved(local);
    }
    return result;
}

int CSiteFtpConnection::UploadFile(LPCSTR localPath, LPCSTR remoteName) {
    return UploadFileIn(localPath, remoteName, nullptr);
}

int CSiteFtpConnection::UploadFileIn(LPCSTR localPath, LPCSTR remoteName,
                                     CStringArray* leftBehind) {
    if (m_pConnection == nullptr || localPath == nullptr || remoteName == nullptr ||
        *remoteName == '\0')
        return -1;
    // No directory is kept here: after a broken transfer the connection itself goes back to
    // the directory it was in before the temporary file is removed.
    CFile in;
    if (!in.Open(localPath, CFile::modeRead | CFile::shareDenyWrite))
        return -1;
    const CString temporary = TemporaryPathBeside(remoteName);
    std::unique_ptr<CInternetFile> remote;
    bool opened = false;
    bool complete = false;
    bool keepTemporary = false;
    int result = -1;
    try {
        remote.reset(
            m_pConnection->OpenFile(temporary, GENERIC_WRITE, FTP_TRANSFER_TYPE_BINARY, 1));
        opened = true;

        ULONGLONG length = in.GetLength();
        if (length == 0)
            length = in.GetLength();
        const UINT block = BlockSizeOf(length);
        const CString format = LoadText(length == 0 ? IDS_SITE_UPLOADING : IDS_SITE_UPLOADING_SIZE);
        const CString shown = DisplayPath(localPath, format, length != 0);
        CString status;
        if (length == 0)
            status.Format(IDS_SITE_UPLOADING, shown.GetString());
        else
            status.Format(IDS_SITE_UPLOADING_SIZE, shown.GetString(), SizeArgument(length));
        NotifyFileBegin(status);

        // Small blocks go out gathered: a send per block costs the server a read and a write
        // per block. Each block's step is still reported once its bytes went out. The blocks
        // are read at once too: a read per block is twenty system calls for a small file.
        const auto gather = static_cast<UINT>(
            std::max<ULONGLONG>(block, std::min<ULONGLONG>(kGatherBytes, length + block)));
        const UINT wholeBlocks = gather / block * block;
        std::vector<char> buffer(wholeBlocks);
        ULONGLONG total = 0;
        bool end = false;
        bool stopped = IsStopRequested() != FALSE;
        while (!end && !stopped) {
            // Only the end of the file leaves a block short, and a short block is no step.
            const UINT filled = ReadBlock(in, buffer.data(), wholeBlocks, &end);
            const int steps = static_cast<int>(filled / block);
            if (filled > 0)
                remote->Write(buffer.data(), filled);
            total += filled;
            stopped = !NotifySteps(steps);
        }
        in.Close();
        result = static_cast<int>(std::min<ULONGLONG>(total, INT_MAX));
        if (end && !stopped && total == length) {
            // The server holds the whole file only once the upload's end was acknowledged.
            remote->Close();
            complete = RenameOver(*m_pConnection, temporary, remoteName, &keepTemporary) != FALSE;
        }
        if (complete) {
            // Only a plain name in the current directory: that folder is the one listed.
            if (leftBehind != nullptr) {
                RemoveLeftBehind(*m_pConnection, *leftBehind, remoteName);
            } else if (CString(remoteName).FindOneOf("/\\") < 0) {
                CStringArray listed = ListLeftBehind(*m_pConnection, {});
                RemoveLeftBehind(*m_pConnection, listed, remoteName);
            }
            Notify(kBroadcastProgressComplete);
        }
    } catch (CInternetException* e) {
        e->Delete();
        result = -1;
    } catch (CFileException* e) {
        e->Delete();
        result = -1;
    }
    in.Abort();
    if (opened && !complete) {
        remote.reset();
        if (!keepTemporary)
            m_pConnection->Remove(temporary);
        // What was sent never replaced the live file.
        result = -1;
    }
    return result;
}

// ---- Folders ------------------------------------------------------------------------------------

BOOL CSiteFtpConnection::DownloadFolder(LPCSTR remoteFolder, LPCSTR localFolder,
                                        CProjectItemList* newItems,
                                        CProjectItemFolder* projectFolder) {
    return DownloadFolderAt(remoteFolder != nullptr ? remoteFolder : "",
                            localFolder != nullptr ? localFolder : "", newItems, projectFolder, 0);
}

BOOL CSiteFtpConnection::DownloadFolderAt(const CString& remoteFolder, const CString& localFolder,
                                          CProjectItemList* newItems,
                                          CProjectItemFolder* projectFolder, int depth) {
    if (m_pConnection == nullptr || depth > kSiteMaxFolderDepth)
        return FALSE;
    if (!remoteFolder.IsEmpty() && !m_pConnection->SetCurrentDirectory(remoteFolder))
        return FALSE;
    // Subfolders are entered by their full path from here, as the server spells it.
    CString here;
    if (!m_pConnection->GetCurrentDirectory(here))
        return FALSE;
    CString local = localFolder;
    if (!local.IsEmpty() && !EndsWithSeparator(local))
        local += "\\";

    CStringArray files;
    CStringArray folders;
    CStringArray refused;
    {
        CFtpFileFind find(m_pConnection);
        BOOL more = find.FindFile(nullptr);
        if (!more && GetLastError() != ERROR_NO_MORE_FILES)
            return FALSE;
        for (const CString& name : find.GetRefusedNames())
            refused.Add(name);
        while (more && !IsStopRequested()) {
            more = find.FindNextFile();
            const CString name = find.GetFileName();
            if (!IsPlainName(name))
                continue;
            if (find.IsDirectory()) {
                CreateDirectoryPath(local + name);
                folders.Add(name);
                if (newItems != nullptr) {
                    auto* item = new CProjectItemFolder(projectFolder, 0);
                    item->m_strLocalPath = local + name;
                    newItems->AddTail(item);
                }
            } else {
                files.Add(name);
            }
        }
        find.Close();
    }

    // A name the studio cannot spell is never fetched under a guessed one.
    for (INT_PTR i = 0; i < refused.GetSize(); ++i) {
        if (!AskToContinue(IDS_SITE_DOWNLOAD_FAILED, refused[i]))
            return FALSE;
    }

    // The folder the files go to may exist only in the project so far.
    if (files.GetSize() > 0 && !local.IsEmpty())
        CreateDirectoryPath(local.Left(local.GetLength() - 1));
    for (INT_PTR i = 0; i < files.GetSize() && !IsStopRequested(); ++i) {
        const CString& name = files[i];
        CString localPath = local + name;
        if (projectFolder != nullptr) {
            CProjectItem* known = projectFolder->FindByName(name, FALSE);
            if (known != nullptr && known->IsFile())
                localPath = static_cast<CProjectItemFile*>(known)->m_strPath;
        }
        if (DownloadFile(name, localPath) == -1) {
            if (!AskToContinue(IDS_SITE_DOWNLOAD_FAILED, name))
                return FALSE;
            // A failed file may have cost the directory: the layer returns to it on its own.
            continue;
        }
        if (newItems != nullptr) {
            auto* item = new CProjectItemFile(projectFolder, 0);
            item->m_strPath = localPath;
            newItems->AddTail(item);
        }
    }

    for (INT_PTR i = 0; i < folders.GetSize(); ++i) {
        const CString& name = folders[i];
        CProjectItemFolder* match = nullptr;
        if (projectFolder != nullptr) {
            CProjectItem* known = projectFolder->FindByName(name, FALSE);
            if (known != nullptr && known->IsFolder())
                match = static_cast<CProjectItemFolder*>(known);
        }
        const CString remote = here + (EndsWithSeparator(here) ? "" : "/") + name;
        if (!DownloadFolderAt(remote, local + name + "\\", nullptr, match, depth + 1))
            return FALSE;
    }
    return TRUE;
}

// ---- Jobs ---------------------------------------------------------------------------------------

void RunDownloadJob(SiteTransferJob& job) {
    CSiteFtpConnection& connection = *job.connection;
    connection.m_nExistingFileDecision = -1;
    connection.m_nReadOnlyFileDecision = -1;
    BOOL goOn = TRUE;
    for (POSITION pos = job.items->GetHeadPosition(); pos != nullptr;) {
        CProjectItem* item = job.items->GetNext(pos);
        if (connection.IsStopRequested() || !goOn)
            break;
        CString remote = connection.m_strRootDirectory;
        CString local = job.localBase;
        if (!remote.IsEmpty()) {
            remote.Replace('\\', '/');
            goOn = connection.m_pConnection != nullptr &&
                   connection.m_pConnection->SetCurrentDirectory(remote);
            CString spelled;
            if (goOn && connection.m_pConnection->GetCurrentDirectory(spelled)) {
                remote = spelled;
                connection.m_strRootDirectory = spelled;
            }
        }
        if (!goOn)
            continue;
        const bool plain =
            HasPlainFolderPath(item) && (item->IsFolder() || IsPlainName(item->m_strName));
        if (!plain) {
            // A name that would lead out of the site's root or the local folder.
            if (item->IsFolder()) {
                goOn = FALSE;
            } else if (item->IsFile()) {
                goOn = connection.AskToContinue(IDS_SITE_DOWNLOAD_FAILED, item->m_strName);
            }
            continue;
        }
        const CString folderPath = CProjectItemFolder::GetFolderPath(item);
        if (!folderPath.IsEmpty()) {
            local += folderPath;
            CString remotePath = folderPath;
            remotePath.Replace('\\', '/');
            if (!remote.IsEmpty() && !EndsWithSeparator(remote))
                remote += "/";
            remote += remotePath;
            goOn = connection.m_pConnection != nullptr &&
                   connection.m_pConnection->SetCurrentDirectory(remote);
        }
        if (connection.IsStopRequested() || !goOn)
            continue;

        if (item->IsFolder()) {
            auto* folder = static_cast<CProjectItemFolder*>(item);
            if ((folder->m_dwAllowedKinds & kProjectKindAnyFile) == 0)
                continue;
            auto* found = new CProjectItemList;
            goOn = connection.DownloadFolder(remote, local, found, folder);
            connection.NotifyFolderItems(found);
        } else if (item->IsFile()) {
            if (!remote.IsEmpty() && !EndsWithSeparator(remote))
                remote += "/";
            const CString remotePath = remote + item->m_strName;
            const CString& localPath = static_cast<CProjectItemFile*>(item)->m_strPath;
            if (connection.DownloadFile(remotePath, localPath) == -1)
                goOn = connection.AskToContinue(IDS_SITE_DOWNLOAD_FAILED, remotePath);
        }
    }
    if (!connection.IsStopRequested() && goOn)
        connection.Notify(kBroadcastProgressTransferComplete);
    else
        connection.Notify(kBroadcastProgressFinish);
}

void RunUploadJob(SiteTransferJob& job) {
    CSiteFtpConnection& connection = *job.connection;
    CString root = connection.m_strRootDirectory;
    if (!root.IsEmpty()) {
        root.Replace('\\', '/');
        if (!connection.ChangeOrCreateDirectory(root)) {
            connection.Notify(kBroadcastProgressFinish);
            return;
        }
        CString spelled;
        if (connection.m_pConnection->GetCurrentDirectory(spelled)) {
            root = spelled;
            connection.m_strRootDirectory = spelled;
        }
    }
    BOOL goOn = TRUE;
    bool havePrevious = false;
    CProjectItemFolder* previous = nullptr;
    // What transfers left behind is never a file this job deploys into the same folder.
    std::map<CProjectItemFolder*, DeployedNames> deployed;
    for (POSITION pos = job.items->GetHeadPosition(); pos != nullptr;) {
        const CProjectItem* item = job.items->GetNext(pos);
        if (item->IsFile())
            deployed[item->m_pParent].insert(item->m_strName.Str());
    }
    // Each folder is listed once, when the job first enters it, not after every file: what
    // transfers left behind there, and the uploads of the folder's files have not removed yet,
    // is kept here, with the folder's path when there is any.
    struct Listed {
        CString path;
        CStringArray names;
    };
    std::map<CProjectItemFolder*, Listed> leftBehind;
    CStringArray* folderLeftBehind = nullptr;
    for (POSITION pos = job.items->GetHeadPosition(); pos != nullptr;) {
        if (connection.IsStopRequested() || !goOn)
            break;
        CProjectItem* item = job.items->GetNext(pos);
        if (!item->IsFile())
            continue;
        const CString& localPath = static_cast<CProjectItemFile*>(item)->m_strPath;
        if (!HasPlainFolderPath(item) || !IsPlainName(item->m_strName)) {
            // Never stored outside the site's root; the next file starts from the root again.
            havePrevious = false;
            goOn = connection.AskToContinue(IDS_SITE_UPLOAD_FAILED, localPath);
            continue;
        }
        if (!havePrevious || item->m_pParent != previous) {
            if (!root.IsEmpty())
                goOn = connection.ChangeOrCreateDirectory(root);
            previous = item->m_pParent;
            havePrevious = true;
            const CString folderPath = CProjectItemFolder::GetFolderPath(item);
            int start = 0;
            while (goOn) {
                const CString name = folderPath.Tokenize("\\", start);
                if (start < 0)
                    break;
                goOn = connection.ChangeOrCreateDirectory(name);
            }
            if (goOn) {
                const auto [known, listed] = leftBehind.try_emplace(previous);
                if (listed) {
                    known->second.names =
                        ListLeftBehind(*connection.m_pConnection, deployed[previous]);
                    if (known->second.names.GetSize() > 0)
                        connection.m_pConnection->GetCurrentDirectory(known->second.path);
                }
                folderLeftBehind = &known->second.names;
            }
        }
        if (goOn && !connection.IsStopRequested()) {
            if (connection.UploadFileIn(localPath, item->m_strName, folderLeftBehind) == -1)
                goOn = connection.AskToContinue(IDS_SITE_UPLOAD_FAILED, localPath);
        }
    }
    // A deploy that ended well leaves nothing that transfers left behind in the folders it
    // entered: what remains listed is what uploads of other files, or of files that failed
    // again, left.
    if (!connection.IsStopRequested() && goOn) {
        for (const auto& [folder, listed] : leftBehind) {
            if (listed.names.GetSize() == 0 || listed.path.IsEmpty() ||
                connection.IsStopRequested() || connection.m_pConnection == nullptr ||
                !connection.m_pConnection->SetCurrentDirectory(listed.path))
                continue;
            for (INT_PTR i = 0; i < listed.names.GetSize(); ++i)
                connection.m_pConnection->Remove(listed.names[i]);
        }
    }
    // A stop request ends the job as a refusal does: the progress dialog waits for one of the two.
    if (!connection.IsStopRequested() && goOn)
        connection.Notify(kBroadcastProgressTransferComplete);
    else
        connection.Notify(kBroadcastProgressFinish);
}

namespace {

UINT RunJob(LPVOID param, void (*run)(SiteTransferJob&)) {
    auto* job = static_cast<SiteTransferJob*>(param);
    if (job == nullptr)
        return 0;
    run(*job);
    delete job->items;
    delete job;
    return 1;
}

}  // namespace

UINT DownloadJobProc(LPVOID param) {
    return RunJob(param, RunDownloadJob);
}

UINT UploadJobProc(LPVOID param) {
    return RunJob(param, RunUploadJob);
}

BOOL CSiteFtpConnection::StartJob(UINT (*proc)(LPVOID), CProjectItemList* items, LPCSTR localBase) {
    if (items == nullptr)
        return FALSE;
    int idle = 0;
    if (!m_nJobs.compare_exchange_strong(idle, 1)) {
        delete items;
        return FALSE;
    }
    auto* job = new SiteTransferJob;
    job->items = items;
    job->localBase = localBase != nullptr ? localBase : "";
    job->connection = this;
    try {
        // The count drops only after the job let go of this object: the destructor waits for it.
        std::thread([this, proc, job] {
            proc(job);
            m_nJobs.fetch_sub(1);
        }).detach();
    } catch (const std::system_error&) {
        delete job->items;
        delete job;
        m_nJobs.fetch_sub(1);
        return FALSE;
    }
    return TRUE;
}

BOOL CSiteFtpConnection::StartDownload(CProjectItemList* items, LPCSTR localBase) {
    return StartJob(DownloadJobProc, items, localBase);
}

BOOL CSiteFtpConnection::StartUpload(CProjectItemList* items) {
    return StartJob(UploadJobProc, items, nullptr);
}
