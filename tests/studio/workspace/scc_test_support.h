#pragma once
// What the source-control tests share: the name under which the folder provider is installed,
// and whether a working copy is writable, which is how checking out and in shows on disk.

#include <filesystem>
#include <string>

namespace corvane::test {

inline constexpr const char* kFolderProviderName = "Corvane Folder Provider";

inline bool IsOwnerWritable(const std::string& path) {
    namespace fs = std::filesystem;
    return (fs::status(path).permissions() & fs::perms::owner_write) != fs::perms::none;
}

}  // namespace corvane::test
