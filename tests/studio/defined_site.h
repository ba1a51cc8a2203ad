#pragma once
// A deployment site defined on the machine as the Define Sites dialog stores it.

#include <gtest/gtest.h>

#include <string>

#include "platform/registry/registry.h"
#include "studio/shell/core/password_scrambler.h"

namespace corvane::test {

inline constexpr char kSitesKey[] = "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Sites\\";

// A site defined on the machine, as the Define Sites dialog stores it.
inline void DefineSite(const std::string& name, const std::string& address, const std::string& user,
                const std::string& password, const std::string& directory) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, (kSitesKey + name).c_str(), &key), ERROR_SUCCESS);
    auto text = [&](const char* value, const std::string& data) {
        RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                       static_cast<DWORD>(data.size() + 1));
    };
    text("Site Address", address);
    text("Site User Name", user);
    text("Site Directory", directory);
    if (!password.empty()) {
        CString stored = password.c_str();
        EncipherStoredPassword(stored, GetRegistryPasswordKey().c_str());
        // The stored form is kept with its exact byte count, without a closing zero.
        RegSetValueExA(key, "Site Password", 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(stored.GetString()),
                       static_cast<DWORD>(stored.GetLength()));
    }
    const DWORD passive = 1;
    RegSetValueExA(key, "PassiveMode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&passive),
                   sizeof passive);
    RegCloseKey(key);
}

}  // namespace corvane::test
