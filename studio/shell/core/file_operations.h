#pragma once
// The small file-system routines the shell, the documents and the workspace share.
//
// Paths are the program's texts (Windows-1252) with '\' or '/' separators; they reach the disk
// through base/paths.h, so drive-letter and network paths are not found.
// Thread-safety: every function may be called from any thread.

#include "platform/core/afx_string.h"
#include "platform/win32/win_defs.h"
#include "studio/shell/core/user_message.h"

// MoveFileByCopy flag: an existing target may be replaced.
constexpr UINT kMoveReplaceExisting = 0x0001;

// TRUE when the file exists and has no write bit.
BOOL IsFileReadOnly(const char* path);

// Moves a file by copying it and deleting the source. An existing target is replaced only with
// kMoveReplaceExisting, and only once the whole copy is on disk beside it: a failed copy leaves
// the target and the source as they were. Moving a file onto itself fails.
BOOL MoveFileByCopy(const char* from, const char* to, UINT flags);

// Creates the missing folders of the path; TRUE when it is a folder afterwards.
BOOL EnsureDirectoryPath(const char* path);

// Creates a new empty file for a temporary copy of `path` beside it (in the same folder, so
// that it can be renamed over the original), named T, six random characters, a dot and the
// file's extension; it is created exclusively, readable by its owner only. `out` is the
// folder part of `path` as given followed by that name; empty when no file could be created.
void MakeTempFileName(const char* path, CString& out);

// `target` becomes what the shortcut at `linkPath` points to: the target of a symbolic link
// (made absolute against the link's folder) or the URL of a desktop entry of Type=Link (a
// file: URL as a path). Otherwise `target` is empty and `problem` is the message for the user
// that says so.
void ResolveShortcut(CString& target, const char* linkPath, CUserMessage& problem);

// A shortened form of a path longer than 40 characters for display: its first folder (a
// network path keeps its server), "...", and its last two or three components.
void AbbreviatePath(const CString& path, CString& out);
