#pragma once
// Reading the class registrations under HKEY_CLASSES_ROOT, shared by the ProgID calls and
// activation.

#include <string>

#include "platform/com/com_types.h"

namespace corvane::com::internal {

// A string value of a key under HKEY_CLASSES_ROOT (null value name: the default value), without
// the NULs its writer stored, its environment variables expanded when it is REG_EXPAND_SZ. False
// when the key or value is missing, empty or not a string.
bool ReadClassesText(const std::string& keyPath, const char* valueName, std::string* text);
bool ClassKeyExists(const std::string& keyPath);
// "CLSID\{...}" of the class.
std::string ClassKeyPath(REFCLSID clsid);

}  // namespace corvane::com::internal
