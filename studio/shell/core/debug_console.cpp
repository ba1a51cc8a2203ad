/*
 * Keeps two optional diagnostic outputs, a handle on standard error and a log file, in file-level
 * globals. Opening first releases what an earlier opening left, then reads the per-user switch and
 * acquires the outputs only when it is on. The getters just hand out the globals, so a handle or
 * stream taken from them must not be used after closing.
 */
#include "studio/shell/core/debug_console.h"

#include <unistd.h>

#include <string>

#include "base/paths.h"
#include "platform/core/file_api.h"
#include "platform/registry/locations.h"
#include "platform/registry/registry.h"

namespace {

constexpr const char* kGeneralOptionsKey =
    "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Configuration\\GeneralOptions";

HANDLE g_consoleOutput = nullptr;
FILE* g_logFile = nullptr;

DWORD ReadDebugConsoleSetting() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kGeneralOptionsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return 0;
    }
    DWORD value = 0;
    DWORD size = sizeof(value);
    DWORD type = 0;
    const LONG result = RegQueryValueExA(key, "DebugConsole", nullptr, &type,
                                         reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    // The size goes in as 4, the room in value, and must come back as 4: a missing or shorter
    // value reads as 0, which means off.
    return result == ERROR_SUCCESS && size == sizeof(value) ? value : 0;
}

// A relative log name lands in the data folder: the current folder of a desktop program is
// anyone's guess.
std::string NativeLogPath(const char* logPath) {
    const std::string stored = logPath;
    // A leading backslash counts as absolute too, since stored paths use either separator.
    if (!stored.empty() && (stored[0] == '/' || stored[0] == '\\')) {
        return ToNativePath(stored);
    }
    const std::string folder = corvane::DataDir();
    if (!corvane::EnsureDirectory(folder)) {
        return {};
    }
    const std::string relative = ToNativePath(stored);
    return relative.empty() ? std::string() : folder + "/" + relative;
}

}  // namespace

void OpenDebugConsole(const char* logPath, short /*columns*/, short /*rows*/) {
    CloseDebugConsole();
    if (ReadDebugConsoleSetting() == 0) {
        return;
    }
    // A duplicate is wrapped, so closing the handle later leaves descriptor 2 itself open.
    const int descriptor = ::dup(STDERR_FILENO);
    g_consoleOutput = descriptor >= 0 ? corvane::win::HandleOfDescriptor(descriptor) : nullptr;
    if (logPath != nullptr) {
        const std::string path = NativeLogPath(logPath);
        g_logFile = path.empty() ? nullptr : std::fopen(path.c_str(), "w");
    }
}

HANDLE DebugConsoleOutput() {
    return g_consoleOutput;
}

FILE* DebugLogFile() {
    return g_logFile;
}

void CloseDebugConsole() {
    if (g_consoleOutput != nullptr && g_consoleOutput != INVALID_HANDLE_VALUE) {
        CloseHandle(g_consoleOutput);
    }
    g_consoleOutput = nullptr;
    if (g_logFile != nullptr) {
        std::fclose(g_logFile);
    }
    g_logFile = nullptr;
}
