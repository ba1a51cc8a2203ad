/*
 * Sorts files by the text after the last dot of their name and picks the program that edits them.
 * The yes-or-no tests and the choice of editor all go through one table lookup, so they agree on
 * what a file is. The path text alone decides the kind; the file itself is not read.
 */
#include "studio/shell/core/file_kinds.h"

#include "foundation/text.h"
#include "platform/core/file_api.h"
#include "platform/core/shell_execute.h"
#include "studio/shell/core/registry_values.h"

// Each extension stands once, so the order of the rows does not affect the lookup. A new row needs
// the size raised here and in the header.
const FileKindEntry FileKindTable[19] = {
    {"zaf", kFileKindApplication}, {"qry", kFileKindApplication}, {"xtf", kFileKindText},
    {"zcf", kFileKindClass},       {"html", kFileKindText},       {"htm", kFileKindText},
    {"htx", kFileKindText},        {"txt", kFileKindText},        {"css", kFileKindText},
    {"inc", kFileKindText},        {"log", kFileKindText},        {"xml", kFileKindText},
    {"XSL", kFileKindText},        {"dtd", kFileKindText},        {"sql", kFileKindText},
    {"java", kFileKindText},       {"zep", kFileKindProject},     {"exe", kFileKindProgram},
    {"dll", kFileKindProgram},
};

CString GetFileExtension(const char* path) {
    if (path == nullptr) {
        return CString();
    }
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/') {
            name = p + 1;
        }
    }
    // The search starts after the last separator: "site.old\readme" has no extension, and
    // "a.tar.gz" has "gz".
    const char* dot = nullptr;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p == '.') {
            dot = p;
        }
    }
    return dot != nullptr ? CString(dot + 1) : CString();
}

int GetFileKind(const char* path) {
    if (path == nullptr) {
        return kFileKindOther;
    }
    const CString extension = GetFileExtension(path);
    for (const FileKindEntry& entry : FileKindTable) {
        if (AsciiCompareNoCase(entry.extension, extension) == 0) {
            return entry.kind;
        }
    }
    return kFileKindOther;
}

BOOL IsApplicationFile(const char* path) {
    return GetFileKind(path) == kFileKindApplication;
}

BOOL IsTextOrProjectFile(const char* path) {
    const int kind = GetFileKind(path);
    return kind == kFileKindText || kind == kFileKindProject;
}

BOOL IsClassFile(const char* path) {
    return GetFileKind(path) == kFileKindClass;
}

BOOL FindEditorForFile(const char* path, CString& program) {
    if (path == nullptr) {
        return FALSE;
    }
    if (GetFileKind(path) == kFileKindText && UseBuiltInEditor()) {
        // One byte more than the call may fill, and zeroed, so the text ends with a NUL even at
        // full length.
        char buffer[MAX_PATH + 1] = {};
        GetModuleFileName(nullptr, buffer, MAX_PATH);
        program = buffer;
        return TRUE;
    }
    // No per-file associations on the desktop: its open command picks the program.
    program = corvane::win::ShellOpenCommand().c_str();
    return TRUE;
}
