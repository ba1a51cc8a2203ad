#include "studio/shell/program_files.h"

#include <sys/stat.h>

#include <string>

#include "base/paths.h"
#include "engine/java_vm_host.h"
#include "platform/registry/locations.h"
#include "platform/registry/registry.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/core/registry_values.h"

namespace {

std::string WithoutLeadingSeparator(LPCSTR lpszRelative) {
    std::string relative = lpszRelative != nullptr ? lpszRelative : "";
    while (!relative.empty() && (relative.front() == '\\' || relative.front() == '/'))
        relative.erase(relative.begin());
    return relative;
}

}  // namespace

bool StoredFileExists(const CString& stored) {
    struct stat info {};
    const std::string native = ToNativePath(static_cast<LPCSTR>(stored));
    return !native.empty() && ::stat(native.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

CString ProgramFolder() {
    std::string folder = ToStoredPath(GetProgramFolder());
    if (folder.empty() || folder.back() != '\\')
        folder += '\\';
    return CString(folder.c_str());
}

CString ProgramFilePath(LPCSTR lpszRelative) {
    std::string relative = WithoutLeadingSeparator(lpszRelative);
    for (char& c : relative) {
        if (c == '/')
            c = '\\';
    }
    const CString folder = ProgramFolder();
    const CString beside = folder + relative.c_str();
    if (StoredFileExists(beside))
        return beside;
    // <prefix>/lib/corvane-studio/program -> <prefix>/share/corvane-studio/
    CString parent = folder.Left(folder.GetLength() - 1);
    parent = parent.Left(parent.ReverseFind('\\'));
    parent = parent.Left(parent.ReverseFind('\\') + 1);
    const CString shared = parent + "share\\corvane-studio\\" + relative.c_str();
    if (StoredFileExists(shared))
        return shared;
    return beside;
}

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
    const LONG result =
        RegSetValueExA(handle, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(stored.c_str()),
                       static_cast<DWORD>(stored.size() + 1));
    RegCloseKey(handle);
    return result == ERROR_SUCCESS;
}
