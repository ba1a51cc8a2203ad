#pragma once
// The snippet libraries on disk: which library files the snippet tree shows ("snippets.ini"),
// where the user's two writable libraries live, their default copies, the one-time import of
// the folders of text files that earlier versions kept, and the write of a user library from
// the tree's branch.
//
// Paths are the program's stored form (Windows-1252, '\' separators) and meet the disk through
// base/paths.h. The user's profile folder is the per-user data folder; the user's
// snippet folder is its "Corvane\" subfolder. The program folder holds the shipped defaults
// ("Snippets\MySnippets.xml", "Snippets\builders.xml") and the installation folder
// "snippets.ini"; the shell passes both, being the one that knows where the program lies.
//
// A file that cannot be read is skipped and reported (Problems(), and the log); everything
// else still loads.
//
// Thread-safety: none; used by the snippet view on the user-interface thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/text.h"
#include "studio/texteditor/core/snippet_cache.h"

constexpr char kUserLibraryLabel[] = "My Snippets";
constexpr char kBuildersLibraryLabel[] = "Builder Snippets";
constexpr char kUserLibraryFile[] = "MySnippets.xml";
constexpr char kBuildersLibraryFile[] = "builders.xml";
constexpr char kSnippetIniFile[] = "snippets.ini";
// The image of a library's top-level folder when its section names none: the folder image.
constexpr int32_t kDefaultLibraryImage = 3;

// The per-user data folder in stored form with a trailing backslash; false when it cannot be
// had or cannot be stored.
bool GetUserProfileFolder(CText& folder);
// The profile folder followed by "Corvane\".
CText UserSnippetFolderOf(const CText& profileFolder);
// The file of the library of a record's kind: the user's snippet folder and "MySnippets.xml"
// (kind 0) or "builders.xml" (kind 3); empty for any other kind, which ships with the program.
CText LibraryFileOfKind(const CText& profileFolder, int32_t kind);

// The target of a shortcut in an old folder (stored form), or empty when it cannot be
// resolved. The shell passes its own resolver (symbolic links and desktop links); without one,
// symbolic links are followed and other shortcut files are skipped.
using ShortcutResolver = std::function<CText(const CText& linkPath)>;

struct SnippetLocations {
    // Each in stored form, ending with a backslash.
    CText profileFolder;
    CText programFolder;
    CText installFolder;
};

// One library listed in "snippets.ini" and loaded.
struct SnippetLibrary {
    // The key of [SNIPPETS] in upper case: the library's section.
    std::string section;
    int32_t image = kDefaultLibraryImage;
    CText path;
    std::unique_ptr<SnippetCache> cache;
};

struct SnippetLibraryProblem {
    CText path;
    std::string reason;
};

// One item of a tree branch in pre-order: the item's record and the index, in the same list,
// of its folder (-1 for the top-level folder, the first item).
struct SnippetBranchItem {
    const SnippetObject* record = nullptr;
    int parent = -1;
};

class SnippetLibraryFiles {
public:
    explicit SnippetLibraryFiles(SnippetLocations locations);

    const SnippetLocations& GetLocations() const { return locations_; }
    CText GetUserSnippetFolder() const { return UserSnippetFolderOf(locations_.profileFolder); }

    // Makes the user's snippet folder, then gives the user each missing library file: the
    // import of the old folder when there is one, else a copy of the shipped default. An
    // existing file is never replaced.
    void PrepareUserLibraries(const ShortcutResolver& resolve = nullptr);

    // Every library of "snippets.ini" whose file exists and loads, in the file's order. A
    // library listed again (same section or same file) is loaded once.
    std::vector<SnippetLibrary> LoadSnippetLibraries();
    // Sets the cache's path and loads it; false (reported) when the file cannot be loaded.
    bool LoadLibraryFile(SnippetCache& cache, const CText& path);
    // A SnippetDataPath value as a file path: ".\%userdir%\" stands for the profile folder
    // when the value names "%userdir%"; any other value is relative to the program folder.
    CText ResolveDataPath(const CText& value) const;

    // Converts the old folder profileFolder + folderName into the library file; the result of
    // the save.
    bool ImportOldFolder(const CText& folderName, const CText& filePath, int32_t kind,
                         const ShortcutResolver& resolve = nullptr);

    // The file of a top-level folder's label ("My Snippets", "Builder Snippets", ASCII case
    // ignored); empty for any other library, which is never written.
    CText LibraryFileForLabel(const char* label) const;
    // Writes the library of the branch (first item the top-level folder) into the file its
    // label names, tags included. False when the label names no writable library, an item's
    // folder does not come before it, or the save fails; the file on disk is then unchanged.
    bool SaveLibrary(const std::vector<SnippetBranchItem>& branch);

    const std::vector<SnippetLibraryProblem>& Problems() const { return problems_; }

private:
    void Report(const CText& path, const std::string& reason);
    bool CopyDefault(const char* fileName);
    void ImportFolder(const CText& name, const CText& folderPath, int32_t kind,
                      SnippetFolder* parent, SnippetCache& cache, const ShortcutResolver& resolve,
                      std::set<std::string>& walk);
    void ImportTextFile(const CText& path, const CText& baseName, int32_t kind,
                        SnippetFolder* parent, SnippetCache& cache);

    SnippetLocations locations_;
    std::vector<SnippetLibraryProblem> problems_;
};
