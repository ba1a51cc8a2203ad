/*
 * Builds and reads the server name of a Branch target and puts together the list of files it can
 * point to. BuildBranchDocumentName joins a prefix and a file name, and ReadBranchPrefix takes
 * them apart again with the target's path as its guide. BranchFileList fills a sorted list through
 * InsertBranchPathSorted, and BranchEntryOfPath turns a path into a position in that list, with 0
 * kept for the source file.
 */
#include "studio/editors/core/branch_targets.h"

#include <algorithm>
#include <cstring>

#include "studio/editors/core/action_tree_model.h"

namespace corvane::editors {

namespace {

bool Contains(const std::vector<CString>& list, const CString& path) {
    return std::any_of(list.begin(), list.end(),
                       [&](const CString& entry) { return SameBranchPath(entry, path); });
}

}  // namespace

bool BranchPathSplits(LPCSTR lpszPath) {
    const CString path(lpszPath != nullptr ? lpszPath : "");
    // The bounds leave out the first and last character: "a/b" splits, "/a" and "a/" do not.
    for (int i = 1; i + 1 < path.GetLength(); ++i) {
        if (path[i] == '/' || path[i] == '\\')
            return true;
    }
    return false;
}

bool SameBranchPath(LPCSTR lpszA, LPCSTR lpszB) {
    return std::strcmp(lpszA != nullptr ? lpszA : "", lpszB != nullptr ? lpszB : "") == 0;
}

CString BuildBranchDocumentName(LPCSTR lpszFileName, BranchServerPlace place, LPCSTR lpszPrefix) {
    const CString name(lpszFileName != nullptr ? lpszFileName : "");
    switch (place) {
        case BranchServerPlace::kSame:
            return CString(kBranchSameFolderPrefix) + name;
        case BranchServerPlace::kOther: {
            CString prefix(lpszPrefix != nullptr ? lpszPrefix : "");
            // "docs" and "a.taf" give "docs/a.taf"; an empty prefix gets no separator, so the bare
            // name comes out.
            if (!prefix.IsEmpty()) {
                const char last = prefix[prefix.GetLength() - 1];
                if (last != '/' && last != '\\' && last != '>')
                    prefix += '/';
            }
            return prefix + name;
        }
        case BranchServerPlace::kNone:
            break;
    }
    return name;
}

CString ReadBranchPrefix(LPCSTR lpszDocumentName, LPCSTR lpszTargetPath, LPCSTR lpszSourcePath) {
    const CString document(lpszDocumentName != nullptr ? lpszDocumentName : "");
    const CString target(lpszTargetPath != nullptr ? lpszTargetPath : "");
    if (document.IsEmpty() || target.IsEmpty() || SameBranchPath(target, lpszSourcePath) ||
        !BranchPathSplits(target))
        return CString();
    const CString name = LastPathPart(target);
    if (document == CString(kBranchSameFolderPrefix) + name)
        return kBranchSameFolderPrefix;
    // The name is matched without regard to case, but the prefix comes back as stored:
    // "docs/A.taf" for a target "x/a.taf" gives "docs/". A DocumentName no longer than the file
    // name has no prefix.
    if (document.GetLength() > name.GetLength() &&
        document.Right(name.GetLength()).CompareNoCase(name) == 0)
        return document.Left(document.GetLength() - name.GetLength());
    return CString();
}

void InsertBranchPathSorted(std::vector<CString>& list, const CString& path) {
    // The first path goes in even when it does not split, as there is nothing to order it against.
    if (list.empty()) {
        list.push_back(path);
        return;
    }
    if (!BranchPathSplits(path))
        return;
    const CString name = LastPathPart(path);
    // Entries that do not split are passed over as insertion points. Among equal names the new
    // path lands before those already there.
    const auto at = std::find_if(list.begin(), list.end(), [&](const CString& entry) {
        return BranchPathSplits(entry) && LastPathPart(entry).CompareNoCase(name) >= 0;
    });
    list.insert(at, path);
}

std::vector<CString> BranchFileList(const std::vector<CString>& projectFiles,
                                    std::vector<CString>& extraFiles, const CString& sourcePath,
                                    const CString& rememberedSelection) {
    std::vector<CString> list;
    for (const CString& path : projectFiles) {
        if (!SameBranchPath(path, sourcePath))
            InsertBranchPathSorted(list, path);
    }
    // This changes the caller's extraFiles, so the remembered path is still there when the same
    // vector is passed again.
    if (!rememberedSelection.IsEmpty() && !Contains(list, rememberedSelection) &&
        !Contains(extraFiles, rememberedSelection) &&
        !SameBranchPath(rememberedSelection, sourcePath))
        InsertBranchPathSorted(extraFiles, rememberedSelection);
    for (const CString& path : extraFiles) {
        // The project files are tested as well as the list, because the list lacks the source file
        // and any path that InsertBranchPathSorted dropped; neither may come back in through the
        // extra files.
        if (!Contains(projectFiles, path) && !Contains(list, path))
            list.push_back(path);
    }
    return list;
}

int BranchEntryOfPath(const CString& path, const CString& sourcePath,
                      const std::vector<CString>& fileList) {
    if (path.IsEmpty() || SameBranchPath(path, sourcePath))
        return 0;
    for (size_t i = 0; i < fileList.size(); ++i) {
        // Moves the index up by one, since entry 0 stands for the source file: the first listed
        // file is entry 1.
        if (SameBranchPath(fileList[i], path))
            return static_cast<int>(i) + 1;
    }
    return -1;
}

}  // namespace corvane::editors
