/*
 * Picks hexadecimal fields out of a text crash record, line by line, and formats such facts into
 * the report together with the time, version and system text. ReadCrashRecord fills the CrashFacts
 * that ExceptionReportText prints; SystemText gives a text fit for its system argument.
 */
#include "studio/dialogs/core/exception_report.h"

#include <sys/utsname.h>

#include <cstdlib>
#include <sstream>

namespace corvane::dialogs {

namespace {

// The key must start the line and be followed by exactly ": 0x", so "Exception code: 0xb" gives
// 11. A prefix with no digit after it counts as no match.
bool HexValue(const std::string& line, const char* key, unsigned long long* value) {
    const std::string prefix = std::string(key) + ": 0x";
    if (line.compare(0, prefix.size(), prefix) != 0)
        return false;
    char* end = nullptr;
    const char* digits = line.c_str() + prefix.size();
    *value = std::strtoull(digits, &end, 16);
    return end != digits;
}

}  // namespace

// Fields the record lacks keep the caller's values, and a repeated key overwrites the earlier one.
// Reading stops at the backtrace, so its lines are not taken for fields.
BOOL ReadCrashRecord(const std::string& record, CrashFacts* facts) {
    std::istringstream lines(record);
    std::string line;
    BOOL hasCode = FALSE;
    while (std::getline(lines, line) && line != "Backtrace:") {
        unsigned long long value = 0;
        if (HexValue(line, "Exception code", &value)) {
            facts->code = static_cast<DWORD>(value);
            hasCode = TRUE;
        } else if (HexValue(line, "Address", &value)) {
            facts->address = static_cast<uintptr_t>(value);
        }
    }
    return hasCode;
}

CString SystemText() {
    utsname names{};
    if (uname(&names) != 0)
        return CString();
    CString text;
    text.Format("%s %s %s %s", names.sysname, names.release, names.version, names.machine);
    return text;
}

CString ExceptionReportText(std::time_t now, const CString& version, const CString& system,
                            const CrashFacts& facts) {
    char date[32] = {};
    // The reentrant form writes into the local buffer instead of the static one that ctime shares
    // between threads.
    ctime_r(&now, date);
    CString report;
    report.Format("Date: %s\r\nProduct: Corvane Studio\r\nVersion: %s\r\nOperating System: "
                  "%s\r\nUnhandled exception: 0x%x\r\nAddress:0x%llx\r\n",
                  date, version.GetString(), system.GetString(), static_cast<unsigned>(facts.code),
                  static_cast<unsigned long long>(facts.address));
    return report;
}

}  // namespace corvane::dialogs
