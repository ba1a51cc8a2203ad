// The file functions over POSIX calls, names converted by the foundation path helper.

#include "platform/core/file_api.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <link.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/paths.h"

namespace {

// One value per thread, so a failure on one thread never overwrites the code another is about to
// read. Most calls here set it on success too, because callers tell an ambiguous return value
// apart by reading it.
thread_local DWORD tLastError = 0;

// 1601-01-01 to 1970-01-01 is 369 years with 89 leap days: 134774 days, times 86400 gives
// 11644473600 seconds.
constexpr int64_t kUnixEpochIn1601Seconds = 11644473600LL;
// A FILETIME counts units of 100 nanoseconds, so ten million make a second.
constexpr int64_t kTicksPerSecond = 10000000LL;

// ---------------------------------------------------------------------------------------------
// The handle table

std::mutex gTableLock;
// Callers hold gTableLock for as long as they use the returned map or an iterator into it. The map
// is allocated once and not destroyed at exit, so code that runs during static destruction can
// still look up or close handles.
std::unordered_map<uintptr_t, std::shared_ptr<corvane::win::KernelObject>>& Table() {
    static auto* table =
        new std::unordered_map<uintptr_t, std::shared_ptr<corvane::win::KernelObject>>();
    return *table;
}
// Multiples of 4 from 0x1000: never null, never INVALID_HANDLE_VALUE, never reused.
uintptr_t gNextHandle = 0x1000;

// Owns a POSIX descriptor and closes it when the last shared_ptr goes. Since ObjectOfHandle hands
// out shared_ptrs, a CloseHandle on another thread during a read or write removes the table entry
// at once but leaves the descriptor open until that call has finished with it.
class DescriptorObject : public corvane::win::KernelObject {
public:
    DescriptorObject(int descriptor, bool writeThrough)
        : descriptor_(descriptor), writeThrough_(writeThrough) {}
    ~DescriptorObject() override { ::close(descriptor_); }
    int Descriptor() const override { return descriptor_; }
    bool WriteThrough() const { return writeThrough_; }

private:
    int descriptor_;
    bool writeThrough_;
};

// A finished directory listing plus the index of the entry FindNextFile hands out next. It holds
// no open directory, so files created or deleted after FindFirstFile do not change the results.
class SearchObject : public corvane::win::KernelObject {
public:
    std::vector<WIN32_FIND_DATA> found;
    size_t next = 0;
};

// Returns FALSE so that a BOOL function can set the error and leave in one statement. Callers with
// another failure value call it for the side effect and return their own.
BOOL Fail(DWORD error) {
    tLastError = error;
    return FALSE;
}

// The error number is taken by value, so the stat that ErrorOfErrno may make cannot disturb it.
// Pass the path where a missing file and a missing folder should give different codes; without it
// ENOENT becomes ERROR_FILE_NOT_FOUND.
BOOL FailErrno(int error, const std::string& nativePath = {}) {
    return Fail(
        corvane::win::ErrorOfErrno(error, nativePath.empty() ? nullptr : nativePath.c_str()));
}

// Clears the error left by an earlier call, so it must be the last step of a successful path.
BOOL Succeed() {
    tLastError = ERROR_SUCCESS;
    return TRUE;
}

// Read-only means that no write bit is set for anyone: 0444 and 0555 are, 0644 and 0464 are not.
// The test looks at the mode alone and not at whether this process could write.
bool IsReadOnlyMode(mode_t mode) {
    return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// The part after the last separator of a native path.
std::string_view NameOf(std::string_view native) {
    const size_t slash = native.find_last_of('/');
    // A path that ends in a slash gives an empty name, which AttributesOf then treats as not
    // hidden.
    return slash == std::string_view::npos ? native : native.substr(slash + 1);
}

// Builds the attribute bits from the mode and the bare name. A regular file is reported as
// ARCHIVE, a leading dot as HIDDEN except for the entries "." and "..". Example: ".profile" with
// mode 0444 gives ARCHIVE, READONLY and HIDDEN together.
DWORD AttributesOf(const struct stat& st, std::string_view name) {
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode)) {
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    } else if (S_ISREG(st.st_mode)) {
        attributes |= FILE_ATTRIBUTE_ARCHIVE;
    }
    if (IsReadOnlyMode(st.st_mode)) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") {
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    }
    // NORMAL stands alone: it is given only when no other bit applies, for instance for a writable
    // socket or device.
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

// The birth time where the file system keeps one, else the last write time.
FILETIME CreationTimeOf(int directory, const char* path, const struct stat& st) {
    struct statx sx {};
    // The call can succeed on a file system that has no birth time, so the returned mask has to be
    // tested before stx_btime is used.
    if (statx(directory, path, 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
        return corvane::win::FileTimeOfUnix(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
    }
    return corvane::win::FileTimeOfUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

void SplitSize(uint64_t size, DWORD* high, DWORD* low) {
    *high = static_cast<DWORD>(size >> 32);
    *low = static_cast<DWORD>(size & 0xFFFFFFFF);
}

// Copies a stored-form result into a caller's buffer with the usual length rules.
DWORD CopyOut(const std::string& text, DWORD bufferLength, LPSTR buffer) {
    // The return value has two meanings. When the text does not fit or the buffer is null it is
    // the size needed with the NUL, otherwise the length without it. A five-character text needs 6
    // bytes: a length of 5 answers 6 and writes nothing, a length of 6 answers 5.
    if (buffer == nullptr || text.size() + 1 > bufferLength) {
        tLastError = ERROR_SUCCESS;
        return static_cast<DWORD>(text.size() + 1);
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    tLastError = ERROR_SUCCESS;
    return static_cast<DWORD>(text.size());
}

// The stored form of a native path handed back to a caller; sets the error when it has none.
std::optional<std::string> StoredResult(const std::string& native) {
    std::optional<std::string> stored = StoredNameOf(native);
    if (!stored) {
        tLastError = ERROR_NO_UNICODE_TRANSLATION;
    }
    return stored;
}

// Stricter than the lookup in ReadFile and WriteFile: seeking, sizes, times and flushing accept
// only a DescriptorObject. A search handle or another kind of object is found in the table but
// fails the cast, so the error is set here for that case as well.
std::shared_ptr<DescriptorObject> DescriptorOf(HANDLE file) {
    auto object = std::dynamic_pointer_cast<DescriptorObject>(corvane::win::ObjectOfHandle(file));
    if (!object) {
        tLastError = ERROR_INVALID_HANDLE;
    }
    return object;
}

// A single write may take fewer bytes than asked, as with pipes or a nearly full disk, so the loop
// goes on from where the last one stopped. On false, errno tells the reason, though part of the
// data may already be out. A count of 0 succeeds without a system call.
bool WriteAll(int descriptor, const char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t n = ::write(descriptor, bytes, count);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                // A write that returns 0 does not set errno. Giving it a value here keeps callers
                // from reporting a stale one.
                errno = ENOSPC;
            }
            return false;
        }
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

// Blocks SIGPIPE for the calling thread while it lives, and takes back a SIGPIPE raised
// meanwhile: a write to a pipe whose reader is gone fails with EPIPE instead of ending the
// program.
class SigpipeGuard {
public:
    SigpipeGuard() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        // A SIGPIPE that was already pending belongs to someone else and must survive the guard.
        // This is therefore recorded before any write takes place.
        pendingBefore_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
    }
    ~SigpipeGuard() {
        sigset_t pending;
        // The signal has to be consumed before the mask is restored: once unblocked, a pending
        // SIGPIPE would be delivered and by default end the process. The zero timeout makes
        // sigtimedwait take the signal without waiting for one.
        if (!pendingBefore_ && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{0, 0};
            sigtimedwait(&pipe_, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

private:
    sigset_t pipe_;
    sigset_t previous_;
    bool pendingBefore_ = false;
};

// Copies the bytes, the permission bits and the last write time of one file to another path.
// The target is written in place (as CopyFile does), created when missing.
BOOL CopyNative(const std::string& from, const std::string& to, bool failIfExists) {
    struct stat source {};
    if (::stat(from.c_str(), &source) != 0) {
        return FailErrno(errno, from);
    }
    if (S_ISDIR(source.st_mode)) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    struct stat target {};
    if (::stat(to.c_str(), &target) == 0) {
        if (failIfExists) {
            return Fail(ERROR_FILE_EXISTS);
        }
        // Two different paths can name one file, through a hard link, a symbolic link or another
        // spelling. Opening the target with O_TRUNC would then empty the source before a byte is
        // read, so device and inode are compared first.
        if (target.st_dev == source.st_dev && target.st_ino == source.st_ino) {
            return Fail(ERROR_SHARING_VIOLATION);
        }
        if (S_ISDIR(target.st_mode) || IsReadOnlyMode(target.st_mode)) {
            return Fail(ERROR_ACCESS_DENIED);
        }
    }
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return FailErrno(errno, from);
    }
    // O_EXCL repeats the existence check inside the kernel, so with failIfExists a target that
    // appears after the stat above is not overwritten.
    const int out = ::open(
        to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (failIfExists ? O_EXCL : 0), 0666);
    if (out < 0) {
        // Saved because the close that follows may change errno.
        const int error = errno;
        ::close(in);
        return FailErrno(error, to);
    }
    char block[65536];
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(in, block, sizeof block);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0) {
            break;
        }
        if (!WriteAll(out, block, static_cast<size_t>(n))) {
            error = errno;
            break;
        }
    }
    ::close(in);
    // The mode is set only after the data is written and by descriptor, so a read-only source can
    // be copied and the umask does not trim the bits. The times come last because each write moves
    // the modification time to now.
    if (error == 0) {
        ::fchmod(out, source.st_mode & 07777);
        const struct timespec times[2] = {source.st_atim, source.st_mtim};
        ::futimens(out, times);
    }
    // Some file systems report a delayed write error only at close, so its result counts as part
    // of the copy. An earlier error is kept in preference.
    if (::close(out) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        return FailErrno(error, to);
    }
    return Succeed();
}

// The high half is widened before the shift; shifting a 32-bit value by 32 would be undefined.
int64_t TicksOf(const FILETIME& time) {
    return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) |
                                time.dwLowDateTime);
}

FILETIME FileTimeOfTicks(int64_t ticks) {
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) & 0xFFFFFFFF);
    time.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
    return time;
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so that a leap day is the last day of its year and month
    // lengths follow one formula. January and February therefore belong to the year before.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years or 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // Trace for 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080; 584388 + 135080 -
    // 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, with the same March-based years. For day 0, doe is 135080, yoe 369
// and doy 306; mp is then 1532 / 153 = 10, which maps to month 1, day 1, and the year goes from
// 1969 to 1970 because the month is January.
void CivilFromDays(int64_t z, int64_t* year, unsigned* month, unsigned* day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days gathered so far in the era, one per 1460 days, less one per century,
    // before dividing by 365. Without this the last days of a cycle would land in the following
    // year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *day = doy - (153 * mp + 2) / 5 + 1;
    *month = mp < 10 ? mp + 3 : mp - 9;
    *year = static_cast<int64_t>(yoe) + era * 400 + (*month <= 2);
}

// The local zone's offset from UTC in seconds at a Unix time.
int64_t LocalOffsetAt(int64_t unixSeconds) {
    const time_t t = static_cast<time_t>(unixSeconds);
    struct tm local {};
    if (localtime_r(&t, &local) == nullptr) {
        // A time that localtime_r cannot represent is treated as UTC.
        return 0;
    }
    return local.tm_gmtoff;
}

// Refuses control characters and the wildcard, quote, angle bracket and pipe characters.
// Separators and the colon pass, since whole paths are tested and not just names.
bool HasRefusedCharacter(std::string_view stored) {
    for (char c : stored) {
        const auto byte = static_cast<unsigned char>(c);
        // The cast keeps bytes from 0x80 up from counting as negative and so as control
        // characters. The first test also catches NUL, for which strchr would find the terminator
        // of its list.
        if (byte < 0x20 || std::strchr("*?\"<>|", c) != nullptr) {
            return true;
        }
    }
    return false;
}

// Fills a search result for a directory entry; false when it vanished meanwhile.
bool FillFound(int directory, const char* nativeName, const std::string& stored,
               WIN32_FIND_DATA* data) {
    struct stat st {};
    // Links are followed, so an entry shows the size and times of its target. If that fails, as
    // for a dangling link, the link itself is described, and only when this fails too is the entry
    // given up.
    if (::fstatat(directory, nativeName, &st, 0) != 0 &&
        ::fstatat(directory, nativeName, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    *data = WIN32_FIND_DATA();
    data->dwFileAttributes = AttributesOf(st, nativeName);
    data->ftCreationTime = CreationTimeOf(directory, nativeName, st);
    data->ftLastAccessTime = corvane::win::FileTimeOfUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    data->ftLastWriteTime = corvane::win::FileTimeOfUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    SplitSize(S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size), &data->nFileSizeHigh,
              &data->nFileSizeLow);
    // The caller must already have checked that the name is shorter than MAX_PATH; the copy
    // includes the NUL and has no bound of its own.
    std::memcpy(data->cFileName, stored.c_str(), stored.size() + 1);
    return true;
}

// The file of a handle dlopen gave, or "". The loaded objects are listed first and asked for
// their handles afterwards: dlopen may not run inside dl_iterate_phdr.
std::string LibraryOfHandle(void* handle) {
    std::vector<std::string> loaded;
    ::dl_iterate_phdr(
        [](dl_phdr_info* object, size_t, void* context) {
            // The main program is listed with an empty name and is left out here; IsProgramHandle
            // deals with it.
            if (object->dlpi_name != nullptr && *object->dlpi_name != '\0') {
                static_cast<std::vector<std::string>*>(context)->push_back(object->dlpi_name);
            }
            return 0;
        },
        &loaded);
    for (const std::string& name : loaded) {
        // RTLD_NOLOAD gives the existing handle of a library that is already loaded and never
        // loads one. It still raises the reference count, hence the dlclose; afterwards the
        // pointer is only compared, not used.
        void* candidate = ::dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (candidate == nullptr) {
            continue;
        }
        ::dlclose(candidate);
        if (candidate == handle) {
            return name;
        }
    }
    return {};
}

// dlopen with a null name gives the handle of the main program. Its reference is given back at
// once, as only the pointer value is needed.
bool IsProgramHandle(void* handle) {
    void* program = ::dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD);
    if (program != nullptr) {
        ::dlclose(program);
    }
    return handle == program;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Errors, handles, names

DWORD GetLastError() {
    return tLastError;
}

void SetLastError(DWORD error) {
    tLastError = error;
}

namespace corvane::win {

// What an object without a wait of its own answers. DescriptorObject and SearchObject define none,
// so waiting on a file or search handle fails with ERROR_INVALID_HANDLE.
DWORD KernelObject::Wait(DWORD) {
    tLastError = ERROR_INVALID_HANDLE;
    return WAIT_FAILED;
}

// The table takes a share of the object, and the handle stays valid until CloseHandle or FindClose
// removes the entry. The last error is not touched, so callers set it themselves.
HANDLE AddHandle(std::shared_ptr<KernelObject> object) {
    std::lock_guard<std::mutex> guard(gTableLock);
    const uintptr_t value = gNextHandle;
    gNextHandle += 4;
    Table().emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

// Returns a share and not a bare pointer, so the object outlives a concurrent close. Null and
// INVALID_HANDLE_VALUE are never in the table and fail like any unknown handle. On success the
// last error stays as it was.
std::shared_ptr<KernelObject> ObjectOfHandle(HANDLE handle) {
    std::lock_guard<std::mutex> guard(gTableLock);
    const auto it = Table().find(reinterpret_cast<uintptr_t>(handle));
    if (it == Table().end()) {
        tLastError = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    return it->second;
}

// Takes over the descriptor: CloseHandle on the result closes it, so the caller must not close it
// as well.
HANDLE HandleOfDescriptor(int descriptor) {
    return AddHandle(std::make_shared<DescriptorObject>(descriptor, false));
}

// Maps errno to the nearest Windows code; the path matters only for ENOENT. Some callers replace
// single results, because the same errno means something else in their context, such as EEXIST
// from mkdir.
DWORD ErrorOfErrno(int error, const char* nativePath) {
    switch (error) {
        case 0:
            return ERROR_SUCCESS;
        case ENOENT: {
            if (nativePath != nullptr) {
                const std::string_view path(nativePath);
                const size_t slash = path.find_last_of('/');
                // POSIX reports a missing file and a missing folder alike, so the parent is
                // examined. For "/a/b/c.txt" it is "/a/b", for "/c.txt" it is "/", and for a bare
                // "c.txt" the current folder.
                const std::string folder = slash == std::string_view::npos ? std::string(".")
                                           : slash == 0                    ? std::string("/")
                                                        : std::string(path.substr(0, slash));
                struct stat st {};
                if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
                    return ERROR_PATH_NOT_FOUND;
                }
            }
            return ERROR_FILE_NOT_FOUND;
        }
        case ENOTDIR:
        case ELOOP:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
            return ERROR_ACCESS_DENIED;
        case EEXIST:
            return ERROR_FILE_EXISTS;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case ENOTEMPTY:
            return ERROR_DIR_NOT_EMPTY;
        case EXDEV:
            return ERROR_NOT_SAME_DEVICE;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return ERROR_DISK_FULL;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        case EBUSY:
        case EWOULDBLOCK:
            return ERROR_SHARING_VIOLATION;
        case EPIPE:
            return ERROR_BROKEN_PIPE;
        case EILSEQ:
            return ERROR_NO_UNICODE_TRANSLATION;
        default:
            return ERROR_GEN_FAILURE;
    }
}

// The entry point for names that come from callers. An empty result means failure with the last
// error already set, so callers return their failure value without setting another. Wildcards are
// refused here, which is why FindFirstFile converts only the folder part.
std::string NativePathOf(LPCSTR stored) {
    if (stored == nullptr) {
        tLastError = ERROR_PATH_NOT_FOUND;
        return {};
    }
    if (HasRefusedCharacter(stored)) {
        tLastError = ERROR_INVALID_NAME;
        return {};
    }
    std::string native = ToNativePath(stored);
    if (native.empty()) {
        tLastError = ERROR_PATH_NOT_FOUND;
    }
    return native;
}

// Shifts the epoch and scales to ticks; what is below 100 nanoseconds is dropped. Unix time 0
// becomes 116444736000000000. Times before 1601 have no FILETIME and are clamped to 0.
FILETIME FileTimeOfUnix(int64_t seconds, int64_t nanoseconds) {
    const int64_t ticks = (seconds + kUnixEpochIn1601Seconds) * kTicksPerSecond + nanoseconds / 100;
    return FileTimeOfTicks(ticks < 0 ? 0 : ticks);
}

// The remainder is taken before the epoch shift, while ticks count from 1601, so the nanoseconds
// are not negative even for dates before 1970. This is the form timespec requires.
void UnixOfFileTime(const FILETIME& time, int64_t* seconds, int64_t* nanoseconds) {
    const int64_t ticks = TicksOf(time);
    *seconds = ticks / kTicksPerSecond - kUnixEpochIn1601Seconds;
    *nanoseconds = (ticks % kTicksPerSecond) * 100;
}

}  // namespace corvane::win

using corvane::win::NativePathOf;

// ---------------------------------------------------------------------------------------------
// Files by handle

HANDLE CreateFile(LPCSTR fileName, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD creation,
                  DWORD flags, HANDLE) {
    // Share mode, security attributes and template file have no name in the signature and no
    // effect. The steps keep an order: translate the access and creation mode, look at what
    // exists, open, then wrap the descriptor in a handle.
    const std::string native = NativePathOf(fileName);
    if (native.empty()) {
        return INVALID_HANDLE_VALUE;
    }
    int posix = O_CLOEXEC;
    const bool reads = (access & GENERIC_READ) != 0;
    const bool writes = (access & GENERIC_WRITE) != 0;
    // Only the generic rights are looked at. When neither is asked for, the file is opened for
    // reading.
    posix |= reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
    switch (creation) {
        case CREATE_NEW:
            posix |= O_CREAT | O_EXCL;
            break;
        case CREATE_ALWAYS:
            posix |= O_CREAT | O_TRUNC;
            break;
        case OPEN_ALWAYS:
            posix |= O_CREAT;
            break;
        case TRUNCATE_EXISTING:
            if (!writes) {
                Fail(ERROR_INVALID_PARAMETER);
                return INVALID_HANDLE_VALUE;
            }
            posix |= O_TRUNC;
            break;
        case OPEN_EXISTING:
            break;
        default:
            Fail(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
    }
    struct stat st {};
    // Has to run before open, which may create the file; afterwards one could no longer tell
    // whether it was there.
    const bool existed = ::stat(native.c_str(), &st) == 0;
    // CREATE_NEW skips these checks so that O_EXCL decides. An existing file or folder is then
    // reported as ERROR_FILE_EXISTS and not as access denied.
    if (existed && creation != CREATE_NEW) {
        // Read-only is the mode's word, even for root; a folder is no file.
        if (S_ISDIR(st.st_mode) || (IsReadOnlyMode(st.st_mode) && writes)) {
            Fail(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
    }
    const int descriptor = ::open(native.c_str(), posix, 0666);
    if (descriptor < 0) {
        FailErrno(errno, native);
        return INVALID_HANDLE_VALUE;
    }
    const HANDLE handle = corvane::win::AddHandle(
        std::make_shared<DescriptorObject>(descriptor, (flags & FILE_FLAG_WRITE_THROUGH) != 0));
    // A successful open still carries a message here: with CREATE_ALWAYS or OPEN_ALWAYS,
    // ERROR_ALREADY_EXISTS tells the caller that the file was not new. The handle is valid in both
    // cases.
    tLastError = existed && (creation == CREATE_ALWAYS || creation == OPEN_ALWAYS)
                     ? ERROR_ALREADY_EXISTS
                     : ERROR_SUCCESS;
    return handle;
}

// Does one read and may return fewer bytes than asked. End of file is a success with *read at 0.
// Any object with a descriptor will do, not just files opened by CreateFile.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, LPVOID) {
    if (read != nullptr) {
        *read = 0;
    }
    const auto object = corvane::win::ObjectOfHandle(file);
    if (!object || object->Descriptor() < 0) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    if (buffer == nullptr && count > 0) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    ssize_t n;
    do {
        n = ::read(object->Descriptor(), buffer, count);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        // The handle was found, so EBADF here means that the descriptor was not opened for
        // reading. Turning it into EACCES reports ERROR_ACCESS_DENIED instead of an invalid
        // handle.
        return FailErrno(errno == EBADF ? EACCES : errno);
    }
    if (read != nullptr) {
        *read = static_cast<DWORD>(n);
    }
    return Succeed();
}

// Writes the whole buffer or fails: *written is either the full count or 0. Like ReadFile it
// accepts any object that has a descriptor.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPVOID) {
    if (written != nullptr) {
        *written = 0;
    }
    const auto object = corvane::win::ObjectOfHandle(file);
    if (!object || object->Descriptor() < 0) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    if (buffer == nullptr && count > 0) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    bool wrote;
    {
        // The guard is limited to the write itself, so that SIGPIPE is blocked no longer than
        // needed and the thread's mask is back before the result is looked at.
        SigpipeGuard guard;
        wrote = WriteAll(object->Descriptor(), static_cast<const char*>(buffer), count);
    }
    if (!wrote) {
        return FailErrno(errno == EBADF ? EACCES : errno);
    }
    const auto* stream = dynamic_cast<DescriptorObject*>(object.get());
    if (stream != nullptr && stream->WriteThrough()) {
        ::fsync(stream->Descriptor());
    }
    if (written != nullptr) {
        *written = count;
    }
    return Succeed();
}

BOOL FlushFileBuffers(HANDLE file) {
    const auto object = DescriptorOf(file);
    if (!object) {
        return FALSE;
    }
    // fsync answers EINVAL or EROFS for descriptors that cannot be synchronised, such as pipes.
    // There is nothing to flush then, so this counts as success.
    if (::fsync(object->Descriptor()) != 0 && errno != EINVAL && errno != EROFS) {
        return FailErrno(errno);
    }
    return Succeed();
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
    const auto object = DescriptorOf(file);
    if (!object) {
        return INVALID_SET_FILE_POINTER;
    }
    // With a high part the two halves form one 64-bit number and the low half is unsigned; without
    // it the low half is a signed distance. A distance of -1 thus means one byte back when
    // distanceHigh is null, but 4294967295 bytes forward when *distanceHigh is 0.
    const int64_t offset =
        distanceHigh != nullptr
            ? static_cast<int64_t>(
                  (static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                  static_cast<uint32_t>(distance))
            : static_cast<int64_t>(distance);
    const int whence = method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : SEEK_SET;
    if (method > FILE_END) {
        Fail(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    const off_t position = ::lseek(object->Descriptor(), static_cast<off_t>(offset), whence);
    if (position < 0) {
        Fail(errno == EINVAL ? ERROR_NEGATIVE_SEEK : corvane::win::ErrorOfErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh != nullptr) {
        *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(position) >> 32);
    }
    // 0xFFFFFFFF is both INVALID_SET_FILE_POINTER and a possible low half of a real position.
    // Callers can tell the two apart only because success clears the error.
    tLastError = ERROR_SUCCESS;
    return static_cast<DWORD>(static_cast<uint64_t>(position) & 0xFFFFFFFF);
}

// Makes the current position the end of the file, so it cuts a longer file and extends a shorter
// one with zero bytes. The position itself does not move.
BOOL SetEndOfFile(HANDLE file) {
    const auto object = DescriptorOf(file);
    if (!object) {
        return FALSE;
    }
    const off_t position = ::lseek(object->Descriptor(), 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(object->Descriptor(), position) != 0) {
        return FailErrno(errno == EBADF ? EACCES : errno);
    }
    return Succeed();
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
    const auto object = DescriptorOf(file);
    struct stat st {};
    if (!object || ::fstat(object->Descriptor(), &st) != 0) {
        if (object) {
            FailErrno(errno);
        }
        return INVALID_FILE_SIZE;
    }
    DWORD high = 0;
    DWORD low = 0;
    SplitSize(static_cast<uint64_t>(st.st_size), &high, &low);
    if (sizeHigh != nullptr) {
        *sizeHigh = high;
    }
    // As with SetFilePointer, the low half of a large size can equal INVALID_FILE_SIZE, and the
    // cleared error marks it as a real result.
    tLastError = ERROR_SUCCESS;
    return low;
}

BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite) {
    const auto object = DescriptorOf(file);
    struct stat st {};
    if (!object) {
        return FALSE;
    }
    if (::fstat(object->Descriptor(), &st) != 0) {
        return FailErrno(errno);
    }
    if (creation != nullptr) {
        struct statx sx {};
        // The empty path with AT_EMPTY_PATH asks about the descriptor itself. Without a recorded
        // birth time the last write time stands in, the same rule as in CreationTimeOf.
        if (statx(object->Descriptor(), "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 &&
            (sx.stx_mask & STATX_BTIME)) {
            *creation = corvane::win::FileTimeOfUnix(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
        } else {
            *creation = corvane::win::FileTimeOfUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        }
    }
    if (lastAccess != nullptr) {
        *lastAccess = corvane::win::FileTimeOfUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    }
    if (lastWrite != nullptr) {
        *lastWrite = corvane::win::FileTimeOfUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    }
    return Succeed();
}

// The creation time is accepted but not applied, as futimens has no place for it. A null pointer
// leaves that time unchanged.
BOOL SetFileTime(HANDLE file, const FILETIME*, const FILETIME* lastAccess,
                 const FILETIME* lastWrite) {
    const auto object = DescriptorOf(file);
    if (!object) {
        return FALSE;
    }
    struct timespec times[2];
    const FILETIME* given[2] = {lastAccess, lastWrite};
    for (int i = 0; i < 2; ++i) {
        if (given[i] == nullptr) {
            times[i].tv_sec = 0;
            // With UTIME_OMIT the kernel keeps the stored value and ignores tv_sec.
            times[i].tv_nsec = UTIME_OMIT;
            continue;
        }
        int64_t seconds = 0;
        int64_t nanoseconds = 0;
        corvane::win::UnixOfFileTime(*given[i], &seconds, &nanoseconds);
        times[i].tv_sec = static_cast<time_t>(seconds);
        times[i].tv_nsec = static_cast<long>(nanoseconds);
    }
    if (::futimens(object->Descriptor(), times) != 0) {
        return FailErrno(errno);
    }
    return Succeed();
}

BOOL CloseHandle(HANDLE object) {
    std::shared_ptr<corvane::win::KernelObject> dropped;
    {
        std::lock_guard<std::mutex> guard(gTableLock);
        const auto it = Table().find(reinterpret_cast<uintptr_t>(object));
        // Search handles belong to FindClose and are refused here, just as FindClose refuses the
        // others. The entry stays in the table.
        if (it == Table().end() || std::dynamic_pointer_cast<SearchObject>(it->second)) {
            return Fail(ERROR_INVALID_HANDLE);
        }
        dropped = std::move(it->second);
        Table().erase(it);
    }
    // The object goes outside the lock: a process object may still be reaping.
    dropped.reset();
    return Succeed();
}

// ---------------------------------------------------------------------------------------------
// Files by name

BOOL CopyFile(LPCSTR existingName, LPCSTR newName, BOOL failIfExists) {
    const std::string from = NativePathOf(existingName);
    if (from.empty()) {
        return FALSE;
    }
    const std::string to = NativePathOf(newName);
    if (to.empty()) {
        return FALSE;
    }
    return CopyNative(from, to, failIfExists != FALSE);
}

// Without MOVEFILE_REPLACE_EXISTING an existing target makes the move fail. A file may cross to
// another file system by copy and delete, a folder may not.
BOOL MoveFile(LPCSTR existingName, LPCSTR newName) {
    return MoveFileEx(existingName, newName, MOVEFILE_COPY_ALLOWED);
}

BOOL MoveFileEx(LPCSTR existingName, LPCSTR newName, DWORD flags) {
    const std::string from = NativePathOf(existingName);
    if (from.empty()) {
        return FALSE;
    }
    const std::string to = NativePathOf(newName);
    if (to.empty()) {
        return FALSE;
    }
    struct stat source {};
    // lstat looks at a link itself and not at its target, which matches rename: that moves the
    // link too.
    if (::lstat(from.c_str(), &source) != 0) {
        return FailErrno(errno, from);
    }
    struct stat target {};
    if (::lstat(to.c_str(), &target) == 0) {
        const bool same = target.st_dev == source.st_dev && target.st_ino == source.st_ino;
        if (!same) {
            if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
                return Fail(ERROR_ALREADY_EXISTS);
            }
            // Only a file replaces a file, and never a read-only one.
            if (S_ISDIR(target.st_mode) || S_ISDIR(source.st_mode) ||
                IsReadOnlyMode(target.st_mode)) {
                return Fail(ERROR_ACCESS_DENIED);
            }
        }
    }
    // RENAME_NOREPLACE lets the kernel refuse an existing target in the same step as the rename,
    // so one created after the check above is not lost.
    const unsigned int renameFlags = (flags & MOVEFILE_REPLACE_EXISTING) ? 0 : RENAME_NOREPLACE;
    int result = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), renameFlags);
    if (result != 0 && errno == EINVAL && renameFlags != 0) {
        // A file system without RENAME_NOREPLACE: the target was checked above.
        result = ::rename(from.c_str(), to.c_str());
    }
    if (result == 0) {
        if (flags & MOVEFILE_WRITE_THROUGH) {
            ::sync();
        }
        return Succeed();
    }
    // ErrorOfErrno would give ERROR_FILE_EXISTS; a move reports ERROR_ALREADY_EXISTS, the same
    // code as the check before the rename.
    if (errno == EEXIST) {
        return Fail(ERROR_ALREADY_EXISTS);
    }
    if (errno != EXDEV) {
        return FailErrno(errno, to);
    }
    // From here on the two paths lie on different file systems. Only a file is carried over, by
    // copying, and only if the caller allowed it.
    if (!(flags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(source.st_mode)) {
        return Fail(ERROR_NOT_SAME_DEVICE);
    }
    if (!CopyNative(from, to, (flags & MOVEFILE_REPLACE_EXISTING) == 0)) {
        return FALSE;
    }
    // The source goes only after the copy has fully succeeded. If the removal fails, both files
    // exist and the call reports failure.
    if (::unlink(from.c_str()) != 0) {
        return FailErrno(errno, from);
    }
    return Succeed();
}

BOOL DeleteFile(LPCSTR fileName) {
    const std::string native = NativePathOf(fileName);
    if (native.empty()) {
        return FALSE;
    }
    struct stat st {};
    if (::lstat(native.c_str(), &st) != 0) {
        return FailErrno(errno, native);
    }
    // POSIX lets a read-only file be unlinked if its folder is writable, so the Windows rule has
    // to be enforced by hand. A link is judged as a link: its own mode says nothing, and deleting
    // it leaves the target alone.
    if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && IsReadOnlyMode(st.st_mode))) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    if (::unlink(native.c_str()) != 0) {
        return FailErrno(errno, native);
    }
    return Succeed();
}

BOOL CreateDirectory(LPCSTR pathName, LPSECURITY_ATTRIBUTES) {
    const std::string native = NativePathOf(pathName);
    if (native.empty()) {
        return FALSE;
    }
    if (::mkdir(native.c_str(), 0777) != 0) {
        // Two codes differ from the general mapping: an existing name is ERROR_ALREADY_EXISTS, and
        // ENOENT from mkdir can only concern the parent path, never the new folder.
        return errno == EEXIST   ? Fail(ERROR_ALREADY_EXISTS)
               : errno == ENOENT ? Fail(ERROR_PATH_NOT_FOUND)
                                 : FailErrno(errno, native);
    }
    return Succeed();
}

BOOL RemoveDirectory(LPCSTR pathName) {
    const std::string native = NativePathOf(pathName);
    if (native.empty()) {
        return FALSE;
    }
    if (::rmdir(native.c_str()) != 0) {
        // POSIX allows either EEXIST or ENOTEMPTY for a folder that still has entries. EEXIST is
        // handled here and ENOTEMPTY in ErrorOfErrno, so both give ERROR_DIR_NOT_EMPTY.
        return errno == ENOTDIR  ? Fail(ERROR_DIRECTORY)
               : errno == EEXIST ? Fail(ERROR_DIR_NOT_EMPTY)
                                 : FailErrno(errno, native);
    }
    return Succeed();
}

DWORD GetCurrentDirectory(DWORD bufferLength, LPSTR buffer) {
    // With a null buffer and size 0 the C library allocates as much as the path needs, so no
    // length limit applies here; the result has to be freed.
    char* current = ::getcwd(nullptr, 0);
    if (current == nullptr) {
        FailErrno(errno);
        return 0;
    }
    const std::string native(current);
    std::free(current);
    const std::optional<std::string> stored = StoredResult(native);
    return stored ? CopyOut(*stored, bufferLength, buffer) : 0;
}

BOOL SetCurrentDirectory(LPCSTR pathName) {
    const std::string native = NativePathOf(pathName);
    if (native.empty()) {
        return FALSE;
    }
    if (::chdir(native.c_str()) != 0) {
        return errno == ENOTDIR ? Fail(ERROR_DIRECTORY) : FailErrno(errno, native);
    }
    return Succeed();
}

DWORD GetFileAttributes(LPCSTR fileName) {
    const std::string native = NativePathOf(fileName);
    struct stat st {};
    if (native.empty()) {
        return INVALID_FILE_ATTRIBUTES;
    }
    if (::stat(native.c_str(), &st) != 0) {
        FailErrno(errno, native);
        return INVALID_FILE_ATTRIBUTES;
    }
    // Cleared so that the attributes returned are not read together with the error of an earlier
    // call.
    tLastError = ERROR_SUCCESS;
    return AttributesOf(st, NameOf(native));
}

// Only the read-only bit has an effect; the others are accepted and ignored. Setting it removes
// all write bits, clearing it gives back the owner's alone. A file with mode 0664 thus becomes
// 0444 and then 0644.
BOOL SetFileAttributes(LPCSTR fileName, DWORD attributes) {
    const std::string native = NativePathOf(fileName);
    struct stat st {};
    if (native.empty()) {
        return FALSE;
    }
    if (::stat(native.c_str(), &st) != 0) {
        return FailErrno(errno, native);
    }
    mode_t mode = st.st_mode & 07777;
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    } else if (IsReadOnlyMode(st.st_mode)) {
        mode |= S_IWUSR;
    }
    // chmod runs only when the mode really changes, so a caller who does not own the file still
    // succeeds when there is nothing to do.
    if (mode != (st.st_mode & 07777) && ::chmod(native.c_str(), mode) != 0) {
        return FailErrno(errno, native);
    }
    return Succeed();
}

BOOL GetFileAttributesEx(LPCSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID information) {
    if (level != GetFileExInfoStandard || information == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const std::string native = NativePathOf(fileName);
    struct stat st {};
    if (native.empty()) {
        return FALSE;
    }
    if (::stat(native.c_str(), &st) != 0) {
        return FailErrno(errno, native);
    }
    auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(information);
    data->dwFileAttributes = AttributesOf(st, NameOf(native));
    data->ftCreationTime = CreationTimeOf(AT_FDCWD, native.c_str(), st);
    data->ftLastAccessTime = corvane::win::FileTimeOfUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    data->ftLastWriteTime = corvane::win::FileTimeOfUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    SplitSize(S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size), &data->nFileSizeHigh,
              &data->nFileSizeLow);
    return Succeed();
}

DWORD GetTempPath(DWORD bufferLength, LPSTR buffer) {
    const char* variable = std::getenv("TMPDIR");
    std::string native = variable != nullptr && *variable != '\0' ? variable : "/tmp";
    // The result ends in a separator, so callers can append a file name directly. native is never
    // empty here, which back() relies on.
    if (native.back() != '/') {
        native += '/';
    }
    const std::optional<std::string> stored = StoredResult(native);
    return stored ? CopyOut(*stored, bufferLength, buffer) : 0;
}

// The name is the folder, at most three characters of the prefix, the number in hexadecimal and
// ".tmp": "/tmp", "abcd" and 0x1F give "/tmp/abc1F.tmp". The caller's buffer must hold MAX_PATH
// bytes, as no size is passed.
UINT GetTempFileName(LPCSTR pathName, LPCSTR prefix, UINT unique, LPSTR tempFileName) {
    if (pathName == nullptr || tempFileName == nullptr) {
        Fail(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string base(pathName);
    if (!base.empty() && base.back() != '/' && base.back() != '\\') {
        base += '/';
    }
    base.append(prefix != nullptr ? prefix : "", 0,
                prefix != nullptr ? std::min<size_t>(3, std::strlen(prefix)) : 0);
    const auto nameFor = [&](UINT number) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%X.tmp", number & 0xFFFF);
        return base + digits;
    };
    // With a number given by the caller the name is only composed: no file is created and no check
    // is made whether one exists.
    if (unique != 0) {
        const std::string name = nameFor(unique);
        if (name.size() >= static_cast<size_t>(MAX_PATH)) {
            Fail(ERROR_FILENAME_EXCED_RANGE);
            return 0;
        }
        std::memcpy(tempFileName, name.c_str(), name.size() + 1);
        tLastError = ERROR_SUCCESS;
        return unique & 0xFFFF;
    }
    // Start where the clock points and walk the 65535 numbers once.
    static std::atomic<uint32_t> counter{static_cast<uint32_t>(std::time(nullptr)) ^
                                         static_cast<uint32_t>(::getpid() << 8)};
    const uint32_t start = counter.fetch_add(1);
    for (uint32_t i = 0; i < 0xFFFF; ++i) {
        // Keeps the number within 1 to 65535. Zero is left out because it is the failure value of
        // this function.
        const UINT number = (start + i) % 0xFFFF + 1;
        const std::string name = nameFor(number);
        if (name.size() >= static_cast<size_t>(MAX_PATH)) {
            Fail(ERROR_FILENAME_EXCED_RANGE);
            return 0;
        }
        const std::string native = NativePathOf(name.c_str());
        if (native.empty()) {
            return 0;
        }
        // Creating with O_EXCL is the test for a free name and reserves it in the same step, so
        // two processes cannot get the same file. The empty file is left for the caller.
        const int descriptor =
            ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            ::close(descriptor);
            // start already took one step, so adding i puts the counter just past the number used.
            // The next call does not walk over the same taken names again.
            counter.fetch_add(i);
            std::memcpy(tempFileName, name.c_str(), name.size() + 1);
            tLastError = ERROR_SUCCESS;
            return number;
        }
        if (errno != EEXIST) {
            FailErrno(errno, native);
            return 0;
        }
    }
    Fail(ERROR_FILE_EXISTS);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Directory search

HANDLE FindFirstFile(LPCSTR pattern, LPWIN32_FIND_DATA findData) {
    if (pattern == nullptr || findData == nullptr) {
        Fail(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string_view whole(pattern);
    const size_t separator = whole.find_last_of("\\/");
    std::string folder;
    std::string namePattern(whole);
    if (separator != std::string_view::npos) {
        // The separator stays with the folder, so that "/x*" searches "/" and not an empty path,
        // which would mean the current folder.
        folder = std::string(whole.substr(0, separator + 1));
        namePattern = std::string(whole.substr(separator + 1));
    }
    if (namePattern.empty()) {
        Fail(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // In Windows "*.*" matches every name, while fnmatch would demand a dot and miss a name such
    // as "Makefile".
    if (namePattern == "*.*") {
        namePattern = "*";
    }
    std::string nativeFolder = ".";
    if (!folder.empty()) {
        nativeFolder = NativePathOf(folder.c_str());
        if (nativeFolder.empty()) {
            return INVALID_HANDLE_VALUE;
        }
    }
    DIR* directory = ::opendir(nativeFolder.c_str());
    if (directory == nullptr) {
        Fail(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                 : corvane::win::ErrorOfErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    auto search = std::make_shared<SearchObject>();
    while (const dirent* entry = ::readdir(directory)) {
        // A name the code page cannot hold is skipped, never shown under a stand-in.
        const std::optional<std::string> stored = StoredNameOf(entry->d_name);
        // Names that do not fit cFileName, or that NativePathOf would refuse, are left out because
        // a caller could not open them. fnmatch runs without flags, so "*" also matches names with
        // a leading dot, including "." and "..", and case matters.
        if (!stored || stored->size() >= static_cast<size_t>(MAX_PATH) ||
            HasRefusedCharacter(*stored) ||
            ::fnmatch(namePattern.c_str(), stored->c_str(), 0) != 0) {
            continue;
        }
        WIN32_FIND_DATA data;
        if (FillFound(::dirfd(directory), entry->d_name, *stored, &data)) {
            search->found.push_back(data);
        }
    }
    ::closedir(directory);
    if (search->found.empty()) {
        Fail(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *findData = search->found[0];
    // Entry 0 is handed out here, so FindNextFile goes on with entry 1.
    search->next = 1;
    const HANDLE handle = corvane::win::AddHandle(search);
    tLastError = ERROR_SUCCESS;
    return handle;
}

BOOL FindNextFile(HANDLE search, LPWIN32_FIND_DATA findData) {
    auto object = std::dynamic_pointer_cast<SearchObject>(corvane::win::ObjectOfHandle(search));
    if (!object) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    if (findData == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (object->next >= object->found.size()) {
        // ERROR_NO_MORE_FILES is the normal end of a search and tells it from a real failure. The
        // handle stays open until FindClose, and further calls give the same answer.
        return Fail(ERROR_NO_MORE_FILES);
    }
    *findData = object->found[object->next++];
    return Succeed();
}

// The counterpart of CloseHandle for search handles. The object may be destroyed under the lock
// here, since a SearchObject only frees memory.
BOOL FindClose(HANDLE search) {
    std::lock_guard<std::mutex> guard(gTableLock);
    const auto it = Table().find(reinterpret_cast<uintptr_t>(search));
    if (it == Table().end() || !std::dynamic_pointer_cast<SearchObject>(it->second)) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    Table().erase(it);
    return Succeed();
}

// ---------------------------------------------------------------------------------------------
// Module file name

DWORD GetModuleFileName(HMODULE module, LPSTR fileName, DWORD size) {
    std::string native;
    if (module == nullptr || IsProgramHandle(module)) {
        char path[4096];
        // readlink does not add a NUL, so the length it returns is what delimits the path in the
        // next assignment.
        const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
        if (n <= 0) {
            FailErrno(errno);
            return 0;
        }
        native.assign(path, static_cast<size_t>(n));
    } else {
        Dl_info info{};
        // dladdr finds the file for an address inside a loaded library. A handle from dlopen need
        // not be such an address, and then the search through the loaded libraries takes over.
        if (::dladdr(module, &info) != 0 && info.dli_fname != nullptr && *info.dli_fname) {
            native = info.dli_fname;
        } else {
            native = LibraryOfHandle(module);
        }
        if (native.empty()) {
            Fail(ERROR_INVALID_HANDLE);
            return 0;
        }
        // The loader may know the library under a relative or linked name. If it cannot be
        // resolved, the name is used as it stands.
        if (char* full = ::realpath(native.c_str(), nullptr)) {
            native = full;
            std::free(full);
        }
    }
    const std::optional<std::string> stored = StoredResult(native);
    if (!stored) {
        return 0;
    }
    if (fileName == nullptr || size == 0) {
        Fail(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Unlike CopyOut, this cuts the path to fit. A path of 20 characters in a buffer of 10 gives 9
    // characters and a NUL, returns 10 and sets ERROR_INSUFFICIENT_BUFFER.
    if (stored->size() + 1 > size) {
        std::memcpy(fileName, stored->data(), size - 1);
        fileName[size - 1] = '\0';
        Fail(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, stored->c_str(), stored->size() + 1);
    tLastError = ERROR_SUCCESS;
    return static_cast<DWORD>(stored->size());
}

// ---------------------------------------------------------------------------------------------
// Times

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime) {
    // A set top bit would make the 64-bit tick count negative, so such times are refused before
    // any arithmetic.
    if (fileTime == nullptr || systemTime == nullptr || (fileTime->dwHighDateTime & 0x80000000)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const int64_t ticks = TicksOf(*fileTime);
    const int64_t seconds = ticks / kTicksPerSecond - kUnixEpochIn1601Seconds;
    int64_t days = seconds / 86400;
    int64_t secondOfDay = seconds % 86400;
    // Division rounds towards zero, so times before 1970 need a step down. One second before the
    // epoch, -1, gives day 0 and second -1, which becomes day -1 and second 86399, that is
    // 23:59:59.
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    CivilFromDays(days, &year, &month, &day);
    if (year > 30827) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    systemTime->wYear = static_cast<WORD>(year);
    systemTime->wMonth = static_cast<WORD>(month);
    systemTime->wDay = static_cast<WORD>(day);
    // 1970-01-01 was a Thursday.
    systemTime->wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7);
    systemTime->wHour = static_cast<WORD>(secondOfDay / 3600);
    systemTime->wMinute = static_cast<WORD>(secondOfDay / 60 % 60);
    systemTime->wSecond = static_cast<WORD>(secondOfDay % 60);
    systemTime->wMilliseconds = static_cast<WORD>(ticks % kTicksPerSecond / 10000);
    return Succeed();
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime) {
    if (systemTime == nullptr || fileTime == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const SYSTEMTIME& t = *systemTime;
    static constexpr unsigned kDaysInMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month table gives February 29 days; this flag refuses the 29th in ordinary years, so
    // 1900-02-29 fails and 2000-02-29 passes.
    const bool leap = (t.wYear % 4 == 0 && t.wYear % 100 != 0) || t.wYear % 400 == 0;
    // The month is checked before it indexes the table, and the short circuit depends on that
    // order. wDayOfWeek is not looked at. Years 1601 to 30827 are the range FileTimeToSystemTime
    // can return.
    if (t.wYear < 1601 || t.wYear > 30827 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 ||
        t.wDay > kDaysInMonth[t.wMonth - 1] || (t.wMonth == 2 && t.wDay == 29 && !leap) ||
        t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59 || t.wMilliseconds > 999) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const int64_t days = DaysFromCivil(t.wYear, t.wMonth, t.wDay);
    const int64_t seconds = days * 86400 + t.wHour * 3600 + t.wMinute * 60 + t.wSecond;
    *fileTime = FileTimeOfTicks((seconds + kUnixEpochIn1601Seconds) * kTicksPerSecond +
                                static_cast<int64_t>(t.wMilliseconds) * 10000);
    return Succeed();
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime) {
    if (fileTime == nullptr || localFileTime == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const int64_t ticks = TicksOf(*fileTime);
    // The offset is the one in force at that moment and not today's, so a summer date gets summer
    // time even when converted in winter. An offset of one hour adds 36000000000 ticks.
    const int64_t offset = LocalOffsetAt(ticks / kTicksPerSecond - kUnixEpochIn1601Seconds);
    *localFileTime = FileTimeOfTicks(ticks + offset * kTicksPerSecond);
    return Succeed();
}

BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime) {
    if (localFileTime == nullptr || fileTime == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const int64_t ticks = TicksOf(*localFileTime);
    const int64_t localSeconds = ticks / kTicksPerSecond - kUnixEpochIn1601Seconds;
    // The offset at the UTC instant the local time stands for; one correction settles it
    // except inside the hour a clock change skips or repeats.
    int64_t offset = LocalOffsetAt(localSeconds);
    // Example with UTC-5 changing to UTC-4 at 07:00 UTC: for local 03:30 that day, the first
    // lookup reads 03:30 as UTC and finds -5. That leads to 08:30 UTC, where the offset is -4, and
    // the result is 07:30 UTC.
    offset = LocalOffsetAt(localSeconds - offset);
    *fileTime = FileTimeOfTicks(ticks - offset * kTicksPerSecond);
    return Succeed();
}

// Compares all 64 bits as unsigned and returns only the sign, since a difference of ticks would
// not fit a LONG. Both pointers must be valid.
LONG CompareFileTime(const FILETIME* first, const FILETIME* second) {
    const uint64_t a = static_cast<uint64_t>(TicksOf(*first));
    const uint64_t b = static_cast<uint64_t>(TicksOf(*second));
    return a < b ? -1 : a > b ? 1 : 0;
}
