#pragma once
// Reading and writing the class and type-library registrations under HKEY_CLASSES_ROOT, shared
// by the ProgID calls, activation, type-library registration and the class library's servers.

#include <string>
#include <vector>

#include "platform/com/com_types.h"

namespace corvane::com::internal {

// A string value of a key under HKEY_CLASSES_ROOT (null value name: the default value), without
// the NULs its writer stored, its environment variables expanded when it is REG_EXPAND_SZ. False
// when the key or value is missing, empty or not a string.
bool ReadClassesText(const std::string& keyPath, const char* valueName, std::string* text);
bool ClassKeyExists(const std::string& keyPath);
// "CLSID\{...}" of the class.
std::string ClassKeyPath(REFCLSID clsid);
// Creates the key when missing and writes the REG_SZ value (null name: the default value).
bool WriteClassesText(const std::string& keyPath, const char* valueName, const std::string& text);
// The names of the key's subkeys in registry order (none when the key is missing).
std::vector<std::string> ClassesSubkeyNames(const std::string& keyPath);

// The class object of the runtime's component-categories manager (categories.cpp).
HRESULT CategoriesClassObject(REFIID riid, void** object);

}  // namespace corvane::com::internal
