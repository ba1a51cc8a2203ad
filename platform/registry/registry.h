#pragma once
// The registry calls of the studio, kept in one readable text file per hive under the
// configuration folder (locations.h). Every change is written to a temporary file in the same
// folder and renamed over the hive file, so a crash never leaves a half-written hive, and a hive
// changed on disk by another process is read again before the next call uses it.
//
// Thread-safety: every function may be called from any thread; one process-wide lock
// serialises them.

#include <string>
#include <string_view>

#include "platform/win32/win_types.h"

// Predefined root keys. They are always open; closing one does nothing.
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))

// Access masks are accepted and remembered nowhere: every handle may read and write.
using REGSAM = DWORD;
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_EXECUTE = 0x20019;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Value types. Data is kept byte for byte as the caller gave it, whatever its type.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;

// Options and dispositions of RegCreateKeyExA. Volatile keys are stored like the others.
constexpr DWORD REG_OPTION_NON_VOLATILE = 0x0;
constexpr DWORD REG_OPTION_VOLATILE = 0x1;
constexpr DWORD REG_CREATED_NEW_KEY = 0x1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 0x2;

// Key and value names compare ignoring ASCII case and keep the spelling they were created
// with. A key path is a list of names separated by '\'; a trailing '\' is ignored, an empty
// name in the middle or a name longer than 255 bytes gives ERROR_INVALID_NAME.
//
// A handle names its key by path: once the key is deleted, calls through the handle answer
// ERROR_KEY_DELETED (a key created again under the same path is reached again). Unknown and
// closed handles give ERROR_INVALID_HANDLE. Writes that cannot reach the disk give
// ERROR_ACCESS_DENIED and change nothing.

// Opens an existing key. An empty or null subkey opens a new handle to hKey itself (a root
// key returns itself). ERROR_FILE_NOT_FOUND when the key does not exist.
LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, HKEY* phkResult);
LONG RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, HKEY* phkResult);

// Opens the key, creating it and any missing parent on the way. lpClass and the security
// attributes are ignored. *lpdwDisposition (when given) tells whether the key was created.
LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                     REGSAM samDesired, const void* lpSecurityAttributes, HKEY* phkResult,
                     LPDWORD lpdwDisposition);
LONG RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, HKEY* phkResult);

LONG RegCloseKey(HKEY hKey);

// Reads a value (null or "" names the default value). With lpData null only *lpcbData is set
// (the exact stored size, including any NUL the writer stored); a buffer that is too short
// gives ERROR_MORE_DATA with the needed size in *lpcbData and leaves the buffer untouched.
LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                      LPBYTE lpData, LPDWORD lpcbData);

// Stores cbData bytes as given. REG_DWORD data must be 4 bytes (ERROR_INVALID_DATA otherwise).
LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                    DWORD cbData);

// The default value of a subkey (null or "" for hKey itself). RegQueryValueA gives "" when the
// key has no default value and ERROR_INVALID_DATA when it is not a string; RegSetValueA
// accepts only REG_SZ, creates the subkey when needed and stores strlen(lpData) + 1 bytes.
LONG RegQueryValueA(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, LONG* lpcbData);
LONG RegSetValueA(HKEY hKey, LPCSTR lpSubKey, DWORD dwType, LPCSTR lpData, DWORD cbData);

// Enumerations walk values and subkeys in the order they were created and end with
// ERROR_NO_MORE_ITEMS. Name sizes count characters: on input the buffer size including the
// NUL, on output the name length without it. A name or data buffer that is too short gives
// ERROR_MORE_DATA (*lpcbData then holds the needed data size).
LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                   LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
LONG RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName);
// lpClass receives "" when given; lpftLastWriteTime is left untouched.
LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                   LPSTR lpClass, LPDWORD lpcchClass, void* lpftLastWriteTime);

// Deletes the subkey together with all of its subkeys ("" deletes the key of the handle
// itself; a root key cannot be deleted: ERROR_ACCESS_DENIED).
LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);
LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);

// Replaces every %NAME% by the environment variable NAME (an unknown name stays as written,
// "%%" stays "%%"). Returns the size needed including the NUL; the result is copied only when
// it fits in nSize bytes. 0 on a null source.
DWORD ExpandEnvironmentStringsA(LPCSTR lpSrc, LPSTR lpDst, DWORD nSize);

namespace corvane::registry {

// The file that stores a root key's hive ("" for a handle that is not a root key).
std::string HiveFilePath(HKEY root);

// The whole hive as the text of its file: a comment header, then per key (depth first, in
// creation order) a line "[path]" followed by its values, one per line:
//   "name"=sz:"text"          REG_SZ whose data ends in one NUL (expand_sz, multi_sz alike)
//   "name"=dword:0000002a     REG_DWORD of 4 bytes (little-endian value)
//   "name"=hex:01,ff          REG_BINARY
//   "name"=hex(7):61,00       any other type or size, byte for byte (type in decimal)
// "@" names the default value. In quoted texts '\' escapes '"', '\' and \xHH any byte below
// 0x20 or above 0x7E; in key paths %HH escapes '%', '[', ']' and the same bytes. So every byte
// of names and data survives and the file stays plain ASCII. Lines starting with ';' and
// empty lines are ignored.
std::string DumpHive(HKEY root);

// Replaces the hive with the one described by `text` (the DumpHive form) and writes it.
// False (and nothing changed) on a malformed text or when the file cannot be written; the
// line number of the first malformed line goes to *errorLine when given.
bool LoadHive(HKEY root, std::string_view text, int* errorLine = nullptr);

}  // namespace corvane::registry
