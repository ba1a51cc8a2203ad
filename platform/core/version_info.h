#pragma once
// File version information: the program's own version resource, and the stand-in answers for
// system modules the studio asks about, read with GetFileVersionInfo and VerQueryValue.
//
// A Linux file carries no version resource, so the resources are registered: the program's
// for its own executable (found by file identity, so any path or link to it answers), a
// plug-in's for its module file, and a bare module name ("riched32.dll", compared ignoring
// case) for modules that do not exist here. The rich edit of this layer is the newer kind
// (build 2008 or later), and "riched32.dll" answers so.
//
// The block GetFileVersionInfo fills is the layer's own layout, self-contained in the caller's
// buffer; VerQueryValue answers pointers into it:
//   "\"                                   VS_FIXEDFILEINFO
//   "\VarFileInfo\Translation"            one DWORD: MAKELONG(language, code page)
//   "\StringFileInfo\<llllcccc>\<Name>"   the text; its length counts the NUL
// Names compare ignoring case; separators may be '\' or '/'.
//
// Thread-safety: registration and lookup take one lock; registered tables must outlive their
// use (they are referenced, not copied).

#include <span>
#include <string_view>

#include "platform/win32/win_defs.h"

struct VS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BD;
constexpr DWORD VS_FFI_STRUCVERSION = 0x00010000;
constexpr DWORD VS_FFI_FILEFLAGSMASK = 0x0000003F;
constexpr DWORD VOS_NT_WINDOWS32 = 0x00040004;
constexpr DWORD VFT_UNKNOWN = 0;
constexpr DWORD VFT_APP = 1;
constexpr DWORD VFT_DLL = 2;

namespace corvane::win {

struct VersionString {
    const char* name;   // "ProductVersion", "FileDescription", ...
    const char* value;  // Windows-1252
};

struct VersionResource {
    DWORD fileVersionMS = 0;
    DWORD fileVersionLS = 0;
    DWORD productVersionMS = 0;
    DWORD productVersionLS = 0;
    DWORD fileType = VFT_APP;
    WORD language = 0x0409;  // U.S. English
    WORD codePage = 0x04B0;  // the block name the studio asks for: 040904b0
    std::span<const VersionString> strings;
};

// The resource of the running program's executable.
void RegisterProgramVersion(const VersionResource* resource);
// The resource of a file (a path, matched by file identity) or of a bare module name.
void RegisterModuleVersion(std::string_view fileOrModule, const VersionResource* resource);

}  // namespace corvane::win

// The size of the block for the file; 0 when it has no version resource. *handle is set to 0.
DWORD GetFileVersionInfoSize(LPCSTR fileName, LPDWORD handle);
inline DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle) {
    return GetFileVersionInfoSize(fileName, handle);
}
// Fills the block; FALSE when the file has no version resource or the buffer is too small.
BOOL GetFileVersionInfo(LPCSTR fileName, DWORD handle, DWORD length, LPVOID data);
inline BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD handle, DWORD length, LPVOID data) {
    return GetFileVersionInfo(fileName, handle, length, data);
}
// A pointer into the block and the value's length; FALSE when the block has no such value.
BOOL VerQueryValue(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length);
inline BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length) {
    return VerQueryValue(block, subBlock, buffer, length);
}
