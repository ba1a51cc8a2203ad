#pragma once
// Settings that replace the key phrases and initialisation vectors once built into the program.
// Each is a REG_SZ value under the configuration key's "Keys" section, looked up per user
// (HKEY_CURRENT_USER) first, then per machine (HKEY_LOCAL_MACHINE); when neither holds it the
// built-in value applies, so files made with the built-in keys stay readable.
//
// Thread-safe (the registry layer serialises its calls). The values are secrets: never log them.

#include <string>

// "SOFTWARE\Ostrander\CorvaneEditor\5.5\Configuration\Keys"
extern const char* const kSecretSettingsKey;

// The value `valueName` of the Keys section, or `builtInDefault` when it is absent, empty or
// not a REG_SZ string.
std::string GetSecretSetting(const char* valueName, const char* builtInDefault);
