/*
 * Moves, creates and names files for the shell, taking stored path texts and turning them into
 * native names where a system call is made directly. Moving and temporary naming share one
 * exclusive creation routine, so neither can take a name already in use. Shortcuts are resolved in
 * native form, from a symbolic link or a desktop entry, and turned back into a stored name at the
 * end. Shortening a path for display is pure text work.
 */
#include "studio/shell/core/file_operations.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/hex_digits.h"
#include "base/paths.h"
#include "platform/core/file_api.h"

namespace {

bool IsPathSeparator(char c) {
    return c == '\\' || c == '/';
}

// The folder part of a stored path including its last separator; "" for a bare name.
std::string FolderPartOf(const std::string& path) {
    const size_t last = path.find_last_of("\\/");
    return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

bool Exists(const char* path) {
    return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES;
}

bool IsDirectory(const char* path) {
    const DWORD attributes = GetFileAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Creates an empty file exclusively from `prefix` + six random characters + `suffix` (stored
// form); the stored name of the file, or nullopt.
std::optional<std::string> CreateUniqueFile(const std::string& prefix, const std::string& suffix) {
    const std::string marker = "XXXXXX";
    const std::string stored = prefix + marker + suffix;
    std::string native = ToNativePath(stored);
    if (native.empty()) {
        return std::nullopt;
    }
    // The native form can differ in length from the stored one, so the marker is found by counting
    // back from the end: in a name ending in "TXXXXXX.txt" the suffix takes 4 characters and the
    // marker starts 10 before the end.
    const std::string nativeSuffix = NativeNameOf(suffix);
    if (native.size() < nativeSuffix.size() + marker.size()) {
        return std::nullopt;
    }
    const size_t at = native.size() - nativeSuffix.size() - marker.size();
    if (native.compare(at, marker.size(), marker) != 0) {
        return std::nullopt;
    }
    // mkstemps writes its choice over the six X's in place, so the characters can be read back
    // from the same position below.
    const int fd = ::mkstemps(native.data(), static_cast<int>(nativeSuffix.size()));
    if (fd < 0) {
        return std::nullopt;
    }
    ::close(fd);
    return prefix + native.substr(at, marker.size()) + suffix;
}

// Turns a percent sign with two hex digits into one byte: "%41" is 4 * 16 + 1 = 65, the letter A.
// A sign without two digits after it, as in "50%" or "%4", stays as it is.
std::string PercentDecoded(const std::string& text) {
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        const int high =
            i + 2 < text.size() ? HexValue(static_cast<unsigned char>(text[i + 1])) : -1;
        const int low = high >= 0 ? HexValue(static_cast<unsigned char>(text[i + 2])) : -1;
        if (text[i] == '%' && low >= 0) {
            decoded += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// The native target of a desktop entry of Type=Link: its URL, a file: URL as a path.
std::optional<std::string> DesktopLinkTarget(const std::string& nativePath) {
    struct stat info {};
    // A shortcut is a small text file; anything else is not read.
    if (::stat(nativePath.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > 64 * 1024) {
        return std::nullopt;
    }
    std::ifstream in(nativePath, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string line;
    // Only keys inside the [Desktop Entry] group count; another group header switches reading off
    // again. Of a repeated key the last value wins.
    bool inEntry = false;
    std::string type;
    std::string url;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line[0] == '[') {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry) {
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        std::string key = line.substr(0, equals);
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        size_t start = equals + 1;
        while (start < line.size() && line[start] == ' ')
            ++start;
        const std::string value = line.substr(start);
        if (key == "Type") {
            type = value;
        } else if (key == "URL") {
            url = value;
        }
    }
    if (type != "Link" || url.empty()) {
        return std::nullopt;
    }
    std::string unescaped;
    for (size_t i = 0; i < url.size(); ++i) {
        if (url[i] == '\\' && i + 1 < url.size()) {
            const char next = url[++i];
            unescaped += next == 's'   ? ' '
                         : next == 'n' ? '\n'
                         : next == 't' ? '\t'
                         : next == 'r' ? '\r'
                                       : next;
        } else {
            unescaped += url[i];
        }
    }
    const std::string fileScheme = "file://";
    if (unescaped.compare(0, fileScheme.size(), fileScheme) == 0) {
        std::string rest = unescaped.substr(fileScheme.size());
        if (rest.compare(0, 9, "localhost") == 0) {
            rest.erase(0, 9);
        }
        if (rest.empty() || rest[0] != '/') {
            return std::nullopt;  // another host's file cannot be reached
        }
        return PercentDecoded(rest);
    }
    return unescaped;
}

std::optional<std::string> ShortcutTarget(const char* linkPath) {
    if (linkPath == nullptr) {
        return std::nullopt;
    }
    const std::string native = ToNativePath(linkPath);
    if (native.empty()) {
        return std::nullopt;
    }
    struct stat info {};
    // lstat looks at the link itself; stat would report on its target, and the symbolic-link
    // branch would not be taken.
    if (::lstat(native.c_str(), &info) != 0) {
        return std::nullopt;
    }
    if (S_ISLNK(info.st_mode)) {
        std::vector<char> buffer(4096);
        const ssize_t length = ::readlink(native.c_str(), buffer.data(), buffer.size());
        // readlink cuts silently, so a result that fills the buffer may be incomplete and is
        // refused.
        if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) {
            return std::nullopt;
        }
        std::string target(buffer.data(), static_cast<size_t>(length));
        if (target[0] != '/') {
            // A relative target counts from the link's folder, not the current one: "/home/u/link"
            // pointing to "../data/x" gives "/home/u/../data/x". The dots are not folded away.
            const size_t slash = native.rfind('/');
            const std::string folder = slash == std::string::npos ? "." : native.substr(0, slash);
            target = folder + "/" + target;
        }
        return target;
    }
    return DesktopLinkTarget(native);
}

}  // namespace

BOOL IsFileReadOnly(const char* path) {
    if (path == nullptr) {
        return FALSE;
    }
    const DWORD attributes = GetFileAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

BOOL MoveFileByCopy(const char* from, const char* to, UINT flags) {
    if (from == nullptr || to == nullptr) {
        return FALSE;
    }
    if (Exists(to)) {
        if (!(flags & kMoveReplaceExisting)) {
            return FALSE;
        }
        // Copying a file over itself and deleting the "source" would lose it.
        struct stat source {};
        struct stat target {};
        const std::string nativeFrom = ToNativePath(from);
        const std::string nativeTo = ToNativePath(to);
        // Device and inode together identify a file, so two spellings of one path and two hard
        // links to one file are both caught, where comparing the texts would miss them.
        if (::stat(nativeFrom.c_str(), &source) == 0 && ::stat(nativeTo.c_str(), &target) == 0 &&
            source.st_dev == target.st_dev && source.st_ino == target.st_ino) {
            return FALSE;
        }
    }
    if (!Exists(from) || IsDirectory(from)) {
        return FALSE;
    }
    // The copy is made whole beside the target and renamed over it, so a failed copy (a full
    // disk) never leaves a truncated target.
    const std::string target = to;
    const std::optional<std::string> staging =
        CreateUniqueFile(FolderPartOf(target) + ".move", ".tmp");
    if (!staging) {
        return FALSE;
    }
    // FALSE lets the copy overwrite the empty staging file just created. Without the replace flag
    // the rename is told not to replace either, in case a target appeared after the check above.
    if (!CopyFile(from, staging->c_str(), FALSE) ||
        !MoveFileEx(staging->c_str(), to,
                    (flags & kMoveReplaceExisting) ? MOVEFILE_REPLACE_EXISTING : 0)) {
        // Taken before the cleanup, which may change it, so the caller sees why the copy or the
        // rename failed.
        const DWORD error = GetLastError();
        // The copy carries the source's mode, which DeleteFile may refuse.
        ::unlink(ToNativePath(*staging).c_str());
        SetLastError(error);
        return FALSE;
    }
    DeleteFile(from);
    return TRUE;
}

BOOL EnsureDirectoryPath(const char* path) {
    if (path == nullptr || *path == '\0') {
        return FALSE;
    }
    if (IsDirectory(path)) {
        return TRUE;
    }
    const std::string whole = path;
    std::vector<std::string> prefixes;
    // Collects the parents from the top down: "a/b/c" gives "a", "a/b" and then the whole path. A
    // leading separator yields no prefix, and a doubled one yields a single prefix.
    for (size_t i = 0; i < whole.size(); ++i) {
        if (IsPathSeparator(whole[i]) && i > 0 && !IsPathSeparator(whole[i - 1])) {
            prefixes.push_back(whole.substr(0, i));
        }
    }
    prefixes.push_back(whole);
    for (const std::string& prefix : prefixes) {
        // Failure is normal for parents that exist already, so it is ignored here and the check at
        // the end decides.
        if (CreateDirectory(prefix.c_str(), nullptr)) {
            SetFileAttributes(prefix.c_str(), FILE_ATTRIBUTE_NORMAL);
        }
    }
    return IsDirectory(path);
}

void MakeTempFileName(const char* path, CString& out) {
    out.Empty();
    if (path == nullptr) {
        return;
    }
    const std::string stored = path;
    const std::string folder = FolderPartOf(stored);
    // The dot is sought in the name alone, so one in a folder name does not count. "docs/a.txt"
    // gives "docs/T", six characters and ".txt"; without an extension the new name ends in the
    // dot.
    const std::string name = stored.substr(folder.size());
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    const std::optional<std::string> made = CreateUniqueFile(folder + "T", "." + extension);
    if (made) {
        out = made->c_str();
    }
}

void ResolveShortcut(CString& target, const char* linkPath, CUserMessage& problem) {
    target.Empty();
    const std::optional<std::string> native = ShortcutTarget(linkPath);
    const std::optional<std::string> stored =
        native ? StoredNameOf(*native) : std::optional<std::string>();
    if (!stored || stored->empty()) {
        problem =
            CUserMessage{"There is was a problem with getting the path of a resolved ShortCut "};
        return;
    }
    target = stored->c_str();
}

void AbbreviatePath(const CString& path, CString& out) {
    out = path;
    const std::string text = path.Str();
    constexpr size_t kMaxLength = 40;
    if (text.size() <= kMaxLength) {
        return;
    }
    const size_t first = text.find_first_of("\\/");
    if (first == std::string::npos) {
        return;
    }
    // Starting two past the first separator steps over the second one of a network path, so the
    // head is "\\server\" there and "C:\Projects\" in a drive path.
    const size_t second = text.find_first_of("\\/", first + 2);
    if (second == std::string::npos) {
        return;
    }
    const size_t headLength = second + 1;
    // The separators after the head, from the last one back.
    std::vector<size_t> separators;
    for (size_t i = text.size(); i-- > headLength;) {
        if (IsPathSeparator(text[i])) {
            separators.push_back(i);
        }
    }
    if (separators.size() < 2) {
        return;
    }
    // The tail starts at the second separator from the end and takes in one more component if that
    // fits. For "C:\Projects\Customers\North\Reports\2004\summary.zaf" the head has 12 characters
    // and the tail 17, which leaves room for 40 - 12 - 17 = 11. "Reports" has 7, so the result is
    // "C:\Projects\...\Reports\2004\summary.zaf". The three dots are not counted in the room.
    size_t tailStart = separators[1];
    const long room = static_cast<long>(kMaxLength) - static_cast<long>(headLength) -
                      static_cast<long>(text.size() - tailStart);
    if (separators.size() >= 3 && room > 0) {
        const size_t before = separators[2];
        if (static_cast<long>(tailStart - before - 1) < room) {
            tailStart = before;
        }
    }
    out = (text.substr(0, headLength) + "..." + text.substr(tailStart)).c_str();
}
