/*
 * Builds stored-form paths under the user's data folder and supplies a configuration directory
 * where none is registered.
 */
#include "studio/shell/program_files.h"

#include <string>

#include "base/paths.h"
#include "engine/java_vm_host.h"
#include "platform/registry/locations.h"
#include "platform/registry/registry.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/core/registry_values.h"

namespace {

// Turns "\\Snippets" into "Snippets", so that joining it to a folder gives one separator; null
// gives an empty string.
std::string WithoutLeadingSeparator(LPCSTR lpszRelative) {
    std::string relative = lpszRelative != nullptr ? lpszRelative : "";
    while (!relative.empty() && (relative.front() == '\\' || relative.front() == '/'))
        relative.erase(relative.begin());
    return relative;
}

}  // namespace

CString UserDataFilePath(LPCSTR lpszRelative) {
    std::string stored = ToStoredPath(corvane::DataDir());
    stored += '\\';
    stored += WithoutLeadingSeparator(lpszRelative);
    for (char& c : stored) {
        if (c == '/')
            c = '\\';
    }
    return CString(stored.c_str());
}

// A directory already registered is left alone. Otherwise the folder is made before the registry
// value is written, so a folder that cannot be made is never recorded.
BOOL EnsureConfigurationDirectory() {
    if (!GetInstallDirectory().IsEmpty())
        return TRUE;
    const std::string folder = corvane::ConfigDir();
    if (!corvane::EnsureDirectory(folder))
        return FALSE;
    const std::string stored = ToStoredPath(folder);
    CString key;
    if (!key.LoadString(IDS_REG_CONFIGURATION_KEY_ALT))
        return FALSE;
    HKEY handle = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle,
                        nullptr) != ERROR_SUCCESS)
        return FALSE;
    // REG_SZ data includes its terminator, hence the size plus one.
    const LONG result =
        RegSetValueExA(handle, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(stored.c_str()),
                       static_cast<DWORD>(stored.size() + 1));
    RegCloseKey(handle);
    return result == ERROR_SUCCESS;
}
