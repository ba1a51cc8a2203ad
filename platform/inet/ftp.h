#pragma once
// The class library's FTP classes, on libcurl: an Internet session that opens FTP connections,
// the connection with its current directory, a remote file read or written block by block, and
// a directory listing.
//
// Session: each CFtpConnection keeps one control connection for its whole life (one log-in),
// and every command and transfer goes over it. The layer keeps the current directory as the
// server spells it (from PWD); names are sent relative to it, never through libcurl's own
// directory walk. Should libcurl find the control connection gone (the server dropped it), the
// operation fails with ERROR_FTP_DROPPED and so does every later one: the caller closes the
// connection and opens a new one. The one exception is the layer's own doing: a read closed
// before the end of the file, or a transfer that failed, may cost libcurl the control
// connection; the next operation then logs in again and returns to the kept directory, so the
// connection stays usable for the caller.
//
// Files: a remote file is streamed, never held whole in memory: Read keeps at most 64 KiB
// ahead of the caller (libcurl waits beyond that), Write hands the caller's block to libcurl
// before it returns, so a caller that checks a stop flag between blocks stops the transfer
// there. One file is open at a time on a
// connection; while it is, the connection's other operations fail with
// ERROR_FTP_TRANSFER_IN_PROGRESS.
//
// Names: a name holding CR or LF would let a caller's text inject a command and is refused with
// ERROR_INVALID_NAME. Listing entries whose name cannot be one remote file of the listed folder
// ("a/b", "../x", "/etc/passwd", an empty name) are dropped; "." and ".." are kept for IsDots.
// Names are the studio's texts (Windows-1252). A server that lists UTF8 among its features (FEAT)
// is told OPTS UTF8 ON at log-in and gets and gives every name in UTF-8; a name of it with a
// character Windows-1252 lacks is never guessed at: a listing leaves it out and reports it
// (GetRefusedNames), GetCurrentDirectory fails with ERROR_NO_UNICODE_TRANSLATION. Other servers
// get and give the Windows-1252 bytes.
//
// Failures: as in the class library, GetFtpConnection, OpenFile, Read, Write and a write file's
// Close throw CInternetException; the other operations return FALSE and set GetLastError
// (ERROR_INTERNET_EXTENDED_ERROR when the server refused: its reply is GetLastResponse).
//
// Passwords never reach a log: libcurl's own trace stays off, and the trace of this layer
// (InternetSetFtpTrace) shows PASS with the password masked.
//
// Thread-safety: a connection, its files and its listings are used by one thread at a time;
// different connections may run on different threads.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/afx_exception.h"
#include "platform/core/afx_string.h"
#include "platform/core/afx_time.h"
#include "platform/core/file_api.h"
#include "platform/inet/inet.h"

using ULONGLONG = uint64_t;  // as in afx_file.h

constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;
constexpr DWORD INTERNET_SERVICE_FTP = 1;
constexpr INTERNET_PORT INTERNET_DEFAULT_FTP_PORT = 21;
constexpr DWORD INTERNET_FLAG_PASSIVE = 0x08000000;
constexpr DWORD FTP_TRANSFER_TYPE_ASCII = 0x00000001;
constexpr DWORD FTP_TRANSFER_TYPE_BINARY = 0x00000002;

constexpr DWORD ERROR_INTERNET_EXTENDED_ERROR = 12003;
constexpr DWORD ERROR_INTERNET_LOGIN_FAILURE = 12015;
constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;
constexpr DWORD ERROR_FTP_TRANSFER_IN_PROGRESS = 12110;
constexpr DWORD ERROR_FTP_DROPPED = 12111;
// This layer's own: a rename whose old name the server took (RNFR) and whose new name it
// refused (RNTO); GetLastResponse holds the reply.
constexpr DWORD ERROR_FTP_RENAME_TARGET_REFUSED = 12190;

// Why an Internet operation failed: m_dwError is one of the ERROR_INTERNET_* / ERROR_FTP_*
// codes (ERROR_INTERNET_EXTENDED_ERROR: the server refused; m_strResponse holds its reply).
class CInternetException : public CException {
    DECLARE_DYNAMIC(CInternetException)

public:
    explicit CInternetException(DWORD error, DWORD_PTR context = 1, const char* response = nullptr)
        : m_dwContext(context), m_dwError(error), m_strResponse(response) {}

    BOOL GetErrorMessage(char* buffer, UINT maxChars, UINT* helpContext = nullptr) const override;

    DWORD_PTR m_dwContext;
    DWORD m_dwError;
    // The server's last reply line when the server refused; never holds a password.
    CString m_strResponse;
};

[[noreturn]] void AfxThrowInternetException(DWORD_PTR context, DWORD error,
                                            const char* response = nullptr);

// A trace of every FTP control connection of the process: the commands sent and the replies,
// one line each, PASS masked. Null turns it off. The procedure runs on the thread that uses
// the connection and must return quickly.
using FtpTraceProc = void (*)(void* context, const char* line);
void InternetSetFtpTrace(FtpTraceProc proc, void* context);

class CFtpConnection;
class CInternetFile;
class CFtpFileFind;
struct FtpControl;
struct FtpStream;

class CInternetSession : public CObject {
public:
    // accessType INTERNET_OPEN_TYPE_PRECONFIG or INTERNET_OPEN_TYPE_DIRECT: both connect
    // directly (no proxy is ever used). The agent is not sent by FTP.
    explicit CInternetSession(LPCSTR agent = nullptr, DWORD_PTR context = 1,
                              DWORD accessType = INTERNET_OPEN_TYPE_PRECONFIG,
                              LPCSTR proxy = nullptr, LPCSTR bypass = nullptr, DWORD flags = 0);
    ~CInternetSession() override;

    // Connects and logs in; the new connection belongs to the caller (delete it). A null user
    // logs in as "anonymous"; a null password is empty. Throws CInternetException:
    // ERROR_INTERNET_LOGIN_FAILURE when the server refuses the log-in,
    // ERROR_INTERNET_CANNOT_CONNECT / ERROR_INTERNET_NAME_NOT_RESOLVED / ERROR_INTERNET_TIMEOUT
    // when it cannot be reached.
    CFtpConnection* GetFtpConnection(LPCSTR server, LPCSTR user = nullptr,
                                     LPCSTR password = nullptr,
                                     INTERNET_PORT port = INTERNET_DEFAULT_FTP_PORT,
                                     BOOL passive = FALSE);

    // Time-outs of connections opened afterwards, in milliseconds (0: none of this layer):
    // INTERNET_OPTION_CONNECT_TIMEOUT (default 30 s) and INTERNET_OPTION_RECEIVE_TIMEOUT, the
    // longest wait for a reply or a data byte (default 60 s).
    BOOL SetOption(DWORD option, DWORD value);

    DWORD_PTR GetContext() const { return context_; }
    // Connections already made stay open; they do not depend on the session.
    virtual void Close() {}

private:
    DWORD_PTR context_;
    DWORD connectTimeoutMs_ = 30000;
    DWORD receiveTimeoutMs_ = 60000;
};

class CFtpConnection : public CObject {
public:
    ~CFtpConnection() override;
    CFtpConnection(const CFtpConnection&) = delete;
    CFtpConnection& operator=(const CFtpConnection&) = delete;

    // The current directory as the server spells it, asked of the server (PWD) each time, so
    // a FALSE result tells that the connection no longer works.
    BOOL GetCurrentDirectory(CString& directory);
    // Changes the current directory (relative or absolute) and reads back its spelling.
    BOOL SetCurrentDirectory(LPCSTR directory);
    BOOL CreateDirectory(LPCSTR directory);
    BOOL RemoveDirectory(LPCSTR directory);
    BOOL Remove(LPCSTR fileName);
    // FALSE with ERROR_FTP_RENAME_TARGET_REFUSED when the server refused only the new name (a
    // server that renames onto no existing file answers so).
    BOOL Rename(LPCSTR oldName, LPCSTR newName);
    // access GENERIC_READ or GENERIC_WRITE (a write replaces the remote file); flags
    // FTP_TRANSFER_TYPE_BINARY or FTP_TRANSFER_TYPE_ASCII. The file belongs to the caller
    // (delete it). Throws CInternetException when the server refuses the file.
    CInternetFile* OpenFile(LPCSTR fileName, DWORD access = GENERIC_READ,
                            DWORD flags = FTP_TRANSFER_TYPE_BINARY, DWORD_PTR context = 1);
    // Logs out and closes the control connection; an open file or listing of it stops working.
    virtual void Close();

    // The server's reply to the last command that failed, e.g. "550 No such file".
    CString GetLastResponse() const;
    CString GetServerName() const;

private:
    friend class CInternetSession;
    friend class CInternetFile;
    friend class CFtpFileFind;
    explicit CFtpConnection(std::unique_ptr<FtpControl> control);

    std::unique_ptr<FtpControl> control_;
};

class CInternetFile : public CObject {
public:
    ~CInternetFile() override;
    CInternetFile(const CInternetFile&) = delete;
    CInternetFile& operator=(const CInternetFile&) = delete;

    // Up to count bytes; 0 only at the clean end of the file. A transfer the server or the
    // network broke throws CInternetException, never reads as a short clean end.
    UINT Read(void* buffer, UINT count);
    // Sends the bytes before it returns.
    void Write(const void* buffer, UINT count);
    // A read file: the remote size when the server told it (SIZE or its transfer reply), else
    // 0. A write file: the bytes written so far.
    ULONGLONG GetLength() const;
    CString GetFileName() const;
    // A read file closed before its end stops the transfer. A write file ends the upload and
    // throws CInternetException when the server did not store it whole.
    virtual void Close();

private:
    friend class CFtpConnection;
    CInternetFile(CFtpConnection* connection, std::unique_ptr<FtpStream> stream);

    CFtpConnection* connection_;
    std::unique_ptr<FtpStream> stream_;
};

// One entry of a directory listing.
struct FtpListEntry {
    CString name;
    ULONGLONG length = 0;
    BOOL directory = FALSE;
    // The modification time shown, read as UTC (a listing names no zone: servers show UTC or
    // their local time), to the minute at best; 0 when the line shows none that can be read.
    time_t modified = 0;
};

// One line of a LIST reply, in the Unix form ("drwxr-xr-x 2 user group 4096 Jan 01 12:00
// name", a link "a -> b" naming a) or the DOS form ("01-01-24  12:00PM  <DIR>  name" or a size
// in place of <DIR>). False for other lines ("total 8") and for names that are not one entry of
// the folder (empty, holding "/", "\", CR or LF). A Unix time without a year ("Jan 01 12:00",
// the last half year's form) is placed in the year that puts it no more than a day after now
// (0: the current time).
bool FtpParseListLine(std::string_view line, FtpListEntry& entry, time_t now = 0);

class CFtpFileFind : public CObject {
public:
    explicit CFtpFileFind(CFtpConnection* connection, DWORD_PTR context = 1);
    ~CFtpFileFind() override;

    // Lists the current directory afresh (or the folder part of name) and keeps the entries
    // whose names match name's last part ("*" and "?" wildcards; null or "*" or "*.*": all).
    // A last part that begins with "." asks the server for its hidden entries too (current
    // directory only). TRUE when there is at least one; FindNextFile then makes the first one
    // current.
    BOOL FindFile(LPCSTR name = nullptr, DWORD flags = INTERNET_FLAG_RELOAD);
    // Makes the next entry current; FALSE when that entry is the last one (it is still
    // current) or there was none left.
    BOOL FindNextFile();
    CString GetFileName() const;
    ULONGLONG GetLength() const;
    // The modification time the listing shows (see FtpListEntry::modified); FALSE when none.
    BOOL GetLastWriteTime(CTime& time) const;
    BOOL IsDirectory() const;
    BOOL IsDots() const;
    // The entries of the last listing left out because their names have no Windows-1252
    // spelling, each character without a byte shown as '?'.
    const std::vector<CString>& GetRefusedNames() const { return refused_; }
    void Close();

private:
    CFtpConnection* connection_;
    std::vector<FtpListEntry> entries_;
    std::vector<CString> refused_;
    // The index of the current entry; -1 before the first FindNextFile.
    long current_ = -1;
};
