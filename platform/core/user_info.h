#pragma once
// Who is running the studio, and on which machine: GetUserName and GetComputerName.
//
// The user name is the login name of the effective user (the password database, else $USER or
// $LOGNAME); the computer name is the host name up to its first '.'. Both are handed back in
// the program's code page (Windows-1252); a character it cannot hold becomes '?'.
//
// Buffer rules are the system's, which differ between the two:
//   GetUserNameA     success: *size = characters copied counting the NUL.
//                    too small: FALSE, ERROR_INSUFFICIENT_BUFFER, *size = needed counting the NUL.
//   GetComputerNameA success: *size = characters copied not counting the NUL.
//                    too small: FALSE, ERROR_BUFFER_OVERFLOW, *size = needed counting the NUL.
// A null size (or a null buffer with a non-zero size) fails with ERROR_INVALID_PARAMETER.
// Nothing is written to the buffer on failure.
//
// Thread-safety: both may be called from any thread.

#include "platform/win32/win_defs.h"

constexpr LONG ERROR_BUFFER_OVERFLOW = 111;
constexpr DWORD UNLEN = 256;
constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;

BOOL GetUserNameA(LPSTR buffer, LPDWORD size);
BOOL GetComputerNameA(LPSTR buffer, LPDWORD size);

inline BOOL GetUserName(LPSTR buffer, LPDWORD size) {
    return GetUserNameA(buffer, size);
}
inline BOOL GetComputerName(LPSTR buffer, LPDWORD size) {
    return GetComputerNameA(buffer, size);
}
