#pragma once
// Settings kept as REG_SZ values under a section of the configuration key
// ("SOFTWARE\Ostrander\CorvaneEditor\5.5\Configuration\<section>"), looked up per user
// (HKEY_CURRENT_USER) first, then per machine (HKEY_LOCAL_MACHINE); when neither holds one the
// built-in value applies. The "Keys" section holds the key phrases and initialisation vectors once
// built into the program, so files made with the built-in keys stay readable.
//
// Thread-safe (the registry layer serialises its calls). The values of "Keys" are secrets: never
// log them.

#include <string>

// "SOFTWARE\Ostrander\CorvaneEditor\5.5\Configuration\Keys"
extern const char* const kSecretSettingsKey;

// The value `valueName` of the section, or `builtInDefault` when it is absent, empty or not a
// REG_SZ string.
std::string GetConfigurationSetting(const char* section, const char* valueName,
                                    const char* builtInDefault);

// The value `valueName` of the Keys section, or `builtInDefault` when it is absent, empty or
// not a REG_SZ string.
std::string GetSecretSetting(const char* valueName, const char* builtInDefault);
