#pragma once
// The file functions of the system API: files opened by handle, copying, moving, deleting,
// folders, attributes, times, directory search, temporary names, the program's own file name
// and the calling thread's last error.
//
// Names in and out are the program's texts: Windows-1252 bytes. A name given accepts '\' and
// '/' and goes through the foundation path helper (base/paths.h) to reach the disk as
// UTF-8; a drive-letter or network-share path is not found (ERROR_PATH_NOT_FOUND). Names handed
// back (current folder, temporary folder, search results, module file name) are converted back
// and keep '/' separators; a name on disk that the code page cannot hold is never mangled:
// a search skips it (as it skips names with characters Windows refuses, which no function
// here could open), the other functions fail with ERROR_NO_UNICODE_TRANSLATION.
//
// Attributes follow the mode bits, not who asks (tests run as root): READONLY means no write
// bit, and DeleteFile, CopyFile and MoveFileEx refuse to overwrite or delete such a file with
// ERROR_ACCESS_DENIED, as Windows does. A name starting with '.' is HIDDEN. A regular file
// carries ARCHIVE, as every file written on Windows does; NORMAL alone marks a special file
// (pipe, device). HIDDEN, ARCHIVE and SYSTEM cannot be set here and are ignored by
// SetFileAttributes.
//
// Handles (files, pipes, processes; platform/core/process.h) are entries of one table checked
// on every call: a closed or unknown handle fails with ERROR_INVALID_HANDLE and a handle value
// is never reused. Failures set the thread's last error, which maps errno to the codes callers
// test (ERROR_FILE_NOT_FOUND for a missing file in an existing folder, ERROR_PATH_NOT_FOUND
// for a missing folder, ERROR_ACCESS_DENIED, ERROR_FILE_EXISTS, ERROR_INVALID_NAME,
// ERROR_ALREADY_EXISTS, ...).
//
// Thread-safety: every function may be called from any thread; the handle table has its own
// lock, the last error is per thread. A search handle or a file handle is used by one thread
// at a time.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win32/win_defs.h"

constexpr LONG ERROR_INVALID_FUNCTION = 1;
constexpr LONG ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr LONG ERROR_NOT_SAME_DEVICE = 17;
constexpr LONG ERROR_NO_MORE_FILES = 18;
constexpr LONG ERROR_GEN_FAILURE = 31;
constexpr LONG ERROR_SHARING_VIOLATION = 32;
constexpr LONG ERROR_HANDLE_EOF = 38;
constexpr LONG ERROR_BROKEN_PIPE = 109;
constexpr LONG ERROR_DISK_FULL = 112;
constexpr LONG ERROR_NEGATIVE_SEEK = 131;
constexpr LONG ERROR_DIR_NOT_EMPTY = 145;
constexpr LONG ERROR_BAD_PATHNAME = 161;
constexpr LONG ERROR_FILENAME_EXCED_RANGE = 206;
constexpr LONG ERROR_DIRECTORY = 267;
constexpr LONG ERROR_NO_UNICODE_TRANSLATION = 1113;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x0001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x0002;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x0004;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x0010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x0020;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x0080;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x0100;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x0001;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x0002;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x0008;

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD FILE_SHARE_READ = 0x0001;
constexpr DWORD FILE_SHARE_WRITE = 0x0002;
constexpr DWORD FILE_SHARE_DELETE = 0x0004;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;

inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

// 100-nanosecond intervals since 1 January 1601 (UTC unless said otherwise).
struct FILETIME {
    DWORD dwLowDateTime = 0;
    DWORD dwHighDateTime = 0;
};
using LPFILETIME = FILETIME*;

struct SYSTEMTIME {
    WORD wYear = 0;
    WORD wMonth = 0;
    WORD wDayOfWeek = 0;  // 0 = Sunday
    WORD wDay = 0;
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
};
using LPSYSTEMTIME = SYSTEMTIME*;

struct SECURITY_ATTRIBUTES {
    DWORD nLength = sizeof(SECURITY_ATTRIBUTES);
    LPVOID lpSecurityDescriptor = nullptr;
    BOOL bInheritHandle = FALSE;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

struct WIN32_FIND_DATA {
    DWORD dwFileAttributes = 0;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh = 0;
    DWORD nFileSizeLow = 0;
    DWORD dwReserved0 = 0;
    DWORD dwReserved1 = 0;
    CHAR cFileName[MAX_PATH] = {};
    CHAR cAlternateFileName[14] = {};
};
using WIN32_FIND_DATAA = WIN32_FIND_DATA;
using LPWIN32_FIND_DATA = WIN32_FIND_DATA*;

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0 };

struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes = 0;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh = 0;
    DWORD nFileSizeLow = 0;
};

// The calling thread's last error.
DWORD GetLastError();
void SetLastError(DWORD error);

// Files by handle. No sharing checks: the share mode is accepted and ignored. WRITE_THROUGH
// flushes every write to the disk. INVALID_HANDLE_VALUE on failure; CREATE_NEW on an existing
// file fails with ERROR_FILE_EXISTS, CREATE_ALWAYS and OPEN_ALWAYS on one set ERROR_ALREADY_EXISTS
// and succeed. Asking to write a read-only file fails with ERROR_ACCESS_DENIED.
HANDLE CreateFile(LPCSTR fileName, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                  DWORD creation, DWORD flags, HANDLE templateFile);
// Reads up to `count` bytes; *read is 0 at the end of a file or of a pipe whose writers are
// all closed. Works on file and pipe handles.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, LPVOID overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPVOID overlapped);
BOOL FlushFileBuffers(HANDLE file);
// The new position's low part (high part in *distanceHigh); INVALID_SET_FILE_POINTER with
// ERROR_NEGATIVE_SEEK for a position before the start.
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
BOOL SetEndOfFile(HANDLE file);
// The low part of the size; INVALID_FILE_SIZE with the last error set on failure (a size whose
// low part is 0xFFFFFFFF leaves the last error at 0).
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
// Creation time is the birth time where the file system records it, else the last write time.
BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite);
// Null arguments leave that time as it is; the creation time cannot be set and is ignored.
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess,
                 const FILETIME* lastWrite);
// Closes a file, pipe, process or thread handle. FALSE with ERROR_INVALID_HANDLE for any other.
BOOL CloseHandle(HANDLE object);

BOOL CopyFile(LPCSTR existingName, LPCSTR newName, BOOL failIfExists);
// Moves a file or folder; a file may move across file systems (copied, then deleted).
BOOL MoveFile(LPCSTR existingName, LPCSTR newName);
// Without MOVEFILE_REPLACE_EXISTING an existing target fails with ERROR_ALREADY_EXISTS;
// without MOVEFILE_COPY_ALLOWED a move across file systems fails with ERROR_NOT_SAME_DEVICE.
BOOL MoveFileEx(LPCSTR existingName, LPCSTR newName, DWORD flags);
// A folder or a read-only file is refused with ERROR_ACCESS_DENIED.
BOOL DeleteFile(LPCSTR fileName);
// ERROR_ALREADY_EXISTS when the name is taken, ERROR_PATH_NOT_FOUND when the parent is missing.
BOOL CreateDirectory(LPCSTR pathName, LPSECURITY_ATTRIBUTES security);
// ERROR_DIR_NOT_EMPTY, ERROR_DIRECTORY for a file.
BOOL RemoveDirectory(LPCSTR pathName);
// Length without the terminator; when the buffer is short, the size it needs including the
// terminator and the buffer untouched; 0 on failure.
DWORD GetCurrentDirectory(DWORD bufferLength, LPSTR buffer);
BOOL SetCurrentDirectory(LPCSTR pathName);

DWORD GetFileAttributes(LPCSTR fileName);
BOOL SetFileAttributes(LPCSTR fileName, DWORD attributes);
BOOL GetFileAttributesEx(LPCSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID information);

// $TMPDIR (else /tmp) with a trailing '/'; lengths as GetCurrentDirectory.
DWORD GetTempPath(DWORD bufferLength, LPSTR buffer);
// path + up to three characters of the prefix + the number in hexadecimal + ".tmp" into a
// buffer of MAX_PATH. With unique 0 a new empty file is created under a number nobody uses and
// that number is answered; otherwise the name is only built and `unique` answered. 0 on
// failure (ERROR_PATH_NOT_FOUND, ERROR_FILENAME_EXCED_RANGE, ERROR_FILE_EXISTS when every
// number is taken).
UINT GetTempFileName(LPCSTR pathName, LPCSTR prefix, UINT unique, LPSTR tempFileName);

// Patterns ("*.txt", "a?c", "dir/*", "name") are matched with fnmatch against names in the
// stored form, exact in case; "*.*" matches every name as on Windows. "." and ".." are found
// when the pattern matches them, as on Windows. INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND
// when nothing matches, ERROR_PATH_NOT_FOUND when the folder is missing.
HANDLE FindFirstFile(LPCSTR pattern, LPWIN32_FIND_DATA findData);
// FALSE with ERROR_NO_MORE_FILES at the end.
BOOL FindNextFile(HANDLE search, LPWIN32_FIND_DATA findData);
BOOL FindClose(HANDLE search);

// The program's file (module null) or the file of the shared library containing `module`
// (a handle from the module functions, or any address inside the library). Lengths as on
// Windows: the copied length without the terminator; a short buffer gets the truncated,
// terminated name, answers its size and sets ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileName(HMODULE module, LPSTR fileName, DWORD size);

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
// FALSE with ERROR_INVALID_PARAMETER for a date or time out of range (year 1601-30827).
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
// The local time zone's offset at that instant (daylight saving included).
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime);
// -1, 0 or 1.
LONG CompareFileTime(const FILETIME* first, const FILETIME* second);

#define CreateFileA CreateFile
#define CopyFileA CopyFile
#define MoveFileA MoveFile
#define MoveFileExA MoveFileEx
#define DeleteFileA DeleteFile
#define CreateDirectoryA CreateDirectory
#define RemoveDirectoryA RemoveDirectory
#define GetCurrentDirectoryA GetCurrentDirectory
#define SetCurrentDirectoryA SetCurrentDirectory
#define GetFileAttributesA GetFileAttributes
#define SetFileAttributesA SetFileAttributes
#define GetFileAttributesExA GetFileAttributesEx
#define GetTempPathA GetTempPath
#define GetTempFileNameA GetTempFileName
#define FindFirstFileA FindFirstFile
#define FindNextFileA FindNextFile
#define GetModuleFileNameA GetModuleFileName

namespace corvane::win {

// An object behind a handle of the table: files, pipes, searches, processes.
class KernelObject {
public:
    virtual ~KernelObject() = default;
    // The descriptor ReadFile and WriteFile use; -1 for objects that are not streams.
    virtual int Descriptor() const { return -1; }
    // WaitForSingleObject's answer; objects that cannot be waited for fail.
    virtual DWORD Wait(DWORD milliseconds);
};

// A new handle for the object; CloseHandle drops the table's reference.
HANDLE AddHandle(std::shared_ptr<KernelObject> object);
// The object behind a handle, or null (with ERROR_INVALID_HANDLE set) for an unknown one.
std::shared_ptr<KernelObject> ObjectOfHandle(HANDLE handle);
// A handle for an open descriptor, which the handle then owns.
HANDLE HandleOfDescriptor(int descriptor);

// The Win32 error code of an errno value. ENOENT gives ERROR_FILE_NOT_FOUND; when the path is
// given and its folder is missing too, ERROR_PATH_NOT_FOUND.
DWORD ErrorOfErrno(int error, const char* nativePath = nullptr);

// The UTF-8 form of a name given to the file functions; "" with the last error set for a null,
// empty, drive-letter or network path (ERROR_PATH_NOT_FOUND) and for a name holding a character
// Windows refuses in names (* ? " < > | or a control character: ERROR_INVALID_NAME).
std::string NativePathOf(LPCSTR stored);

// 100-ns intervals since 1601 from Unix seconds and nanoseconds, and back.
FILETIME FileTimeOfUnix(int64_t seconds, int64_t nanoseconds);
void UnixOfFileTime(const FILETIME& time, int64_t* seconds, int64_t* nanoseconds);

}  // namespace corvane::win
