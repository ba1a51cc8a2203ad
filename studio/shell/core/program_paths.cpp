/*
 * Finds the program's read-only files by building stored paths and testing them on disk. Only the
 * existence check converts a path to native form. ProgramFilePath joins its cleaned-up argument to
 * ProgramFolder and returns the first candidate that exists.
 */
#include "studio/shell/core/program_paths.h"

#include <sys/stat.h>

#include <string>

#include "base/paths.h"
#include "engine/java_vm_host.h"

namespace {

std::string WithoutLeadingSeparator(LPCSTR lpszRelative) {
    std::string relative = lpszRelative != nullptr ? lpszRelative : "";
    // Removes all leading separators, since ProgramFolder already ends with one: "\tod.tip"
    // becomes "tod.tip".
    while (!relative.empty() && (relative.front() == '\\' || relative.front() == '/'))
        relative.erase(relative.begin());
    return relative;
}

}  // namespace

bool StoredFileExists(const CString& stored) {
    struct stat info {};
    const std::string native = ToNativePath(static_cast<LPCSTR>(stored));
    // A folder of the same name does not count as the file.
    return !native.empty() && ::stat(native.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

CString ProgramFolder() {
    std::string folder = ToStoredPath(GetProgramFolder());
    // ProgramFilePath relies on this final backslash when it cuts off the last character.
    if (folder.empty() || folder.back() != '\\')
        folder += '\\';
    return CString(folder.c_str());
}

CString ProgramFilePath(LPCSTR lpszRelative) {
    std::string relative = WithoutLeadingSeparator(lpszRelative);
    for (char& c : relative) {
        if (c == '/')
            c = '\\';
    }
    const CString folder = ProgramFolder();
    const CString beside = folder + relative.c_str();
    if (StoredFileExists(beside))
        return beside;
    // <prefix>/lib/corvane-studio/program -> <prefix>/share/corvane-studio/
    CString parent = folder.Left(folder.GetLength() - 1);
    parent = parent.Left(parent.ReverseFind('\\'));
    parent = parent.Left(parent.ReverseFind('\\') + 1);
    const CString shared = parent + "share\\corvane-studio\\" + relative.c_str();
    if (StoredFileExists(shared))
        return shared;
    return beside;
}
