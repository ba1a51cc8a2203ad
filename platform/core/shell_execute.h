#pragma once
// ShellExecute: files and web addresses opened with the desktop's own choice of program.
//
// Every verb ("open", "edit", the custom verbs of outside editors) goes to one command,
// xdg-open unless another is named (SetShellOpenCommand, else the environment variable
// CORVANE_SHELL_OPEN; tests name a stand-in so that no browser opens). The command gets one
// argument: the address as given, or the file's absolute path (a relative one is taken from
// the directory argument). It is started detached and not waited for, as Windows returns once
// the program runs; the show command and the owner window have no meaning for it.
//
// The result is a number cast to HINSTANCE: above 32 when the command started; otherwise
// SE_ERR_FNF for an empty name or a missing file, SE_ERR_PNF for a missing directory, and
// SE_ERR_NOASSOC when the command could not be started or parameters were given (only
// programs take them, and programs are started with CreateProcess).
//
// Thread-safety: ShellExecute may be called from any thread; the command setting is guarded.

#include <string>

#include "platform/win32/win_defs.h"

constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_PNF = 3;
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_OOM = 8;
constexpr int SE_ERR_SHARE = 26;
constexpr int SE_ERR_ASSOCINCOMPLETE = 27;
constexpr int SE_ERR_DDETIMEOUT = 28;
constexpr int SE_ERR_DDEFAIL = 29;
constexpr int SE_ERR_DDEBUSY = 30;
constexpr int SE_ERR_NOASSOC = 31;
constexpr int SE_ERR_DLLNOTFOUND = 32;

HINSTANCE ShellExecute(HWND hwnd, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                       INT showCommand);
inline HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                               LPCSTR directory, INT showCommand) {
    return ShellExecute(hwnd, verb, file, parameters, directory, showCommand);
}

namespace corvane::win {

// The program ShellExecute starts (a path or a name looked up in PATH); an empty text goes back
// to CORVANE_SHELL_OPEN or xdg-open.
void SetShellOpenCommand(const std::string& command);
std::string ShellOpenCommand();

}  // namespace corvane::win
