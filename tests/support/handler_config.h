#pragma once
// Points the machine configuration's "Path", the folder the studio reads handlers.ini from, at a
// test's folder, so the object handlers a test lists are the ones the studio loads.

#include <string>

#include "platform/registry/registry.h"

namespace corvane::test {

// An empty folder removes the value. False when the registry refused.
inline bool SetHandlerConfigFolder(const std::string& folder) {
    static constexpr char kConfigKey[] = "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Configuration";
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kConfigKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return false;
    const LONG result =
        folder.empty()
            ? RegDeleteValueA(key, "Path")
            : RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                             DWORD(folder.size() + 1));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

}  // namespace corvane::test
