/*
 * Converts path text between backslash and slash forms, working on characters alone, so no file
 * needs to exist.
 */
#include "foundation/paths.h"

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

bool IsDrivePath(std::string_view path) {
    return path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':';
}

std::string ToNativePath(std::string_view stored) {
    if (stored.empty() || IsDrivePath(stored))
        return {};
    // Refused before the loop, which would otherwise fold "\\server\share" into "/server/share", a
    // valid local path.
    if (stored.size() >= 2 && stored[0] == '\\' && stored[1] == '\\')
        return {};
    std::string native;
    native.reserve(stored.size());
    for (char c : stored) {
        if (!IsSeparator(c)) {
            // A separator is added only after other text: "a\\/b" gives "a/b".
            native += c;
        } else if (native.empty() || native.back() != '/') {
            native += '/';
        }
    }
    return native;
}

std::string ToStoredPath(std::string_view native) {
    std::string stored(native);
    for (char& c : stored)
        if (c == '/')
            c = '\\';
    return stored;
}
