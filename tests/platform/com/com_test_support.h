#pragma once
// What the component runtime's tests share: texts between the forms the tests write and the
// strings the runtime hands back, and whether a server module is loaded in the process.

#include <dlfcn.h>

#include <string>

#include "platform/com/com.h"

namespace corvane::test {

// The whole string, embedded NULs included.
inline std::u16string Text(BSTR string) {
    return std::u16string(string, SysStringLen(string));
}

// An ASCII text as UTF-16.
inline std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// True when the module at the path is mapped into the process (without loading it).
inline bool ModuleMapped(const char* path) {
    void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) {
        dlclose(handle);
    }
    return handle != nullptr;
}

}  // namespace corvane::test
