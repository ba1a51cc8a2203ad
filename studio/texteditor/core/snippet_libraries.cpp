/*
 * Finds, creates, loads and writes the snippet libraries kept as XML files. SnippetLibraryFiles
 * joins stored paths from its three base folders and converts them with Native just before a
 * system call. Loading goes from the ini file through IniFile to a list of sections, each resolved
 * to a path and read into its own SnippetCache. Importing and saving run the other way: they fill
 * a temporary SnippetCache with new records, each folder ahead of its contents, and finish with
 * one Save. PrepareUserLibraries should run before LoadSnippetLibraries, which passes over files
 * that do not exist yet. Failures with a single entry or library mostly go to Report, and the work
 * continues with the next.
 */
#include "studio/texteditor/core/snippet_libraries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "base/paths.h"
#include "foundation/log.h"
#include "platform/registry/locations.h"

namespace {

constexpr char kLogCategory[] = "SNIPPETS";
constexpr char kPlaceholder = char(0xB4);
constexpr char kOldPlaceholder = 0x07;

std::string Native(const CText& stored) {
    return ToNativePath(TextOrEmpty(stored));
}

// Uses stat, which follows symbolic links, so a link to a folder counts as a folder. An empty
// path, as well as a failing stat, gives false.
bool IsFolder(const std::string& native) {
    struct stat info {};
    return !native.empty() && ::stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Links are followed here too: a link to a regular file passes, while a dangling link counts as no
// file.
bool IsFile(const std::string& native) {
    struct stat info {};
    return !native.empty() && ::stat(native.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Assigns bytes at the very end, so a false result leaves the caller's string as it was. An empty
// file still counts as read: inserting no characters marks buffer as failed, not in.
bool ReadWholeFile(const std::string& native, std::string& bytes) {
    std::ifstream in(native, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad())
        return false;
    bytes = buffer.str();
    return true;
}

bool EqualsNoCase(const char* a, const char* b) {
    return AsciiCompareNoCase(a, b) == 0;
}

// The carriage return is in the set because std::getline splits at the line feed alone, which
// leaves one at the end of each line of a CRLF file.
std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string Upper(std::string text) {
    for (char& c : text)
        c = AsciiToUpper(c);
    return text;
}

// An ini file as the private-profile functions read it: sections and keys matched without
// regard to ASCII case, the first of repeated sections or keys winning, a value's enclosing
// quotes dropped, ';' starting a comment line.
class IniFile {
public:
    // False means the file could not be read. Odd lines do not fail the read; they are skipped or
    // taken as far as they go.
    bool Read(const std::string& native) {
        std::string bytes;
        if (!ReadWholeFile(native, bytes))
            return false;
        std::istringstream lines(bytes);
        std::string line;
        Section* current = nullptr;
        while (std::getline(lines, line)) {
            const std::string trimmed = Trim(line);
            if (trimmed.empty() || trimmed[0] == ';')
                continue;
            if (trimmed[0] == '[') {
                const size_t close = trimmed.find(']');
                // For "[SNIPPETS]" close is 9, so 8 characters from position 1 are taken. Without
                // a closing bracket the rest of the line is the name.
                const std::string name = Trim(
                    trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
                current = Find(name);
                // The pointer leads into sections_, and push_back may move the elements. It is
                // safe to use because current is set anew straight after each push_back and no
                // other pointer is kept.
                if (current == nullptr) {
                    sections_.push_back({name, {}});
                    current = &sections_.back();
                } else {
                    // Keys of a repeated section follow those of its first appearance.
                }
                continue;
            }
            // Keys ahead of the first section header belong to no section and are dropped.
            if (current == nullptr)
                continue;
            // Splits at the first '=', so a value may contain more of them. A line with none
            // becomes a key with an empty value, since substr with npos takes the whole line.
            const size_t equals = trimmed.find('=');
            std::string key = Trim(trimmed.substr(0, equals));
            std::string value = equals == std::string::npos ? "" : Trim(trimmed.substr(equals + 1));
            // The length test keeps a lone quote character from being taken as both ends of a
            // pair. One pair is removed, after trimming, so blanks inside the quotes survive.
            if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') &&
                value.back() == value[0])
                value = value.substr(1, value.size() - 2);
            if (!key.empty())
                current->keys.emplace_back(std::move(key), std::move(value));
        }
        return true;
    }

    // Gives the keys in file order as they are spelled there, repeats included; the caller has to
    // deal with duplicates.
    std::vector<std::string> Keys(const std::string& section) const {
        std::vector<std::string> keys;
        if (const Section* found = Find(section)) {
            for (const auto& [key, value] : found->keys)
                keys.push_back(key);
        }
        return keys;
    }

    // No value means the key or section is missing; a key that is present with nothing after '='
    // gives an empty string. IniNumber depends on the difference.
    std::optional<std::string> Value(const std::string& section, const std::string& key) const {
        if (const Section* found = Find(section)) {
            for (const auto& [name, value] : found->keys) {
                if (EqualsNoCase(name.c_str(), key.c_str()))
                    return value;
            }
        }
        return std::nullopt;
    }

private:
    struct Section {
        std::string name;
        // A list rather than a map, because the order of the keys decides the order of the
        // libraries and the first of equal keys has to win.
        std::vector<std::pair<std::string, std::string>> keys;
    };

    // Casting const away is sound here because this overload runs on a non-const object, whose
    // sections may be changed.
    Section* Find(const std::string& name) {
        return const_cast<Section*>(static_cast<const IniFile*>(this)->Find(name));
    }
    const Section* Find(const std::string& name) const {
        for (const Section& section : sections_) {
            if (EqualsNoCase(section.name.c_str(), name.c_str()))
                return &section;
        }
        return nullptr;
    }

    std::vector<Section> sections_;
};

// GetPrivateProfileInt's reading: a leading signed decimal number, 0 when there is none.
int32_t IniNumber(const std::optional<std::string>& value, int32_t fallback) {
    // The fallback is for a missing key alone. "IMAGE=" gives 0 and not the fallback, and
    // "IMAGE=7x" gives 7.
    if (!value)
        return fallback;
    return int32_t(std::strtol(value->c_str(), nullptr, 10));
}

// The target of a symbolic link, made absolute against the link's folder; empty when the
// entry is no link or cannot be read.
CText SymbolicLinkTarget(const CText& linkPath) {
    const std::string native = Native(linkPath);
    // lstat looks at the link itself; stat would describe its target and S_ISLNK would not hold.
    struct stat info {};
    if (native.empty() || ::lstat(native.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return CText();
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t length = ::readlink(native.c_str(), buffer.data(), buffer.size());
    // readlink cuts a long target without an error and adds no terminating zero. A completely
    // filled buffer may therefore hold a cut path and is refused, and the string is built from the
    // returned length.
    if (length <= 0 || size_t(length) >= buffer.size())
        return CText();
    std::string target(buffer.data(), size_t(length));
    // A relative target counts from the folder of the link, not from the working directory: a link
    // "/a/b/c" to "../d.txt" becomes "/a/b/../d.txt".
    if (target[0] != '/') {
        const size_t slash = native.rfind('/');
        target = (slash == std::string::npos ? std::string(".") : native.substr(0, slash)) + "/" +
                 target;
    }
    const std::optional<std::string> stored = TryStoredPath(target);
    return stored ? CText(stored->c_str()) : CText();
}

// The file name part of a stored path.
std::string FileNameOf(const std::string& path) {
    const size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

// The extension of a file name, its last dot included; empty when it has none.
std::string ExtensionOf(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string BaseNameOf(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

// Sets folder on success alone. The closing backslash matters because the other functions append
// names to it without adding a separator.
bool GetUserProfileFolder(CText& folder) {
    const std::string native = corvane::DataDir();
    const std::optional<std::string> stored = TryStoredPath(native);
    if (native.empty() || !stored || stored->empty())
        return false;
    folder = stored->c_str();
    if (stored->back() != '\\')
        folder.AppendChar('\\');
    return true;
}

// Expects the profile folder to end with a backslash already; none is inserted between the two
// parts.
CText UserSnippetFolderOf(const CText& profileFolder) {
    CText folder(profileFolder);
    folder.AppendString("Corvane\\");
    return folder;
}

CText LibraryFileOfKind(const CText& profileFolder, int32_t kind) {
    const char* file = kind == kSnippetKindUser       ? kUserLibraryFile
                       : kind == kSnippetKindBuilders ? kBuildersLibraryFile
                                                      : nullptr;
    if (file == nullptr)
        return CText();
    CText path = UserSnippetFolderOf(profileFolder);
    path.AppendString(file);
    return path;
}

SnippetLibraryFiles::SnippetLibraryFiles(SnippetLocations locations)
    : locations_(std::move(locations)) {}

// Records the problem for Problems() and the log, and leaves it to the caller to skip the entry or
// give up.
void SnippetLibraryFiles::Report(const CText& path, const std::string& reason) {
    problems_.push_back({path, reason});
    LogLine(kLogCategory, "%s: %s", TextOrEmpty(path), reason.c_str());
}

// Gives false when the shipped file is missing or unreadable, when the user already has the file,
// or when the write or link fails.
bool SnippetLibraryFiles::CopyDefault(const char* fileName) {
    CText source(locations_.programFolder);
    source.AppendString("Snippets\\");
    source.AppendString(fileName);
    CText destination = GetUserSnippetFolder();
    destination.AppendString(fileName);
    const std::string from = Native(source);
    const std::string to = Native(destination);
    std::string bytes;
    if (!IsFile(from) || IsFile(to) || !ReadWholeFile(from, bytes))
        return false;
    // The copy is written aside and linked into place, which fails rather than replaces when
    // the user's file appeared meanwhile; a half-copied file is never seen under its name.
    std::string temporary = to + ".XXXXXX";
    // mkstemp replaces the six X characters in place and creates the file, so temporary then holds
    // a name no one else has. The descriptor is closed unused, as the writing goes by path.
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    // A hard link needs both names on one file system, hence the temporary name beside the
    // destination. Removing that name afterwards suits both outcomes: after success the contents
    // remain under the final name.
    const bool linked = corvane::WriteFileAtomically(temporary, bytes, 0644) &&
                        ::link(temporary.c_str(), to.c_str()) == 0;
    ::unlink(temporary.c_str());
    return linked;
}

void SnippetLibraryFiles::PrepareUserLibraries(const ShortcutResolver& resolve) {
    const CText folder = GetUserSnippetFolder();
    corvane::EnsureDirectory(Native(folder));
    struct UserLibrary {
        const char* file;
        const char* label;
        int32_t kind;
    };
    const UserLibrary libraries[] = {
        {kUserLibraryFile, kUserLibraryLabel, kSnippetKindUser},
        {kBuildersLibraryFile, kBuildersLibraryLabel, kSnippetKindBuilders},
    };
    for (const UserLibrary& library : libraries) {
        CText path(folder);
        path.AppendString(library.file);
        // Leaving existing files alone makes the method repeatable: a second call works on those
        // libraries still missing.
        if (IsFile(Native(path)))
            continue;
        CText oldFolder(locations_.profileFolder);
        oldFolder.AppendString(library.label);
        // The label doubles as the name of the old folder below the profile folder. When that
        // folder exists the default is not used, even if the import cannot be saved; the file then
        // stays missing and the next call tries the import again.
        if (IsFolder(Native(oldFolder)))
            ImportOldFolder(CText(library.label), path, library.kind, resolve);
        else
            CopyDefault(library.file);
    }
}

CText SnippetLibraryFiles::ResolveDataPath(const CText& value) const {
    std::string path = TextOrEmpty(value);
    if (path.find("%userdir%") != std::string::npos) {
        static const std::string kUserDir = ".\\%userdir%\\";
        const std::string folder = TextOrEmpty(locations_.profileFolder);
        // With the profile folder "C:\Data\", the value ".\%userdir%\Corvane\builders.xml" becomes
        // "C:\Data\Corvane\builders.xml". The search goes on behind the inserted folder, so a
        // folder name that itself contained the token could not make the loop endless. A value
        // with "%userdir%" in another form passes through unchanged, without the program folder.
        for (size_t at = path.find(kUserDir); at != std::string::npos;
             at = path.find(kUserDir, at + folder.size())) {
            path.replace(at, kUserDir.size(), folder);
        }
        return CText(path.c_str());
    }
    CText resolved(locations_.programFolder);
    resolved.AppendText(value);
    return resolved;
}

bool SnippetLibraryFiles::LoadLibraryFile(SnippetCache& cache, const CText& path) {
    cache.SetPath(path);
    // A thrown integer is caught by its exact type, with no conversion between integer types, so
    // the file status and ErrorCode each need a handler.
    try {
        return cache.Load();
    } catch (uint16_t status) {
        Report(path, "cannot be read (status " + std::to_string(status) + ")");
    } catch (ErrorCode code) {
        Report(path, "is no snippet library (code " + std::to_string(code) + ")");
    } catch (const std::exception& error) {
        Report(path, error.what());
    }
    return false;
}

std::vector<SnippetLibrary> SnippetLibraryFiles::LoadSnippetLibraries() {
    std::vector<SnippetLibrary> libraries;
    CText iniPath(locations_.installFolder);
    iniPath.AppendString(kSnippetIniFile);
    IniFile ini;
    // No readable ini file means an empty list, and nothing is reported.
    if (!ini.Read(Native(iniPath)))
        return libraries;
    // Both sets are filled before the load is tried, so a library that fails to load still blocks
    // a later listing of the same section or file. An entry skipped earlier, for lack of a path or
    // file, blocks nothing.
    std::set<std::string> sections;
    std::set<std::string> files;
    // The keys of this section name further sections, and their own values are not used: a key
    // "html" leads to SnippetDataPath and IMAGE in the section [HTML].
    for (const std::string& key : ini.Keys("SNIPPETS")) {
        SnippetLibrary library;
        library.section = Upper(key);
        const std::optional<std::string> dataPath = ini.Value(library.section, "SnippetDataPath");
        if (!dataPath || dataPath->empty())
            continue;
        library.image = IniNumber(ini.Value(library.section, "IMAGE"), kDefaultLibraryImage);
        library.path = ResolveDataPath(CText(dataPath->c_str()));
        const std::string native = Native(library.path);
        if (!IsFile(native))
            continue;
        // realpath resolves links and ".." parts, so different spellings of one file compare
        // equal. It allocates its result, which has to be freed; freeing null does nothing.
        char* real = ::realpath(native.c_str(), nullptr);
        const std::string identity = real != nullptr ? real : native;
        std::free(real);
        // The tree would show the same library twice, and saving either would write one file.
        if (!sections.insert(library.section).second || !files.insert(identity).second) {
            Report(library.path, "is listed more than once");
            continue;
        }
        library.cache = std::make_unique<SnippetCache>();
        if (LoadLibraryFile(*library.cache, library.path))
            libraries.push_back(std::move(library));
    }
    return libraries;
}

// Collects the whole folder tree in memory and writes it once at the end. Entries that could not
// be imported are reported but do not stop the save, so true does not mean that everything came
// over.
bool SnippetLibraryFiles::ImportOldFolder(const CText& folderName, const CText& filePath,
                                          int32_t kind, const ShortcutResolver& resolve) {
    SnippetCache cache;
    cache.SetPath(filePath);
    CText folderPath(locations_.profileFolder);
    folderPath.AppendText(folderName);
    folderPath.AppendChar('\\');
    std::set<std::string> walk;
    // The folder name becomes the name of the top record, which has no parent.
    // PrepareUserLibraries passes the library's label, the same text LibraryFileForLabel later
    // compares when the branch is saved.
    ImportFolder(folderName, folderPath, kind, nullptr, cache, resolve, walk);
    return cache.Save();
}

void SnippetLibraryFiles::ImportFolder(const CText& name, const CText& folderPath, int32_t kind,
                                       SnippetFolder* parent, SnippetCache& cache,
                                       const ShortcutResolver& resolve,
                                       std::set<std::string>& walk) {
    // Adds the folder's record and then its contents, calling itself for subfolders. The path must
    // end with a backslash, because entry names are appended directly. walk holds the real paths
    // of the folders open between the top and this one.
    const std::string native = Native(folderPath);
    char* real = ::realpath(native.c_str(), nullptr);
    const std::string identity = real != nullptr ? real : native;
    std::free(real);
    // A shortcut to a folder above would otherwise make the walk endless.
    if (walk.count(identity) != 0) {
        Report(folderPath, "is already being imported (a shortcut leads back to it)");
        return;
    }
    auto* folder = new SnippetFolder();
    folder->SetName(TextOrEmpty(name));
    folder->type = kind;
    folder->parent = parent;
    // Added before any of its contents, because Save refuses a record whose folder does not come
    // earlier in the list. The cache owns the record from here on.
    cache.AddObject(folder);

    std::vector<std::string> entries;
    if (DIR* directory = ::opendir(native.c_str())) {
        while (const dirent* entry = ::readdir(directory)) {
            // Leaves out "." and ".." together with other names that start with a dot.
            if (entry->d_name[0] != '.')
                entries.emplace_back(entry->d_name);
        }
        ::closedir(directory);
    } else {
        // The folder's record stays in the library, empty. Returning here is balanced, since the
        // path enters walk further down.
        Report(folderPath, "cannot be listed");
        return;
    }
    // readdir promises no order; sorting makes the result repeatable. The comparison is by bytes,
    // so "Zeta" comes before "alpha".
    std::sort(entries.begin(), entries.end());
    walk.insert(identity);
    for (const std::string& entryName : entries) {
        const std::optional<std::string> stored = StoredNameOf(entryName);
        if (!stored) {
            Report(folderPath, "holds a name that cannot be stored: " + entryName);
            continue;
        }
        CText path(folderPath);
        path.AppendString(stored->c_str());
        std::string extension = ExtensionOf(*stored);
        const std::string baseName = BaseNameOf(*stored);
        struct stat info {};
        const std::string entryNative = Native(path);
        // Asks about the entry itself, so that a link goes through the resolver whatever its
        // extension.
        const bool symbolicLink = ::lstat(entryNative.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
        // Compares the first four characters of the extension with regard to case: ".lnkx" counts
        // as a shortcut, ".LNK" does not.
        if (symbolicLink || extension.compare(0, 4, ".lnk") == 0) {
            // Without a resolver a shortcut file that is no symbolic link gives an empty target,
            // and is reported and skipped.
            const CText target = resolve ? resolve(path) : SymbolicLinkTarget(path);
            if (target.IsEmpty()) {
                Report(path, "is a shortcut that cannot be resolved");
                continue;
            }
            // From here path and extension are the target's, while the record keeps the name of
            // the shortcut, already taken into stored and baseName.
            path = target;
            extension = ExtensionOf(FileNameOf(TextOrEmpty(target)));
        }
        const std::string targetNative = Native(path);
        // Follows any further links, so the type tested below is that of the final file or folder.
        if (::stat(targetNative.c_str(), &info) != 0) {
            Report(path, std::string("cannot be read: ") + std::strerror(errno));
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            CText subfolder(path);
            subfolder.AppendChar('\\');
            ImportFolder(CText(stored->c_str()), subfolder, kind, folder, cache, resolve, walk);
            continue;
        }
        // Four characters let ".html" pass as ".htm". Case counts, so ".TXT" is left out, and
        // files with other extensions are passed over without a report.
        const std::string prefix = extension.substr(0, 4);
        if (prefix == ".txt" || prefix == ".htm")
            ImportTextFile(path, CText(baseName.c_str()), kind, folder, cache);
    }
    // Taking the path out again limits the check to folders still open: two shortcuts to one
    // folder side by side import it twice, while one leading back upwards is refused.
    walk.erase(identity);
}

void SnippetLibraryFiles::ImportTextFile(const CText& path, const CText& baseName, int32_t kind,
                                         SnippetFolder* parent, SnippetCache& cache) {
    std::string bytes;
    if (!ReadWholeFile(Native(path), bytes)) {
        Report(path, "cannot be read");
        return;
    }
    // The text is handed over below as a C string, which would end at the first zero byte in any
    // case.
    const size_t end = bytes.find('\0');
    if (end != std::string::npos)
        bytes.resize(end);
    // Exchanges one byte for one byte, so the length and all other bytes stay as they were in the
    // file.
    std::replace(bytes.begin(), bytes.end(), kOldPlaceholder, kPlaceholder);
    auto* snippet = new SnippetRecord();
    snippet->SetName(TextOrEmpty(baseName));
    snippet->type = kind;
    snippet->parent = parent;
    snippet->id = 0;
    snippet->text = bytes.c_str();
    cache.AddObject(snippet);
}

CText SnippetLibraryFiles::LibraryFileForLabel(const char* label) const {
    if (EqualsNoCase(label, kUserLibraryLabel))
        return LibraryFileOfKind(locations_.profileFolder, kSnippetKindUser);
    if (EqualsNoCase(label, kBuildersLibraryLabel))
        return LibraryFileOfKind(locations_.profileFolder, kSnippetKindBuilders);
    return CText();
}

bool SnippetLibraryFiles::SaveLibrary(const std::vector<SnippetBranchItem>& branch) {
    if (branch.empty() || branch[0].record == nullptr)
        return false;
    // The label of the top item alone chooses the file; the record's type plays no part in it.
    const CText path = LibraryFileForLabel(branch[0].record->GetName());
    if (path.IsEmpty())
        return false;
    SnippetCache cache;
    cache.SetPath(path);
    // Maps each branch index to the folder copied from it and stays null for snippets. With a top
    // folder at 0, a folder at 1 and a snippet at 2, an item naming 1 as its parent gets that
    // copy, while one naming 2 makes the save fail.
    std::vector<SnippetFolder*> folders(branch.size(), nullptr);
    for (size_t i = 0; i < branch.size(); ++i) {
        const SnippetBranchItem& item = branch[i];
        if (item.record == nullptr)
            return false;
        SnippetFolder* parent = nullptr;
        // The parent index of the first item is not looked at; it becomes the top record.
        if (i > 0) {
            // Every item below the top hangs in a folder listed before it.
            if (item.parent < 0 || size_t(item.parent) >= i || folders[item.parent] == nullptr)
                return false;
            parent = folders[item.parent];
        }
        // The flag decides, not the class, because the tree hangs a CSnippetNew, itself a
        // SnippetRecord, on folders too.
        if (item.record->isFolder) {
            auto* folder = new SnippetFolder();
            folder->SetName(item.record->GetName());
            folder->type = item.record->type;
            folder->parent = parent;
            cache.AddObject(folder);
            folders[i] = folder;
            continue;
        }
        // Copies are saved instead of the tree's own records, since the cache takes ownership and
        // their parent pointers have to lead to folders in the same list.
        auto* snippet = new SnippetRecord();
        snippet->SetName(item.record->GetName());
        snippet->type = item.record->type;
        snippet->parent = parent;
        // A record that is a plain SnippetObject has no text, id or tag; it is written with the
        // defaults.
        if (const auto* source = dynamic_cast<const SnippetRecord*>(item.record)) {
            snippet->text = source->text;
            snippet->id = source->id;
            snippet->tag.Assign(source->tag);
        }
        cache.AddObject(snippet);
    }
    // The first point at which the disk is touched, so each earlier return leaves the library file
    // as it was.
    return cache.Save();
}
