#pragma once
// The diagnostic console and log file, switched on per user by the DebugConsole value
// (REG_DWORD, default 0) of the GeneralOptions section of the configuration key. The console
// is the standard error of the process; the log file is made empty in the per-user data
// folder (platform/registry/locations.h) when its name is relative.
//
// Thread-safety: OpenDebugConsole and CloseDebugConsole run on the start-up thread, before and
// after every other user of the console.

#include <cstdio>

#include "platform/win32/win_defs.h"

// Called once at start-up, with "Zelta.log", 80 and 25. The size of the console's buffer
// means nothing for standard error and is not used.
void OpenDebugConsole(const char* logPath, short columns, short rows);

// The console's output handle (a handle on standard error); null while the console is off.
HANDLE DebugConsoleOutput();
// The log file opened by OpenDebugConsole; null when there is none.
FILE* DebugLogFile();
// Closes the handle and the log file; both read null afterwards.
void CloseDebugConsole();
