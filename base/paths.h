#pragma once
// Conversion of stored paths to the file system's form and back. Projects, application files
// and registry values keep paths as the Windows version wrote them: Windows-1252 bytes with
// backslash separators. Every path taken from them goes through ToNativePath where it meets the
// file system (UTF-8 names, '/' separators), and every name read from the file system goes
// through ToStoredPath or StoredNameOf before it becomes one of the program's texts.
//
// The way out is lossless (every Windows-1252 byte has a character). The way in is not: a name
// on disk with a character the code page lacks, with bytes that are not UTF-8, or with a
// backslash inside a name cannot be stored; it is reported as an error, never replaced by a
// look-alike, so that the program never opens or overwrites a file other than the one named.
//
// Header-only (inline), so that every layer converts names with the same rules. Thread-safe
// (pure functions).

#include <optional>
#include <string>
#include <string_view>

#include "base/utf8_windows1252.h"

namespace corvane::paths_detail {

inline bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

}  // namespace corvane::paths_detail

// True for a path that starts with a drive letter and a colon ("C:\x", "c:x", "D:").
inline bool IsDrivePath(std::string_view path) {
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    return path.size() >= 2 && letter(path[0]) && path[1] == ':';
}

// The UTF-8 form of a stored name, separators left as they are.
inline std::string NativeNameOf(std::string_view stored) {
    std::string native;
    AppendUtf8OfWindows1252(native, stored.data(), stored.size());
    return native;
}

// The Windows-1252 form of a native name, separators left as they are; nullopt when the name
// cannot be stored: a character without a byte in the code page, bytes that are not UTF-8, or
// a backslash (which the stored form would read as a separator).
inline std::optional<std::string> StoredNameOf(std::string_view native) {
    if (native.find('\\') != std::string_view::npos)
        return std::nullopt;
    std::string stored;
    // A '?' that came from the disk is a real '?'; only stand-ins count.
    if (AppendWindows1252OfUtf8(stored, native.data(), native.size()) != 0)
        return std::nullopt;
    return stored;
}

// The native form of a stored path: Windows-1252 bytes become UTF-8, '\' and '/' both
// separate, runs of separators become one '/'. A path that only Windows could resolve — one
// with a drive letter or a network share ("\\server\share") — gives "" so the caller reports
// it as not found; nothing is guessed. An empty path gives "".
inline std::string ToNativePath(std::string_view stored) {
    if (stored.empty() || IsDrivePath(stored))
        return {};
    if (stored.size() >= 2 && stored[0] == '\\' && stored[1] == '\\')
        return {};
    // One pass: a run of plain ASCII goes across whole, and only separators and bytes past
    // ASCII are looked at one by one (a project opens thousands of paths).
    std::string native;
    native.reserve(stored.size());
    size_t at = 0;
    while (at < stored.size()) {
        size_t end = at;
        while (end < stored.size() && static_cast<unsigned char>(stored[end]) < 0x80 &&
               !corvane::paths_detail::IsSeparator(stored[end]))
            ++end;
        native.append(stored.data() + at, end - at);
        if (end == stored.size())
            break;
        if (!corvane::paths_detail::IsSeparator(stored[end])) {
            AppendUtf8OfWindows1252(native, stored.data() + end, 1);
        } else if (native.empty() || native.back() != '/') {
            // No byte of a character past ASCII is '/' in UTF-8, so the last byte tells.
            native += '/';
        }
        at = end + 1;
    }
    return native;
}

// The stored form of a native path: UTF-8 becomes Windows-1252 and every '/' becomes '\'.
// A name that cannot be stored (see StoredNameOf) gives "", which a caller tells from an
// empty path by the non-empty argument; TryStoredPath says it outright.
inline std::optional<std::string> TryStoredPath(std::string_view native) {
    std::optional<std::string> stored = StoredNameOf(native);
    if (stored) {
        for (char& c : *stored)
            if (c == '/')
                c = '\\';
    }
    return stored;
}

inline std::string ToStoredPath(std::string_view native) {
    return TryStoredPath(native).value_or(std::string());
}
