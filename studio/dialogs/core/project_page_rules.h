#pragma once
// The value rules of the pages of a project's other files, its folders and its root: the counts
// of items they show and the size and time texts of a file's status.
//
// Thread-safe (no state); the time texts follow the C library's current time locale.

#include <cstdint>
#include <ctime>

#include "platform/core/afx_string.h"
#include "platform/win32/win_defs.h"

class CProjectItemFolder;

namespace corvane::dialogs {

// The string of a file's size, with its built-in text.
constexpr UINT IDS_FILE_SIZE = 147;
constexpr char kFileSizeText[] = "%d bytes";

// The items below the folder at every depth: each child once, and a child folder its own count.
int CountFolderItems(const CProjectItemFolder& folder);
// The kind mask of the project count: every kind but folders.
constexpr DWORD kProjectCountMask = static_cast<DWORD>(-3);
// The items a walk from the project's root meets with that mask: every item but the folders.
// Requires: root is a project's root (it has no parent; a walk goes on past any other folder).
int CountProjectItems(CProjectItemFolder& root);

// A size as the file page shows it: the format's "%d" replaced by the low 32 bits of the size as
// a signed decimal. The format is never used as a printf format.
CString FileSizeText(int64_t size, const CString& format);
// A time as the pages show it: "%x %X" in local time.
CString FileTimeText(time_t when);

// A file's status as the pages show it.
struct FileStatusTexts {
    bool readable = false;
    CString size;
    CString modified;
};
// The size and modification time of the file at the path (either separator); both texts empty
// when its status cannot be read.
FileStatusTexts ReadFileStatusTexts(const CString& path, const CString& sizeFormat);

}  // namespace corvane::dialogs
