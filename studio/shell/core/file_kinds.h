#pragma once
// What a file is, by its extension: which document opens it, whether the studio's own editor or
// an outside program edits it, and how the workspace shows it.
//
// Paths are the program's texts (Windows-1252) with '\' or '/' separators.
// Thread-safety: every function may be called from any thread.

#include "platform/core/afx_string.h"
#include "platform/win32/win_defs.h"

enum FileKind : int {
    kFileKindApplication = 1,  // opened by the application-file document
    kFileKindText = 2,         // opened by the text editor
    kFileKindProject = 3,
    kFileKindProgram = 4,  // program or shared library
    kFileKindOther = 5,
    kFileKindClass = 6,
};

struct FileKindEntry {
    const char* extension;  // without the dot, compared ignoring case
    int kind;
};

extern const FileKindEntry FileKindTable[19];

// The text after the last dot of the path's last component; empty for a null path or a name
// without a dot. A dot in a folder name is not an extension.
CString GetFileExtension(const char* path);

// The kind of FileKindTable for the path's extension; kFileKindOther for any other extension,
// none, or a null path.
int GetFileKind(const char* path);

BOOL IsApplicationFile(const char* path);
BOOL IsTextOrProjectFile(const char* path);
BOOL IsClassFile(const char* path);

// The program that edits the file: the studio itself for a text file when the built-in editor
// is chosen (UseBuiltInEditor, registry_values.h), otherwise the desktop's open command
// (xdg-open unless named otherwise, see platform/core/shell_execute.h). FALSE only for a null
// path.
BOOL FindEditorForFile(const char* path, CString& program);
