#pragma once
// A folder made unwritable for the test's thread while an object lives.

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <utility>

namespace corvane::test {

// Nothing can be created or replaced in the folder from this thread while the object lives,
// also as root (the thread drops its capability to override permissions); files in it stay
// readable.
class UnwritableFolder {
public:
    explicit UnwritableFolder(std::string path) : path_(std::move(path)) {
        struct stat info {};
        if (stat(path_.c_str(), &info) == 0)
            mode_ = info.st_mode & 07777;
        chmod(path_.c_str(), 0555);
        syscall(SYS_capget, &header_, saved_);
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_FOWNER));
        syscall(SYS_capset, &header_, lowered);
    }
    ~UnwritableFolder() {
        syscall(SYS_capset, &header_, saved_);
        chmod(path_.c_str(), mode_);
    }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

private:
    std::string path_;
    mode_t mode_ = 0755;
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] = {};
};

}  // namespace corvane::test
