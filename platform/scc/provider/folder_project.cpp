/*
 * Keeps one project on disk as a text index, a lock file and one content file per stored version.
 * Open takes the exclusive lock, then parses the index into files_. Callers change those records
 * in memory through Find, Add and AddVersion, and the index on disk stays as it was until Save
 * rewrites it whole. AddVersion is the exception, as it writes its content file at once. The free
 * functions at the end do the reading and the replacing by rename for the class and for the
 * provider's entry points.
 */
#include "platform/scc/provider/folder_project.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "base/percent_coding.h"

namespace corvane::scc {

namespace fs = std::filesystem;

namespace {

constexpr const char* kIndexName = "index";
constexpr const char* kLockName = "lock";
constexpr const char* kVersionsFolder = "versions";
constexpr const char* kIndexHeader = "CorvaneFolderProject 1";

// Fields are tab-separated and records end with a line break, so those (and '%') are escaped.
std::string Escape(const std::string& text) {
    // Every other byte passes through unchanged, so "50%" followed by a tab is stored as
    // "50%25%09" and cannot be taken for a field end.
    static constexpr ByteSet kKept = ByteSet::Range(0x00, 0xFF).Without("%\t\n\r");
    return PercentEncoded(text, kKept);
}

bool Unescape(const std::string& text, std::string* plain) {
    return PercentDecode(text, *plain, {.brokenEscapeFails = true});
}

// Empty fields are kept, so an unset holder still counts as a field. The result has at least one
// entry even for an empty line, which lets Parse read fields[0] unchecked.
std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

bool ToNumber(const std::string& text, int64_t* number) {
    // Without this test an empty field would pass as 0, because strtoll would stop at once on the
    // terminating NUL.
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    *number = strtoll(text.c_str(), &end, 10);
    return *end == '\0';
}

// F <id> <deleted> <name> <holder> <check-out time> <check-out comment>
bool ParseFile(const std::vector<std::string>& fields, ControlledFile* file) {
    int64_t id = 0;
    int64_t deleted = 0;
    // The count includes the leading "F" tag. The name may not be empty, while an empty holder is
    // normal and means that nobody has the file checked out.
    if (fields.size() != 7 || !ToNumber(fields[1], &id) || !ToNumber(fields[2], &deleted) ||
        !Unescape(fields[3], &file->name) || file->name.empty() ||
        !Unescape(fields[4], &file->holder) || !ToNumber(fields[5], &file->checkoutTime) ||
        !Unescape(fields[6], &file->checkoutComment)) {
        return false;
    }
    file->id = static_cast<int>(id);
    file->deleted = deleted != 0;
    return true;
}

// V <number> <time> <user> <comment>
bool ParseVersion(const std::vector<std::string>& fields, FileVersion* version) {
    int64_t number = 0;
    if (fields.size() != 5 || !ToNumber(fields[1], &number) ||
        !ToNumber(fields[2], &version->time) || !Unescape(fields[3], &version->user) ||
        !Unescape(fields[4], &version->comment)) {
        return false;
    }
    version->number = static_cast<int>(number);
    return true;
}

}  // namespace

FolderProject::~FolderProject() {
    // Closing the descriptor also releases the flock; -1 means that no lock file was opened.
    if (lock_ >= 0) {
        close(lock_);
    }
}

bool FolderProject::Exists(const fs::path& folder) {
    std::error_code error;
    return fs::is_regular_file(folder / kIndexName, error);
}

bool FolderProject::Create(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder / kVersionsFolder, error);
    // With no files added, Save writes an index of just the header line. The local object's
    // destructor gives the lock back on return.
    FolderProject project;
    // Checked again under the lock: another creator may have been first.
    return !error && project.Lock(folder) && (Exists(folder) || project.Save());
}

bool FolderProject::Open(const fs::path& folder) {
    std::string text;
    return Lock(folder) && ReadFileBytes(folder / kIndexName, &text) && Parse(text);
}

// Deleted files are found too, so callers that need a live file must test the flag themselves.
ControlledFile* FolderProject::Find(const std::string& name) {
    for (ControlledFile& file : files_) {
        if (file.name == name) {
            return &file;
        }
    }
    return nullptr;
}

ControlledFile& FolderProject::Add(const std::string& name) {
    // The new id is one above the highest in use: ids 1, 2 and 5 give 6, and an empty project
    // gives 1. Deleted files keep their records, so their ids and content files are not taken
    // over. Names are not checked for duplicates here; call Find first.
    int id = 0;
    for (const ControlledFile& file : files_) {
        id = std::max(id, file.id);
    }
    ControlledFile& file = files_.emplace_back();
    file.id = id + 1;
    file.name = name;
    return file;
}

bool FolderProject::AddVersion(ControlledFile& file, const std::string& user,
                               const std::string& comment, const std::string& content) {
    // The first version gets number 1. If Save is never reached, the next attempt works out the
    // same number from the index and replaces the leftover content file.
    int number = file.LatestVersion() + 1;
    if (!ReplaceFile(ContentPath(file.id, number), content)) {
        return false;
    }
    file.versions.push_back(
        FileVersion{number, user, static_cast<int64_t>(time(nullptr)), comment});
    return true;
}

bool FolderProject::ReadLatest(const ControlledFile& file, std::string* content) const {
    return ReadFileBytes(ContentPath(file.id, file.LatestVersion()), content);
}

bool FolderProject::Save() const {
    std::ostringstream text;
    text << kIndexHeader << '\n';
    for (const ControlledFile& file : files_) {
        text << "F\t" << file.id << '\t' << (file.deleted ? 1 : 0) << '\t' << Escape(file.name)
             << '\t' << Escape(file.holder) << '\t' << file.checkoutTime << '\t'
             << Escape(file.checkoutComment) << '\n';
        for (const FileVersion& version : file.versions) {
            text << "V\t" << version.number << '\t' << version.time << '\t' << Escape(version.user)
                 << '\t' << Escape(version.comment) << '\n';
        }
    }
    return ReplaceFile(folder_ / kIndexName, text.str());
}

bool FolderProject::Lock(const fs::path& folder) {
    folder_ = folder;
    // The lock sits on a file of its own because Save renames a new file over the index, and a
    // lock on the old index would not cover the new one.
    lock_ = open((folder / kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock_ < 0) {
        return false;
    }
    while (flock(lock_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool FolderProject::Parse(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kIndexHeader) {
        return false;
    }
    files_.clear();
    while (std::getline(lines, line)) {
        std::vector<std::string> fields = SplitFields(line);
        // A "V" line belongs to the nearest "F" line above it, the order in which Save writes
        // them. A "V" before the first "F", an unknown tag or a blank line makes the whole index
        // invalid.
        if (fields[0] == "F") {
            if (!ParseFile(fields, &files_.emplace_back())) {
                return false;
            }
        } else if (fields[0] == "V" && !files_.empty()) {
            if (!ParseVersion(fields, &files_.back().versions.emplace_back())) {
                return false;
            }
        } else {
            return false;
        }
    }
    return true;
}

fs::path FolderProject::ContentPath(int id, int number) const {
    // Version 3 of the file with id 7 is stored as "versions/7.3".
    return folder_ / kVersionsFolder / (Decimal(id) + "." + Decimal(number));
}

std::string Decimal(long long number) {
    char text[24];
    snprintf(text, sizeof(text), "%lld", number);
    return text;
}

bool ReadFileBytes(const fs::path& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream content;
    content << in.rdbuf();
    *bytes = content.str();
    // Only a read error counts as failure, so an empty file succeeds and gives an empty string.
    return !in.bad();
}

bool ReplaceFile(const fs::path& path, const std::string& bytes) {
    // The process id and this counter together keep temporary names apart between processes and
    // between threads.
    static std::atomic<unsigned> counter{0};
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    fs::path temp = path.parent_path() / ("." + path.filename().string() + "." + Decimal(getpid()) +
                                          "." + Decimal(counter++) + ".tmp");
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t part = write(fd, bytes.data() + written, bytes.size() - written);
        if (part < 0 && errno == EINTR) {
            continue;
        }
        if (part <= 0) {
            break;
        }
        written += static_cast<size_t>(part);
    }
    bool complete = written == bytes.size() && fsync(fd) == 0;
    // close stands first so that the descriptor is closed even when writing or fsync has failed.
    complete = close(fd) == 0 && complete;
    if (!complete || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

bool SetWritable(const fs::path& path, bool writable) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return false;
    }
    // Mode 0644 becomes 0444 when made read-only, and 0444 becomes 0644 when made writable.
    mode_t mode =
        writable ? (info.st_mode | S_IWUSR) : (info.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
    return chmod(path.c_str(), mode & 07777) == 0;
}

}  // namespace corvane::scc
