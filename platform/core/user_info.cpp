/*
 * Answers the Win32 user and computer name queries from the POSIX password database, environment
 * and host name. Each call checks its arguments, fetches the name as UTF-8, converts it to
 * Windows-1252 and then compares the caller's buffer size with the converted length. Failures
 * return FALSE with the reason in SetLastError.
 */
#include "platform/core/user_info.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QString>

#include "platform/core/codepage.h"
#include "platform/core/file_api.h"

namespace {

std::string LoginName() {
    std::vector<char> scratch(16384);
    passwd entry{};
    passwd* found = nullptr;
    // The call returns 0 with found null when the user has no entry, so both are tested. The name
    // points into scratch, and returning a std::string copies it in time.
    if (getpwuid_r(geteuid(), &entry, scratch.data(), scratch.size(), &found) == 0 && found &&
        found->pw_name && *found->pw_name)
        return found->pw_name;
    // A container user without a password entry still has a name in the environment.
    for (const char* variable : {"USER", "LOGNAME"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    return {};
}

std::string HostName() {
    // Zero-filled and filled to at most 255 bytes, so the name is terminated even if it was cut.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    std::string host(name);
    // Keeps only the first label: "build7.example.org" becomes "build7".
    if (const auto dot = host.find('.'); dot != std::string::npos)
        host.resize(dot);
    return host;
}

bool ValidArguments(LPSTR buffer, LPDWORD size) {
    // A null buffer is allowed with size 0, which lets a caller ask for the needed size.
    if (!size || (!buffer && *size != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

}  // namespace

BOOL GetUserNameA(LPSTR buffer, LPDWORD size) {
    if (!ValidArguments(buffer, size))
        return FALSE;
    const std::string name = Cp1252FromQString(QString::fromUtf8(LoginName()));
    if (name.empty()) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    // Counts the terminator, and is taken after conversion because UTF-8 and Windows-1252 lengths
    // can differ. It is at least 2, so a size query with a null buffer never reaches the memcpy.
    const DWORD needed = static_cast<DWORD>(name.size() + 1);
    if (*size < needed) {
        *size = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), needed);
    *size = needed;
    return TRUE;
}

// Unlike GetUserNameA, success reports the length without the terminator: "build7" needs 7 bytes
// and gives back 6. A buffer that is too small still gets 7, with ERROR_BUFFER_OVERFLOW as the
// error.
BOOL GetComputerNameA(LPSTR buffer, LPDWORD size) {
    if (!ValidArguments(buffer, size))
        return FALSE;
    const std::string name = Cp1252FromQString(QString::fromUtf8(HostName()));
    if (name.empty()) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    const DWORD needed = static_cast<DWORD>(name.size() + 1);
    if (*size < needed) {
        *size = needed;
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), needed);
    *size = needed - 1;
    return TRUE;
}
