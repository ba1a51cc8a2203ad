#pragma once
// One project of the folder provider's "server": a folder holding an index of the controlled
// files (their versions, check-out and deletion) and the content of every version.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace corvane::scc {

struct FileVersion {
    int number = 0;
    std::string user;
    int64_t time = 0;  // seconds since the epoch
    std::string comment;
};

struct ControlledFile {
    int id = 0;        // names the content files, so that any file name can be stored
    std::string name;  // relative to the project's local folder, '/' separated
    bool deleted = false;
    std::string holder;  // the user who has it checked out, "" when nobody has
    int64_t checkoutTime = 0;
    std::string checkoutComment;
    std::vector<FileVersion> versions;  // oldest first

    int LatestVersion() const { return versions.empty() ? 0 : versions.back().number; }
};

// The index is read when the project is opened and written only by Save. The project folder's
// lock is held from Open until destruction, so one context's read, change and write of the index
// never interleaves with another's, in this process or in another.
class FolderProject {
public:
    FolderProject() = default;
    ~FolderProject();
    FolderProject(const FolderProject&) = delete;
    FolderProject& operator=(const FolderProject&) = delete;

    static bool Exists(const std::filesystem::path& folder);
    // Creates the folder and an empty index; an existing project is left as it is.
    static bool Create(const std::filesystem::path& folder);

    // Locks the project and reads its index; false when there is none or it cannot be read.
    bool Open(const std::filesystem::path& folder);

    ControlledFile* Find(const std::string& name);
    ControlledFile& Add(const std::string& name);
    // Stores the content first, so the index never names a version whose content is missing.
    bool AddVersion(ControlledFile& file, const std::string& user, const std::string& comment,
                    const std::string& content);
    bool ReadLatest(const ControlledFile& file, std::string* content) const;

    // Writes the index through a temporary file in the project folder.
    bool Save() const;

private:
    bool Lock(const std::filesystem::path& folder);
    bool Parse(const std::string& text);
    std::filesystem::path ContentPath(int id, int number) const;

    std::filesystem::path folder_;
    int lock_ = -1;
    std::deque<ControlledFile> files_;  // a deque keeps references valid while files are added
};

// ---- Helpers shared with the entry points ----

// The number in decimal. std::to_string would leave a unique symbol in the module (its digit
// table), and a module with one can never be unloaded.
std::string Decimal(long long number);

bool ReadFileBytes(const std::filesystem::path& path, std::string* bytes);
// Replaces the file (creating its folder when needed) by writing a temporary file beside it and
// renaming it over the old one: readers see the old content or the new, never a part.
bool ReplaceFile(const std::filesystem::path& path, const std::string& bytes);
// Adds the owner's write bit, or removes every write bit.
bool SetWritable(const std::filesystem::path& path, bool writable);

}  // namespace corvane::scc
