#pragma once
// Conversion of stored paths to the file system's form. Projects, application files and
// registry values keep paths with backslash separators, as the Windows version wrote them;
// every path taken from them goes through ToNativePath where it meets the file system.
//
// Thread-safe (pure functions).

#include <string>
#include <string_view>

// True for a path that starts with a drive letter and a colon ("C:\x", "c:x", "D:").
bool IsDrivePath(std::string_view path);

// The native form of a stored path: '\' and '/' both separate, runs of separators become one
// '/'. A path that only Windows could resolve — one with a drive letter or a network share
// ("\\server\share") — gives "" so the caller reports it as not found; nothing is guessed.
// An empty path gives "".
std::string ToNativePath(std::string_view stored);

// The stored form of a native path: every '/' becomes '\'.
std::string ToStoredPath(std::string_view native);
