/*
 * Reads and writes text values, tests for keys and lists subkeys below HKEY_CLASSES_ROOT through
 * the registry calls. The functions that touch the registry open the key they need and close it
 * before returning, so no handle is shared between calls. A key that cannot be opened gives false
 * or an empty list, without the registry's status.
 */
#include "platform/com/internal/classes_keys.h"

#include <cstring>
#include <vector>

#include "platform/com/com.h"
#include "platform/registry/registry.h"

namespace corvane::com::internal {

bool ReadClassesText(const std::string& keyPath, const char* valueName, std::string* text) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    DWORD type = REG_NONE;
    DWORD size = 0;
    // The first query asks only for the size; the second fills a buffer one byte larger, whose
    // zeroed end terminates text that was stored without a NUL.
    LONG status = RegQueryValueExA(key, valueName, nullptr, &type, nullptr, &size);
    std::vector<char> data(size + 1, 0);
    if (status == ERROR_SUCCESS) {
        status = RegQueryValueExA(key, valueName, nullptr, &type,
                                  reinterpret_cast<LPBYTE>(data.data()), &size);
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return false;
    }
    text->assign(data.data(), strnlen(data.data(), size));
    if (type == REG_EXPAND_SZ) {
        // A null buffer makes the call return the room it needs, NUL included, and the second call
        // fills a buffer of that size.
        std::vector<char> expanded(ExpandEnvironmentStringsA(text->c_str(), nullptr, 0));
        ExpandEnvironmentStringsA(text->c_str(), expanded.data(),
                                  static_cast<DWORD>(expanded.size()));
        text->assign(expanded.data());
    }
    // An empty value counts as missing, though the caller's string has been overwritten by then;
    // the earlier failures leave it alone.
    return !text->empty();
}

bool ClassKeyExists(const std::string& keyPath) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

bool WriteClassesText(const std::string& keyPath, const char* valueName, const std::string& text) {
    HKEY key = nullptr;
    if (RegCreateKeyA(HKEY_CLASSES_ROOT, keyPath.c_str(), &key) != ERROR_SUCCESS) {
        return false;
    }
    // The size counts the NUL: "abc" is stored as 4 bytes.
    const LONG status =
        RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

std::vector<std::string> ClassesSubkeyNames(const std::string& keyPath) {
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return names;
    }
    char name[256];
    for (DWORD i = 0;; ++i) {
        // The call replaces the length with that of the name, so the full room is set again on
        // each pass.
        DWORD length = sizeof(name);
        if (RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        names.emplace_back(name, length);
    }
    RegCloseKey(key);
    return names;
}

std::string ClassKeyPath(REFCLSID clsid) {
    OLECHAR braced[39];
    StringFromGUID2(clsid, braced, 39);
    return "CLSID\\" + NarrowFromWide(braced);
}

}  // namespace corvane::com::internal
