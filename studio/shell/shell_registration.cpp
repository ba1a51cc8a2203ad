/*
 * Ties the studio's file types to the program, through registry values under HKEY_CLASSES_ROOT and
 * through a desktop entry, a MIME package and a list of default applications in the user's
 * folders. RegisterDesktopIntegration drives the second part: it finds the source files, puts the
 * running program into the entry, merges the missing defaults into the list, writes what differs
 * and then has the caches rebuilt. The text functions work on strings alone, and the helpers do
 * the file access. Extensions and types that already have an association keep it.
 */
#include "studio/shell/shell_registration.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/afx/win_app.h"
#include "platform/core/afx_string.h"
#include "platform/registry/locations.h"
#include "platform/registry/registry.h"
#include "platform/win32/resources.h"
#include "studio/shell/shell_resources.h"

// Handed to posix_spawnp so that the desktop tools run with the studio's own environment.
extern char** environ;

namespace corvane::shell {
namespace {

// Both members are string resource ids, turned into text only in RegisterFileExtensions.
struct ExtensionPair {
    UINT extension;
    UINT progId;
};
const ExtensionPair kExtensions[] = {
    {IDS_EXT_APPLICATION, IDS_PROGID_APPLICATION},
    {IDS_EXT_PROJECT, IDS_PROGID_PROJECT},
    {IDS_EXT_CLASS, IDS_PROGID_CLASS},
    {IDS_EXT_QUERY, IDS_PROGID_QUERY},
};

// The classes whose documents the shell may hand over by DDE; query documents are not among
// them.
const UINT kDdeProgIds[] = {IDS_PROGID_APPLICATION, IDS_PROGID_CLASS, IDS_PROGID_PROJECT,
                            IDS_PROGID_INCLUDE, IDS_PROGID_HTML};

// The shell puts the file's path in place of %1; the quotes keep a path with blanks in one piece.
constexpr const char* kDdeCommand = "[open(\"%1\")]";
// The service the shell's open command addresses. Windows derives it from the program's short
// file name; a Linux file has none, so it is the name the studio has always answered to.
constexpr const char* kDdeApplication = "Corvan~1";

// This name is also the desktop id written into mimeapps.list, so a new name would leave the
// defaults already written pointing at the old entry.
constexpr const char* kDesktopFileName = "corvane-studio.desktop";
constexpr const char* kMimeFileName = "corvane-studio.xml";

// Sets the unnamed value of the key and creates the key when it does not exist; the length passed
// leaves out the terminating null.
void SetDefaultValue(const CString& subKey, const char* text) {
    RegSetValueA(HKEY_CLASSES_ROOT, subKey, REG_SZ, text, static_cast<DWORD>(std::strlen(text)));
}

// An unset variable and an empty one both give an empty string, so callers need only one test.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string HomeFolder() {
    std::string home = Env("HOME");
    if (!home.empty())
        return home;
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    // getpwuid_r also returns 0 when the user has no entry, and then found is null. pw_dir points
    // into the local buffer, so it is copied into the returned string.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr)
        return found->pw_dir;
    return "/tmp";
}

// An XDG variable counts only when it holds an absolute path.
std::string XdgFolder(const char* variable, const char* belowHome) {
    // A relative value such as "data" is ignored and the folder below home is used instead.
    const std::string value = Env(variable);
    return !value.empty() && value.front() == '/' ? value : HomeFolder() + belowHome;
}

// "/a//" becomes "/a", while the root "/" stays as it is.
std::string StripTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool ReadWholeFile(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    *text = bytes.str();
    return true;
}

// stat follows symbolic links, so a link to a regular file counts, while a folder of that name
// does not.
bool IsFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Writes the file only when its text differs; whether it changed. *failed on a write error.
bool WriteIfChanged(const std::string& path, const std::string& text, bool* failed) {
    // A file that cannot be read counts as different and is written. *failed is only set, never
    // cleared, so one flag can gather several writes, and the caller must start it at false.
    std::string current;
    if (ReadWholeFile(path, &current) && current == text)
        return false;
    if (corvane::WriteFileAtomically(path, text, 0644))
        return true;
    *failed = true;
    return false;
}

// Runs a desktop tool on a folder and waits for it; output goes nowhere. A tool that is not
// installed does nothing.
void RunTool(const char* tool, const std::string& folder) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // argv takes pointers to writable characters, so the tool's name and the folder are copied
    // into strings that live until the spawn.
    std::string program = tool;
    std::string argument = folder;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // The tool is searched for in PATH. The call returns its error number directly, so any value
    // but 0 means there is no child to wait for.
    const int spawned = posix_spawnp(&pid, tool, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return;
    // Waiting again after a signal's interruption makes sure the child is reaped. Its exit status
    // is dropped, so a failing tool goes unnoticed by the caller.
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// The program's copies of the two files: the given folder, the installed share folder beside
// the program, or the build's folder.
bool FindSourceFiles(const std::string& sourceFolder, std::string* desktop, std::string* mime) {
    namespace fs = std::filesystem;
    // A folder that is given is final: when either file is missing there, the other places are not
    // tried.
    if (!sourceFolder.empty()) {
        *desktop = sourceFolder + "/" + kDesktopFileName;
        *mime = sourceFolder + "/" + kMimeFileName;
        return IsFile(*desktop) && IsFile(*mime);
    }
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        // <prefix>/lib/corvane-studio/corvane-studio -> <prefix>/share/...
        const fs::path share = program.parent_path().parent_path().parent_path() / "share";
        *desktop = (share / "applications" / kDesktopFileName).string();
        *mime = (share / "mime" / "packages" / kMimeFileName).string();
        // Both files must come from the same place. When one is missing, both paths are
        // overwritten or the search fails, so the outputs count only when the result is true.
        if (IsFile(*desktop) && IsFile(*mime))
            return true;
    }
#ifdef CORVANE_SHELL_SHARE_DIR
    // Paths of fs::path: "std::string(...) + ..." sets off a false bounds warning in GCC 12.
    *desktop = (fs::path(CORVANE_SHELL_SHARE_DIR) / kDesktopFileName).string();
    *mime = (fs::path(CORVANE_SHELL_SHARE_DIR) / kMimeFileName).string();
    return IsFile(*desktop) && IsFile(*mime);
#else
    return false;
#endif
}

// The carriage return is in the set so that lines of a CRLF file compare like others. The result
// is a view into text and must not outlive it.
std::string_view Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// A final line feed adds no empty line: "a\nb\n" gives two lines and an empty text none. Blank
// lines in between are kept, as are carriage returns. The views point into text.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The program as the first word of an Exec value: quoted when it holds a reserved character,
// with the quoting's own escapes, then the string escape of a desktop entry ('\' doubled) and
// the field-code escape ('%' doubled).
std::string ExecProgram(std::string_view path) {
    static constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string word;
    const bool quote = path.find_first_of(kReserved) != std::string_view::npos;
    // For /opt/my apps/studio the word is only put in quotes. For /opt/a$b the quoting also writes
    // \$ for the dollar sign.
    for (char c : path) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            word += '\\';
        word += c;
    }
    if (quote)
        word = "\"" + word + "\"";
    // This pass must follow the quoting, because the backslashes added there are doubled too:
    // /opt/a$b ends as "/opt/a\\$b" with its quotes. A percent sign needs no quotes, so /opt/50%
    // becomes /opt/50%%.
    std::string escaped;
    for (char c : word) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '%')
            escaped += "%%";
        else
            escaped += c;
    }
    return escaped;
}

}  // namespace

DesktopFolders UserDesktopFolders() {
    DesktopFolders folders;
    // When CORVANE_HOME is set, both folders lie below it and the XDG variables are not looked at.
    const std::string home = StripTrailingSlashes(Env("CORVANE_HOME"));
    if (!home.empty()) {
        folders.dataHome = home + "/.local/share";
        folders.configHome = home + "/.config";
    } else {
        folders.dataHome = StripTrailingSlashes(XdgFolder("XDG_DATA_HOME", "/.local/share"));
        folders.configHome = StripTrailingSlashes(XdgFolder("XDG_CONFIG_HOME", "/.config"));
    }
    folders.applications = folders.dataHome + "/applications";
    folders.mime = folders.dataHome + "/mime";
    return folders;
}

// Returns the entry with the program in its Exec lines. An empty result means that no usable entry
// could be made, and RegisterDesktopIntegration then stops before it writes anything.
std::string DesktopEntryForProgram(std::string_view entryText, std::string_view programPath) {
    if (programPath.empty())
        return {};
    // A line feed in the path would end the Exec line early, so paths with control characters are
    // refused. As unsigned char, the bytes of UTF-8 letters stay above 0x20 and pass.
    for (unsigned char c : programPath) {
        if (c < 0x20 || c == 0x7F)
            return {};
    }
    std::string text;
    bool replaced = false;
    for (std::string_view line : Lines(entryText)) {
        // rfind at position 0 tests the start of the line only, so TryExec= is left alone, while
        // each line that begins with Exec= is rewritten.
        if (line.rfind("Exec=", 0) == 0) {
            // The arguments (the field codes) stay as the entry gives them.
            std::string_view value = Trim(line.substr(5));
            // All up to the first blank is taken as the old program, which must therefore be a
            // single word without blanks. With the program /opt/s/studio, "Exec=studio %F" becomes
            // "Exec=/opt/s/studio %F"; the arguments keep their leading blank.
            const size_t blank = value.find(' ');
            const std::string_view arguments =
                blank == std::string_view::npos ? std::string_view() : value.substr(blank);
            text += "Exec=" + ExecProgram(programPath) + std::string(arguments);
            replaced = true;
        } else {
            text += line;
        }
        text += '\n';
    }
    if (!replaced)
        return {};
    return text;
}

std::vector<std::string> DesktopEntryMimeTypes(std::string_view entryText) {
    std::vector<std::string> types;
    for (std::string_view line : Lines(entryText)) {
        if (line.rfind("MimeType=", 0) != 0)
            continue;
        std::string_view value = line.substr(9);
        while (!value.empty()) {
            const size_t semicolon = value.find(';');
            // Without a semicolon the count is npos and the rest of the value is taken. "a/b;c/d;"
            // gives a/b and c/d, as the closing semicolon leaves nothing behind it.
            const std::string_view type = Trim(value.substr(0, semicolon));
            if (!type.empty())
                types.emplace_back(type);
            if (semicolon == std::string_view::npos)
                break;
            value.remove_prefix(semicolon + 1);
        }
    }
    return types;
}

// Returns the list with a default for each type that has none. When nothing is missing the text
// comes back unchanged, so an existing list is not rewritten. Defaults the user has chosen are
// never replaced.
std::string AddMissingDefaults(std::string_view listText, const std::vector<std::string>& types,
                               std::string_view desktopId) {
    const std::vector<std::string_view> lines = Lines(listText);
    constexpr std::string_view kGroup = "[Default Applications]";
    // The group's extent, and the types it already gives a default.
    size_t groupLine = lines.size();
    size_t groupEnd = lines.size();
    std::vector<std::string> haveDefault;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = Trim(lines[i]);
        if (!line.empty() && line.front() == '[') {
            // The first header after the group closes it. A later group of the same name is not
            // opened again, since groupLine is already set.
            if (groupLine != lines.size() && groupEnd == lines.size() && i > groupLine)
                groupEnd = i;
            if (line == kGroup && groupLine == lines.size())
                groupLine = i;
            continue;
        }
        // Lines outside the group, blank lines and comments say nothing about defaults.
        if (groupLine == lines.size() || groupEnd != lines.size() || line.empty() ||
            line.front() == '#')
            continue;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        // A type whose value is empty counts as having no default.
        if (!Trim(line.substr(equals + 1)).empty())
            haveDefault.emplace_back(Trim(line.substr(0, equals)));
    }

    std::string additions;
    for (const std::string& type : types) {
        bool found = false;
        for (const std::string& known : haveDefault)
            found = found || known == type;
        // With the types a/x and b/y and a list that holds "a/x=other.desktop", only a line for
        // b/y is added.
        if (!found)
            additions += type + "=" + std::string(desktopId) + ";\n";
    }
    std::string text(listText);
    if (additions.empty())
        return text;
    // Without the group it is appended at the end, parted by a blank line from what is there; an
    // empty list simply begins with it.
    if (groupLine == lines.size()) {
        if (!text.empty() && text.back() != '\n')
            text += '\n';
        if (!text.empty())
            text += '\n';
        return text + std::string(kGroup) + "\n" + additions;
    }
    // After the group's last entry, before any blank lines that part it from the next group.
    size_t insertAfter = groupLine;
    // The search starts from the header line itself, so a group without entries gets the additions
    // directly below its header.
    for (size_t i = groupLine + 1; i < groupEnd; ++i) {
        if (!Trim(lines[i]).empty())
            insertAfter = i;
    }
    std::string result;
    // Lines took only the line feeds away, so adding one to each line restores the old text,
    // carriage returns included.
    for (size_t i = 0; i < lines.size(); ++i) {
        result += lines[i];
        result += '\n';
        if (i == insertAfter)
            result += additions;
    }
    // The last line had no line end of its own.
    if (!listText.empty() && listText.back() != '\n' && insertAfter != lines.size() - 1)
        result.pop_back();
    return result;
}

}  // namespace corvane::shell

void RegisterShellDdeCommands() {
    if (CWinApp* app = AfxGetApp())
        app->EnableShellOpen();
    for (UINT id : corvane::shell::kDdeProgIds) {
        // A missing or empty string is skipped, since the key would otherwise begin with a
        // backslash and belong to no class.
        CString progId;
        if (!progId.LoadString(id) || progId.IsEmpty())
            continue;
        CString key;
        // The default value of ddeexec is the command, and its Application subkey names the
        // service that receives it. Both are overwritten at each call, unlike the extensions'
        // associations.
        key.Format("%s\\shell\\open\\ddeexec", progId.GetString());
        corvane::shell::SetDefaultValue(key, corvane::shell::kDdeCommand);
        corvane::shell::SetDefaultValue(key + "\\Application", corvane::shell::kDdeApplication);
    }
}

void RegisterFileExtensions() {
    for (const corvane::shell::ExtensionPair& pair : corvane::shell::kExtensions) {
        CString extension;
        CString progId;
        // The results of LoadString are not tested here: a string that fails to load stays empty,
        // and RegisterExtensionIfUnassociated does nothing for an empty one.
        extension.LoadString(pair.extension);
        progId.LoadString(pair.progId);
        RegisterExtensionIfUnassociated(extension, progId);
    }
}

void RegisterExtensionIfUnassociated(LPCSTR lpszExtension, LPCSTR lpszProgId) {
    // An empty extension would address HKEY_CLASSES_ROOT itself instead of a key below it.
    if (lpszExtension == nullptr || *lpszExtension == '\0' || lpszProgId == nullptr ||
        *lpszProgId == '\0')
        return;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, lpszExtension, 0, KEY_QUERY_VALUE, &key) ==
        ERROR_SUCCESS) {
        // Only the result code matters, as the bytes read are not used. A key that exists without
        // a default value falls through and gets the association, just like a missing key.
        BYTE value[520];
        DWORD size = sizeof value;
        const LONG result = RegQueryValueExA(key, nullptr, nullptr, nullptr, value, &size);
        RegCloseKey(key);
        // Whatever is there (even a value too long for the buffer) is another's association.
        if (result == ERROR_SUCCESS || result == ERROR_MORE_DATA)
            return;
    }
    RegSetValueA(HKEY_CLASSES_ROOT, lpszExtension, REG_SZ, lpszProgId,
                 static_cast<DWORD>(std::strlen(lpszProgId)));
}

// The sources, the program's path and the finished entry are all obtained before the first folder
// is made, so a failure up to that point leaves the user's folders untouched.
BOOL RegisterDesktopIntegration(const std::string& sourceFolder) {
    using namespace corvane::shell;
    std::string desktopSource;
    std::string mimeSource;
    if (!FindSourceFiles(sourceFolder, &desktopSource, &mimeSource))
        return FALSE;
    std::string entryTemplate;
    std::string mimeTypes;
    if (!ReadWholeFile(desktopSource, &entryTemplate) || !ReadWholeFile(mimeSource, &mimeTypes))
        return FALSE;
    std::error_code error;
    // The entry names the running program by its real path, so it follows the program to a new
    // place at the next call.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return FALSE;
    const std::string entry = DesktopEntryForProgram(entryTemplate, program.string());
    if (entry.empty())
        return FALSE;

    const DesktopFolders folders = UserDesktopFolders();
    const std::string packages = folders.mime + "/packages";
    if (!corvane::EnsureDirectory(folders.applications) || !corvane::EnsureDirectory(packages) ||
        !corvane::EnsureDirectory(folders.configHome))
        return FALSE;
    // Shared by the three writes: one that fails does not stop the others, but turns the final
    // result into FALSE.
    bool failed = false;
    const bool entryChanged =
        WriteIfChanged(folders.applications + "/" + kDesktopFileName, entry, &failed);
    const bool typesChanged = WriteIfChanged(packages + "/" + kMimeFileName, mimeTypes, &failed);

    const std::string listPath = folders.configHome + "/mimeapps.list";
    std::string list;
    // The result is ignored on purpose: a user without this file has an empty list, which then
    // receives the group and its entries.
    ReadWholeFile(listPath, &list);
    WriteIfChanged(listPath,
                   AddMissingDefaults(list, DesktopEntryMimeTypes(entry), kDesktopFileName),
                   &failed);

    // The caches are rebuilt when a file changed or a cache is missing, not at every start.
    if (typesChanged || !IsFile(folders.mime + "/mime.cache"))
        RunTool("update-mime-database", folders.mime);
    // Runs after the entry is written, because the tool builds its cache from the files in that
    // folder. Its outcome does not affect the returned value, which reports write errors only.
    if (entryChanged || !IsFile(folders.applications + "/mimeinfo.cache"))
        RunTool("update-desktop-database", folders.applications);
    return failed ? FALSE : TRUE;
}
