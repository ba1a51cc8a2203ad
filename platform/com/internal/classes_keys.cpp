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
        std::vector<char> expanded(ExpandEnvironmentStringsA(text->c_str(), nullptr, 0));
        ExpandEnvironmentStringsA(text->c_str(), expanded.data(),
                                  static_cast<DWORD>(expanded.size()));
        text->assign(expanded.data());
    }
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

std::string ClassKeyPath(REFCLSID clsid) {
    OLECHAR braced[39];
    StringFromGUID2(clsid, braced, 39);
    return "CLSID\\" + NarrowFromWide(braced);
}

}  // namespace corvane::com::internal
