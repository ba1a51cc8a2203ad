/*
 * Works out where the per-user files live and puts folders and whole files on disk. ConfigDir and
 * DataDir ask OverrideDir first; when it gives nothing, XdgDir takes an absolute XDG variable or a
 * folder below the home directory and adds the studio's folder name. The lookups keep no state, so
 * a change in the environment shows in the next call. The two writers report failure as false, and
 * WriteFileAtomically expects the folder to be there already.
 */
#include "platform/registry/locations.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace corvane {
namespace {

constexpr const char* kFolderName = "corvane-studio";

std::string NonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string StripTrailingSlashes(std::string path) {
    // Stops at one character so that "/" stays the root and does not become an empty path.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string HomeDir() {
    std::string home = NonEmptyEnv("HOME");
    if (!home.empty())
        return StripTrailingSlashes(home);
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    // Reached when HOME is unset or empty. A missing user entry returns 0 with a null `found`, so
    // both are tested.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
        return StripTrailingSlashes(found->pw_dir);
    return "/tmp";
}

// An XDG variable counts only when it holds an absolute path.
std::string XdgDir(const char* variable, const char* fallbackBelowHome) {
    std::string base = NonEmptyEnv(variable);
    if (base.empty() || base.front() != '/')
        base = HomeDir() + fallbackBelowHome;
    return StripTrailingSlashes(base) + "/" + kFolderName;
}

std::string OverrideDir() {
    std::string home = NonEmptyEnv("CORVANE_HOME");
    return home.empty() ? home : StripTrailingSlashes(home);
}

bool IsDirectory(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string ConfigDir() {
    std::string home = OverrideDir();
    return home.empty() ? XdgDir("XDG_CONFIG_HOME", "/.config") : home;
}

std::string DataDir() {
    std::string home = OverrideDir();
    return home.empty() ? XdgDir("XDG_DATA_HOME", "/.local/share") : home;
}

bool EnsureDirectory(const std::string& path) {
    if (path.empty())
        return false;
    if (IsDirectory(path))
        return true;
    // Walk from the top so every missing parent is made in turn.
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        std::string prefix = path.substr(0, slash);
        // EEXIST is fine here: the prefix was there before, or another process made it a moment
        // ago.
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    // EEXIST is also what mkdir reports for a plain file of that name, so the final answer comes
    // from a fresh look.
    return IsDirectory(path);
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned mode) {
    static std::atomic<unsigned> counter{0};
    // O_EXCL with a name of our own: the mode passes through the umask like any new file.
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // The process id separates processes and the counter separates threads and retries, so a
        // leftover file of the same name just costs another attempt.
        temp = path + ".tmp-" + std::to_string(::getpid()) + "-" +
               std::to_string(counter.fetch_add(1));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;

    bool ok = true;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        // A write may take fewer bytes than asked, so the loop goes on from where it stopped.
        done += static_cast<size_t>(n);
    }
    if (ok && ::fsync(fd) != 0)
        ok = false;
    // Some file systems report a failed write as late as close, so this has to be checked before
    // the rename makes the new file visible.
    if (::close(fd) != 0)
        ok = false;
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0)
        ok = false;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

}  // namespace corvane
