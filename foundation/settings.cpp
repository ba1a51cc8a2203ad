/*
 * Reads configuration strings from the registry, trying the user's hive, then the machine's, then
 * the caller's default. GetSecretSetting is the same lookup with the section fixed to "Keys".
 */
#include "foundation/settings.h"

#include <vector>

#include "platform/registry/registry.h"

namespace {

constexpr const char kConfigurationKey[] =
    "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Configuration\\";

}  // namespace

// Must stay equal to kConfigurationKey followed by the section name GetSecretSetting passes.
const char* const kSecretSettingsKey =
    "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Configuration\\Keys";

namespace {

// The string value, or false when the key or value is missing, empty or not a string.
bool ReadString(HKEY root, const std::string& keyName, const char* valueName, std::string& out) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, keyName.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    DWORD size = 0;
    // This first query fetches only type and size, so the buffer can be sized for the second.
    bool found =
        RegQueryValueExA(key, valueName, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        type == REG_SZ && size > 0;
    if (found) {
        std::vector<char> data(size);
        // The value may change between the two queries, so result and type are checked again; one
        // that has outgrown the buffer counts as not found.
        found = RegQueryValueExA(key, valueName, nullptr, &type,
                                 reinterpret_cast<BYTE*>(data.data()), &size) == ERROR_SUCCESS &&
                type == REG_SZ;
        // The text ends at the first NUL, whether or not the writer stored one.
        if (found) {
            std::string text(data.data(), size);
            out = text.substr(0, text.find('\0'));
        }
    }
    RegCloseKey(key);
    return found && !out.empty();
}

}  // namespace

std::string GetConfigurationSetting(const char* section, const char* valueName,
                                    const char* builtInDefault) {
    const std::string keyName = std::string(kConfigurationKey) + (section ? section : "");
    std::string value;
    // An empty user value makes ReadString return false, so it does not hide a machine value.
    if (valueName && (ReadString(HKEY_CURRENT_USER, keyName, valueName, value) ||
                      ReadString(HKEY_LOCAL_MACHINE, keyName, valueName, value)))
        return value;
    return builtInDefault ? std::string(builtInDefault) : std::string();
}

std::string GetSecretSetting(const char* valueName, const char* builtInDefault) {
    return GetConfigurationSetting("Keys", valueName, builtInDefault);
}
