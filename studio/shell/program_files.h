#pragma once
// Where the program's own files are. Read-only files that belong beside the program (the tip
// file, the HTML tools, the help pages) are looked up beside the executable first, then in the
// installed share/corvane-studio folder; files the studio writes go to the per-user data folder.
// Paths come back in stored form (backslashes, Windows-1252), as the studio keeps paths.

#include "platform/core/afx_string.h"

// The folder of the running program, with a trailing backslash.
CString ProgramFolder();
// A read-only file given relative to the program's folder ("\tod.tip" or "tod.tip"): beside
// the program when it is there, else in the shared data folder when it is there, else the
// path beside the program.
CString ProgramFilePath(LPCSTR lpszRelative);
// Whether a stored path names an existing regular file.
bool StoredFileExists(const CString& stored);
// A file given relative to the per-user data folder; its folder is not created.
CString UserDataFilePath(LPCSTR lpszRelative);

// The machine's configuration directory (where handlers.ini and beanpaths.ini are read) is a
// registry value that an installer sets; on a machine where it is missing it becomes the
// per-user configuration folder, which is made when missing. FALSE when neither can be had.
BOOL EnsureConfigurationDirectory();
