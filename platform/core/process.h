#pragma once
// Processes of the system API: CreateProcess of a helper program, waiting for it, its exit
// code, and anonymous pipes to read what it prints.
//
// The command line is split into arguments as the Windows C runtime splits it (SplitCommandLine);
// the arguments are the program's texts (Windows-1252) and reach the program as UTF-8. The
// program is the application name when given, else the first argument; a name without a
// separator is looked up in PATH, a path goes through the foundation path helper (a drive-letter
// path is not found). With STARTF_USESTDHANDLES the given handles (pipe ends or files from
// CreateFile) become the program's standard input, output and error, a null one /dev/null;
// without it the program shares the studio's. The program gets no other descriptor of ours.
// The environment block ("NAME=value\0...\0\0"), the current folder and the exit code
// (STILL_ACTIVE while it runs; a program ended by a signal answers 128 + the signal, one ended
// by TerminateProcess the code given there) behave as on Windows. Creation flags, priority
// classes and the window fields of STARTUPINFO have no meaning here and are ignored.
//
// A process handle must be closed with CloseHandle; a program still running then is reaped in
// the background when it ends, never left behind as a zombie. The thread handle of
// PROCESS_INFORMATION stands for the program's main thread: waiting for it waits for the program.
//
// Thread-safety: every function may be called from any thread, and several threads may wait
// for one process. WaitForSingleObject blocks without pumping messages: a window thread waits
// with a timeout of 0 between PumpMessages calls, or leaves the wait to a worker.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/file_api.h"

constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;
constexpr DWORD STARTF_USESTDHANDLES = 0x00000100;

constexpr DWORD DEBUG_PROCESS = 0x00000001;
constexpr DWORD DETACHED_PROCESS = 0x00000008;
constexpr DWORD CREATE_NEW_CONSOLE = 0x00000010;
constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020;
constexpr DWORD IDLE_PRIORITY_CLASS = 0x00000040;
constexpr DWORD HIGH_PRIORITY_CLASS = 0x00000080;
constexpr DWORD CREATE_NEW_PROCESS_GROUP = 0x00000200;
constexpr DWORD CREATE_NO_WINDOW = 0x08000000;

constexpr DWORD STILL_ACTIVE = 259;
constexpr DWORD WAIT_ABANDONED = 0x00000080;

using PHANDLE = HANDLE*;

struct STARTUPINFO {
    DWORD cb = sizeof(STARTUPINFO);
    LPSTR lpReserved = nullptr;
    LPSTR lpDesktop = nullptr;
    LPSTR lpTitle = nullptr;
    DWORD dwX = 0;
    DWORD dwY = 0;
    DWORD dwXSize = 0;
    DWORD dwYSize = 0;
    DWORD dwXCountChars = 0;
    DWORD dwYCountChars = 0;
    DWORD dwFillAttribute = 0;
    DWORD dwFlags = 0;
    WORD wShowWindow = 0;
    WORD cbReserved2 = 0;
    LPBYTE lpReserved2 = nullptr;
    HANDLE hStdInput = nullptr;
    HANDLE hStdOutput = nullptr;
    HANDLE hStdError = nullptr;
};
using STARTUPINFOA = STARTUPINFO;
using LPSTARTUPINFO = STARTUPINFO*;

struct PROCESS_INFORMATION {
    HANDLE hProcess = nullptr;
    HANDLE hThread = nullptr;
    DWORD dwProcessId = 0;
    DWORD dwThreadId = 0;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// FALSE with the last error set (ERROR_FILE_NOT_FOUND for a program that is not there,
// ERROR_ACCESS_DENIED for one that cannot be run, ERROR_INVALID_PARAMETER for no program or
// no PROCESS_INFORMATION, ERROR_INVALID_HANDLE for a standard handle that is not one).
BOOL CreateProcess(LPCSTR applicationName, LPSTR commandLine,
                   LPSECURITY_ATTRIBUTES processAttributes, LPSECURITY_ATTRIBUTES threadAttributes,
                   BOOL inheritHandles, DWORD creationFlags, LPVOID environment,
                   LPCSTR currentDirectory, LPSTARTUPINFO startupInfo,
                   LPPROCESS_INFORMATION processInformation);
#define CreateProcessA CreateProcess

// WAIT_OBJECT_0 once the process has ended, WAIT_TIMEOUT after the time (INFINITE waits as
// long as it takes), WAIT_FAILED for a handle that cannot be waited for.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
// STILL_ACTIVE while the process runs.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
// Kills the process (SIGKILL); its exit code becomes `exitCode`. FALSE with ERROR_ACCESS_DENIED
// for a process that has already ended (its code stays).
BOOL TerminateProcess(HANDLE process, UINT exitCode);
// Two handles of one pipe; closing every write handle ends the reader's data (ReadFile then
// reads 0 bytes). The size is a hint and ignored.
BOOL CreatePipe(PHANDLE readPipe, PHANDLE writePipe, LPSECURITY_ATTRIBUTES attributes, DWORD size);
DWORD GetCurrentProcessId();

namespace corvane::win {

// The arguments of a command line as the Windows C runtime sees them: blanks (space, tab)
// separate; a double quote starts or ends a quoted part; 2n backslashes before a quote give n
// backslashes and the quote acts, 2n+1 give n and a literal quote; other backslashes are
// literal; "" inside a quoted part is a literal quote. The first argument (the program) ends
// at the next quote when it starts with one, else at a blank, backslashes taken literally.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

}  // namespace corvane::win
