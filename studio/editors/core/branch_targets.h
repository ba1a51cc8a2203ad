#pragma once
// The rules of the Branch editor that need no window: where a target file lies on the server
// (the DocumentName written and read back), the files the editor offers and their order, and
// which entry of its file list a path has.
//
// Paths compare as the file system does (exactly); file names split at either separator; the
// file list is ordered by file name without regard to letter case.
//
// Thread-safe (pure functions).

#include <vector>

#include "platform/core/afx_string.h"

namespace corvane::editors {

// The server's prefix for a target beside the source file.
constexpr char kBranchSameFolderPrefix[] = "<@CGIPATH><@APPFILEPATH>";

// Where the server finds the target file: beside the source, under a typed prefix, or not said.
enum class BranchServerPlace { kNone, kSame, kOther };

// A separator with a non-empty text on both sides.
bool BranchPathSplits(LPCSTR lpszPath);
bool SameBranchPath(LPCSTR lpszA, LPCSTR lpszB);

// The DocumentName of a target in another file: the prefix of the place, then the file name. A
// typed prefix that ends in neither "/", "\" nor ">" (a meta tag) gets a "/" before the name.
CString BuildBranchDocumentName(LPCSTR lpszFileName, BranchServerPlace place, LPCSTR lpszPrefix);
// The prefix a stored DocumentName holds before the target's file name; empty for none (no
// target in another file, or a DocumentName that does not end with the file name).
CString ReadBranchPrefix(LPCSTR lpszDocumentName, LPCSTR lpszTargetPath, LPCSTR lpszSourcePath);

// Inserts the path before the first entry whose file name is not less (case-blind), or at the
// end; into a non-empty list a path that does not split goes nowhere.
void InsertBranchPathSorted(std::vector<CString>& list, const CString& path);

// The paths of the file drop-down after "(Current)": the project's application files other than
// the source, sorted by file name, then the extra files that are not in the project, in their
// order. A remembered selection in neither list joins the extra files first.
std::vector<CString> BranchFileList(const std::vector<CString>& projectFiles,
                                    std::vector<CString>& extraFiles, const CString& sourcePath,
                                    const CString& rememberedSelection);
// 0 for the source path, the 1-based position in the file list, -1 when it has none.
int BranchEntryOfPath(const CString& path, const CString& sourcePath,
                      const std::vector<CString>& fileList);

}  // namespace corvane::editors
