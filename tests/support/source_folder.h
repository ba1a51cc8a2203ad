#pragma once
// The repository's folder, for tests that read its example files or run its scripts.

#include <unistd.h>

#include <string>

namespace corvane::test {

// __FILE__ is relative to the build folder when the compiler was given relative paths (ccache
// with a base folder does that); the build folder is then the parent of the test program's
// folder, not wherever the test runs.
inline std::string RepositoryFolder() {
    const std::string here = __FILE__;
    std::string source = here.substr(0, here.rfind("/tests/support/"));
    if (!source.empty() && source[0] != '/') {
        char program[4096];
        const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
        if (length > 0) {
            const std::string path(program, size_t(length));
            const std::string testsFolder = path.substr(0, path.rfind('/'));
            source = testsFolder.substr(0, testsFolder.rfind('/')) + "/" + source;
        }
    }
    return source;
}

}  // namespace corvane::test
