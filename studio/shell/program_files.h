#pragma once
// Where the program's own files are. Read-only files that belong beside the program (the tip
// file, the HTML tools, the help pages) are looked up beside the executable first, then in the
// installed share/corvane-studio folder; files the studio writes go to the per-user data folder.
// Paths come back in stored form (backslashes, Windows-1252), as the studio keeps paths.

#include "platform/core/afx_string.h"
#include "studio/shell/core/program_paths.h"

// A file given relative to the per-user data folder; its folder is not created.
CString UserDataFilePath(LPCSTR lpszRelative);

// The machine's configuration directory (where handlers.ini and beanpaths.ini are read) is a
// registry value that an installer sets; on a machine where it is missing it becomes the
// per-user configuration folder, which is made when missing. FALSE when neither can be had.
BOOL EnsureConfigurationDirectory();
