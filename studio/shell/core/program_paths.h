#pragma once
// Where the program's read-only files are: beside the executable first, then in the installed
// share/corvane-studio folder. Paths come back in stored form (backslashes, Windows-1252), as
// the studio keeps paths. Window-free, so that every library can find its shipped files.

#include "platform/core/afx_string.h"

// The folder of the running program, with a trailing backslash.
CString ProgramFolder();
// A read-only file given relative to the program's folder ("\tod.tip" or "tod.tip"): beside
// the program when it is there, else in the shared data folder when it is there, else the
// path beside the program.
CString ProgramFilePath(LPCSTR lpszRelative);
// Whether a stored path names an existing regular file.
bool StoredFileExists(const CString& stored);
