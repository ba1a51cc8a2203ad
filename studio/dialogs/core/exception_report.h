#pragma once
// The crash report that needs no window: its six lines, the system's description and what the
// report takes from the crash record the fatal-signal handler wrote.
//
// Thread-safe (no state).

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/core/afx_string.h"
#include "platform/win32/win_types.h"

namespace corvane::dialogs {

struct CrashFacts {
    DWORD code = 0;
    uintptr_t address = 0;
};
// The code and the faulting instruction of a crash record; FALSE when it names no code.
BOOL ReadCrashRecord(const std::string& record, CrashFacts* facts);

// The kernel's name, release, version and machine, as "uname -srvm" prints them.
CString SystemText();

// The report: date (the C library's ctime form, its own line feed kept), product, version,
// system, code and address, each line ended by CR LF.
CString ExceptionReportText(std::time_t now, const CString& version, const CString& system,
                            const CrashFacts& facts);

}  // namespace corvane::dialogs
