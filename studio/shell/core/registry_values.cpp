/*
 * Reads and writes single registry values under key paths put together at run time from the string
 * table. SubkeyPath joins a parent path and a section, OpenKey turns the result into a read-only
 * handle or null, and QueryText fetches a string through it. The loading routines chain these
 * steps, while SaveLastDirectory and OpenConfigurationKey create the key when it is missing.
 * Per-user settings sit below HKEY_CURRENT_USER, the installation folder and the sites below
 * HKEY_LOCAL_MACHINE. Handles are closed before returning, except the one OpenConfigurationKey
 * gives out.
 */
#include "studio/shell/core/registry_values.h"

#include <string>
#include <string_view>

#include "platform/core/file_api.h"
#include "platform/core/resources.h"
#include "platform/registry/registry.h"
#include "studio/shell/core/registry_strings.h"

namespace {

constexpr const char* kInitialDirectorySection = "InitialDirectory";
constexpr const char* kLastDirectoryValue = "LastDirectory";
constexpr const char* kGeneralOptionsSection = "GeneralOptions";
constexpr const char* kBuiltInEditorValue = "REG_useBuiltInEditor";
constexpr const char* kInstallPathValue = "Path";
constexpr DWORD kMaxPath = 260;

// Parent path, a backslash and the subkey; "" when the string table lacks the parent.
std::string SubkeyPath(UINT parentId, const char* subkey) {
    const char* parent = corvane::res::FindString(parentId);
    if (!parent)
        return std::string();
    std::string path = parent;
    // A null or empty subkey gives the parent path itself, without a trailing backslash.
    if (subkey && *subkey) {
        path += '\\';
        path += subkey;
    }
    return path;
}

HKEY OpenKey(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    // An empty path must stop here: the registry takes an empty subkey name to mean the root, so
    // the open would succeed on the wrong key.
    if (path.empty() || RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

// The string value up to its first NUL, read into a buffer of `limit` bytes.
bool QueryText(HKEY key, const char* value, DWORD limit, std::string& out) {
    std::string buffer(limit, '\0');
    // Goes in as the buffer's capacity and comes back as the number of bytes stored; a longer
    // value fails the query instead of being cut short.
    DWORD size = limit;
    DWORD type = REG_NONE;
    if (RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                         &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    buffer.resize(size);
    // The stored size normally counts the closing NUL, which this drops. Without any NUL, find
    // gives npos and the whole text is kept.
    out = buffer.substr(0, buffer.find('\0'));
    return true;
}

}  // namespace

void SaveLastDirectory(const char* path) {
    if (!path)
        return;
    const std::string text(path);
    // For "C:\work\a.txt" the last separator is at index 7, so 8 characters are kept: the folder
    // with its separator. For "a.txt" nothing is kept, and the empty text replaces the folder
    // saved before.
    size_t cut = text.find_last_of("\\/");
    size_t keep = 0;
    if (cut != std::string::npos)
        keep = cut + 1;
    else if (text.size() >= 2 && text[1] == ':')
        keep = 2;  // "C:name" keeps its drive
    const std::string directory = text.substr(0, keep);
    std::string keyPath = SubkeyPath(IDS_REG_CONFIGURATION_KEY, kInitialDirectorySection);
    if (keyPath.empty())
        return;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    // A REG_SZ value's size includes the closing NUL, hence the extra byte.
    RegSetValueExA(key, kLastDirectoryValue, 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(directory.c_str()),
                   static_cast<DWORD>(directory.size() + 1));
    RegCloseKey(key);
}

void LoadLastDirectory(CString& out) {
    out.Empty();
    std::string directory;
    if (HKEY key = OpenKey(HKEY_CURRENT_USER,
                           SubkeyPath(IDS_REG_CONFIGURATION_KEY, kInitialDirectorySection))) {
        // The result can be ignored: a failed read leaves the directory empty, which the test
        // below catches.
        QueryText(key, kLastDirectoryValue, kMaxPath, directory);
        RegCloseKey(key);
    }
    if (directory.empty())
        return;
    // The folder may have been removed since it was saved, or the name may now belong to a file,
    // so it is checked on each load.
    DWORD attributes = GetFileAttributes(directory.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        out = CString(std::string_view(directory));
}

HKEY OpenConfigurationKey() {
    const std::string path = SubkeyPath(IDS_REG_CONFIGURATION_KEY, nullptr);
    HKEY key = nullptr;
    if (path.empty() || RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0,
                                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

BOOL UseBuiltInEditor() {
    HKEY key =
        OpenKey(HKEY_CURRENT_USER, SubkeyPath(IDS_REG_CONFIGURATION_KEY, kGeneralOptionsSection));
    if (!key)
        return FALSE;
    DWORD type = REG_NONE;
    DWORD value = 0;
    DWORD size = sizeof(value);
    LONG result = RegQueryValueExA(key, kBuiltInEditorValue, nullptr, &type,
                                   reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (result == ERROR_FILE_NOT_FOUND)
        return TRUE;
    // Only a four-byte REG_DWORD of exactly 1 turns the option on; 2, or the text "1", gives
    // FALSE.
    return result == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(value) && value == 1;
}

CString GetInstallDirectory() {
    std::string path;
    if (HKEY key = OpenKey(HKEY_LOCAL_MACHINE, SubkeyPath(IDS_REG_CONFIGURATION_KEY_ALT, ""))) {
        DWORD size = 0;
        DWORD type = REG_NONE;
        // This first query passes no buffer and only learns the size, so the path is not held to
        // kMaxPath as the last directory is.
        if (RegQueryValueExA(key, kInstallPathValue, nullptr, &type, nullptr, &size) ==
            ERROR_SUCCESS)
            QueryText(key, kInstallPathValue, size, path);
        RegCloseKey(key);
    }
    return CString(std::string_view(path));
}

void ListDefinedSites(CStringList& names) {
    HKEY key = OpenKey(HKEY_LOCAL_MACHINE, SubkeyPath(IDS_REG_SITES_KEY, ""));
    if (!key)
        return;
    char name[kMaxPath];
    // The index rises until the call fails, normally because no subkey is left; any other failure
    // also ends the list, keeping the names added so far.
    for (DWORD index = 0; RegEnumKeyA(key, index, name, sizeof(name)) == ERROR_SUCCESS; ++index)
        names.AddTail(CString(name));
    RegCloseKey(key);
}
