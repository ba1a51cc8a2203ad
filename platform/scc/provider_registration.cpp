/*
 * Writes, reads and deletes string values under HKEY_LOCAL_MACHINE so that a source-control server
 * can find the folder provider. The public functions keep no state of their own: what one call
 * leaves in the registry is what the next one sees. ReadString gives "" for a missing key, a
 * missing value and an empty text alike, and registration relies on that to decide whether a
 * default provider or a server folder is already set.
 */
#include "platform/scc/provider_registration.h"

#include <strings.h>

#include <algorithm>

#include "platform/registry/registry.h"

namespace corvane::scc {

namespace {

constexpr const char* kDefaultProviderKey = "Software\\SourceCodeControlProvider";
constexpr const char* kDefaultProviderValue = "ProviderRegKey";
constexpr const char* kInstalledProvidersKey =
    "SOFTWARE\\SourceCodeControlProvider\\InstalledSCCProviders";
constexpr const char* kServerPathValue = "SCCServerPath";
constexpr const char* kServerFolderValue = "ServerFolder";
// A server reads the library path into 260 bytes.
constexpr size_t kMaxServerPath = 259;

bool SetString(const char* keyPath, const char* valueName, const std::string& text) {
    HKEY key = nullptr;
    if (RegCreateKeyA(HKEY_LOCAL_MACHINE, keyPath, &key) != ERROR_SUCCESS) {
        return false;
    }
    // The size counts the terminating NUL, as REG_SZ data must: "abc" is written as 4 bytes.
    LONG result =
        RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

// The string value, or "" when the key or the value is missing.
std::string ReadString(const char* keyPath, const char* valueName) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return {};
    }
    std::string text;
    DWORD size = 0;
    // The first query passes no buffer and just learns the size in bytes; the second fills a
    // buffer of that size.
    if (RegQueryValueExA(key, valueName, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS &&
        size > 0) {
        text.resize(size);
        if (RegQueryValueExA(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()),
                             &size) != ERROR_SUCCESS) {
            text.clear();
        }
        // Cuts the text at its first NUL, which the stored size normally includes: the 4 bytes of
        // "abc" and its NUL become 3. Without a NUL, find gives npos and min keeps the full
        // length.
        text.resize(std::min(text.size(), text.find('\0')));
    }
    RegCloseKey(key);
    return text;
}

void DeleteValue(const char* keyPath, const char* valueName) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, valueName);
        RegCloseKey(key);
    }
}

}  // namespace

bool RegisterFolderProvider(const std::string& modulePath) {
    if (modulePath.empty() || modulePath.front() != '/' || modulePath.size() > kMaxServerPath) {
        return false;
    }
    if (ReadString(kDefaultProviderKey, kDefaultProviderValue).empty() &&
        !SetString(kDefaultProviderKey, kDefaultProviderValue, kFolderProviderKey)) {
        return false;
    }
    // The first failed write ends the chain, and values written before it stay in the registry.
    return SetString(kInstalledProvidersKey, kFolderProviderName, kFolderProviderKey) &&
           SetString(kFolderProviderKey, kServerPathValue, modulePath);
}

bool SetDefaultServerFolder(const std::string& folder) {
    // A folder stored as an empty text counts as unset and is overwritten.
    if (!ReadString(kFolderProviderKey, kServerFolderValue).empty()) {
        return true;
    }
    return SetString(kFolderProviderKey, kServerFolderValue, folder);
}

void UnregisterFolderProvider() {
    DeleteValue(kInstalledProvidersKey, kFolderProviderName);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kFolderProviderKey);
    // Compared without regard to case because registry key names ignore it.
    if (strcasecmp(ReadString(kDefaultProviderKey, kDefaultProviderValue).c_str(),
                   kFolderProviderKey) == 0) {
        DeleteValue(kDefaultProviderKey, kDefaultProviderValue);
    }
}

bool IsAnyProviderInstalled() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kInstalledProvidersKey, 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return false;
    }
    char name[256];
    DWORD nameLength = sizeof(name);
    LONG result = RegEnumValueA(key, 0, name, &nameLength, nullptr, nullptr, nullptr, nullptr);
    // ERROR_MORE_DATA means that a first value exists but its name does not fit the buffer, so it
    // counts as a provider too.
    bool any = result == ERROR_SUCCESS || result == ERROR_MORE_DATA;
    RegCloseKey(key);
    return any;
}

}  // namespace corvane::scc
