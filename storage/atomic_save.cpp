/*
 * Saves a file object into a fresh temporary beside the target and renames it into place only
 * after the content has been written and synced. One status value carries the outcome through
 * save, sync and rename; at the end it decides whether the temporary is unlinked or has become the
 * target.
 */
#include "storage/atomic_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "storage/disk_file.h"
#include "storage/storage_status.h"
#include "storage/zelta_file.h"

namespace {

// "a/b" gives "a", "b" gives "." and "/b" gives "/".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The permissions the new file gets: those of the file it replaces, or what a new file would get.
mode_t TargetMode(const std::string& path) {
    struct stat existing;
    if (::stat(path.c_str(), &existing) == 0)
        return existing.st_mode & 07777;
    // The mask can only be read by setting it, so it is put straight back; 022 yields mode 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

uint16_t SaveZeltaFileAtomically(TZeltaFile& file, const std::string& path, bool runOnly,
                                 bool asXml) {
    if (path.empty())
        return kStorageNoFile;
    const std::string folder = FolderOf(path);
    std::string pattern = folder + "/." + BaseNameOf(path) + ".XXXXXX";
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return kStorageFileFailed;
    ::fchmod(fd, TargetMode(path));
    FILE* stream = ::fdopen(fd, "wb");
    if (stream == nullptr) {
        ::close(fd);
        ::unlink(temporary.data());
        return kStorageFileFailed;
    }

    TDataFile out(stream);
    CText name(path.c_str());
    out.SetName(name);
    uint16_t status = file.Save(&out, runOnly, asXml);
    if (status == kStorageOk)
        status = out.Sync();
    out.Close();
    // rename replaces the target in one step only within one file system, hence the temporary in
    // the same folder.
    if (status == kStorageOk && std::rename(temporary.data(), path.c_str()) != 0)
        status = kStorageFileFailed;
    if (status != kStorageOk) {
        ::unlink(temporary.data());
        return status;
    }
    // Makes the rename itself durable; its outcome is not reported.
    SyncFolder(folder);
    return kStorageOk;
}
