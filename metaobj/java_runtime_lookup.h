#pragma once
// Where the Java runtime library and the program's own folder are. Header-only and beside the
// plug-in loader, so that the engine's Java host and the JavaBean plug-in, which links neither
// the other, find the same runtime the same way.
//
// Thread-safety: every function may be called from any thread (they read the registry, the
// environment and the file system only).

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/paths.h"
#include "platform/registry/registry.h"

// The registry keys under HKEY_LOCAL_MACHINE whose version subkeys hold the value "JavaHome".
inline constexpr const char kJavaRuntimeKey[] = "Software\\JavaSoft\\Java Runtime Environment";
inline constexpr const char kJavaDevelopmentKitKey[] = "Software\\JavaSoft\\Java Development Kit";
// The runtime a Linux system offers when nothing else names one.
inline constexpr const char kDefaultJavaHome[] = "/usr/lib/jvm/default-java";

// One try of the lookup: a registry version and the library's path below the Java home.
struct JvmLibraryTry {
    const char* version;
    const char* library;
};
// The tries, in order: current and older layouts of the server library, for each registered
// version.
inline constexpr JvmLibraryTry kJvmLibraryTries[4] = {
    {"1.4", "lib/server/libjvm.so"},
    {"1.4", "lib/amd64/server/libjvm.so"},
    {"1.3", "lib/server/libjvm.so"},
    {"1.3", "lib/amd64/server/libjvm.so"},
};

namespace java_runtime_lookup {

inline bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

inline std::string JoinPath(const std::string& folder, const char* relative) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    path += relative;
    return path;
}

}  // namespace java_runtime_lookup

// A string value (REG_SZ) of an open key; nothing when it is missing or of another type.
inline std::optional<std::string> ReadRegistryString(HKEY key, const char* valueName) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key, valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ) {
        return std::nullopt;
    }
    std::string value(size, '\0');
    if (size > 0 &&
        RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(value.data()),
                         &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    value.resize(strnlen(value.data(), value.size()));
    return value;
}

// The library below the JavaHome of HKEY_LOCAL_MACHINE\key\version, when that file exists.
inline std::optional<std::string> ReadJavaHomePath(const char* key, const char* version,
                                                   const char* relativePath) {
    std::string subkey = std::string(key) + "\\" + version;
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::optional<std::string> home = ReadRegistryString(opened, "JavaHome");
    RegCloseKey(opened);
    if (!home || home->empty()) {
        return std::nullopt;
    }
    // A stored path may carry backslashes; a leading '/' survives the conversion.
    std::string native = ToNativePath(*home);
    if (native.empty()) {
        return std::nullopt;
    }
    std::string path = java_runtime_lookup::JoinPath(native, relativePath);
    if (!java_runtime_lookup::IsRegularFile(path)) {
        return std::nullopt;
    }
    return path;
}

// A registered runtime's library, else the runtime inside a registered development kit.
inline std::optional<std::string> FindJvmLibrary(const char* version, const char* library) {
    if (auto path = ReadJavaHomePath(kJavaRuntimeKey, version, library)) {
        return path;
    }
    std::string insideKit = std::string("jre/") + library;
    return ReadJavaHomePath(kJavaDevelopmentKitKey, version, insideKit.c_str());
}

// The runtime library to load: the registry tries in order, then the same library paths below
// $JAVA_HOME, then below kDefaultJavaHome; nothing when none exists.
inline std::optional<std::string> FindJavaRuntimeLibrary() {
    for (const JvmLibraryTry& attempt : kJvmLibraryTries) {
        if (auto path = FindJvmLibrary(attempt.version, attempt.library)) {
            return path;
        }
    }
    std::vector<std::string> homes;
    if (const char* javaHome = getenv("JAVA_HOME"); javaHome != nullptr && *javaHome != '\0') {
        homes.emplace_back(javaHome);
    }
    homes.emplace_back(kDefaultJavaHome);
    for (const std::string& home : homes) {
        for (const JvmLibraryTry& attempt : kJvmLibraryTries) {
            std::string path = java_runtime_lookup::JoinPath(home, attempt.library);
            if (java_runtime_lookup::IsRegularFile(path)) {
                return path;
            }
        }
    }
    return std::nullopt;
}

// The folder of the running program (no trailing '/').
inline std::string GetProgramFolder() {
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) {
        return ".";
    }
    std::string path(buffer, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}
