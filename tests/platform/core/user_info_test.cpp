// The user and computer names against what the system itself answers, and the two different
// buffer rules of GetUserName and GetComputerName.

#include "platform/core/user_info.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/core/file_api.h"

namespace {

// Checks the name calls against independent answers: the id command for the user and gethostname
// for the computer. The helpers fetch those expected values, and the tests then pass buffers that
// are ample, exact, too short or missing. On success the user name's size counts the NUL and the
// computer name's does not; when the buffer is too small, both report the size needed with the
// NUL.
std::string Output(const char* command) {
    std::string out;
    if (FILE* pipe = popen(command, "r")) {
        char chunk[256];
        while (size_t n = fread(chunk, 1, sizeof chunk, pipe))
            out.append(chunk, n);
        pclose(pipe);
    }
    // id ends its answer with a newline that is not part of the name.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

std::string ShortHostName() {
    char name[256] = {};
    // One byte is held back from the zeroed array, so the name ends in a NUL even if it is cut.
    gethostname(name, sizeof name - 1);
    std::string host(name);
    // "pc.example" gives "pc"; without a dot, find returns npos and the whole name is kept.
    return host.substr(0, host.find('.'));
}

TEST(UserInfo, UserNameIsTheLoginNameAndSizeCountsTheNul) {
    const std::string expected = Output("id -un");
    ASSERT_FALSE(expected.empty());
    char buffer[UNLEN + 1];
    DWORD size = sizeof buffer;
    ASSERT_TRUE(GetUserNameA(buffer, &size));
    EXPECT_EQ(std::string(buffer), expected);
    EXPECT_EQ(size, expected.size() + 1);

    char exact[UNLEN + 1];
    DWORD exactSize = static_cast<DWORD>(expected.size() + 1);
    ASSERT_TRUE(GetUserName(exact, &exactSize));
    EXPECT_STREQ(exact, expected.c_str());
}

TEST(UserInfo, UserNameTooSmallReportsTheNeededSizeAndLeavesTheBuffer) {
    const std::string expected = Output("id -un");
    char buffer[UNLEN + 1];
    // The fill makes a write by the failing call visible in the first byte.
    std::memset(buffer, 'x', sizeof buffer);
    DWORD size = static_cast<DWORD>(expected.size());  // one short: no room for the NUL
    SetLastError(0);
    EXPECT_FALSE(GetUserNameA(buffer, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, expected.size() + 1);
    EXPECT_EQ(buffer[0], 'x');

    // A null buffer with size zero is a question about the size needed, not a bad argument. With a
    // size of 8, as in the next test, it is invalid.
    DWORD zero = 0;
    EXPECT_FALSE(GetUserNameA(nullptr, &zero));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(zero, expected.size() + 1);
}

TEST(UserInfo, MissingArgumentsAreInvalid) {
    char buffer[8];
    DWORD size = 8;
    EXPECT_FALSE(GetUserNameA(buffer, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(GetUserNameA(nullptr, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(GetComputerNameA(buffer, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(UserInfo, ComputerNameSizeExcludesTheNulOnSuccess) {
    const std::string expected = ShortHostName();
    ASSERT_FALSE(expected.empty());
    char buffer[256];
    DWORD size = sizeof buffer;
    ASSERT_TRUE(GetComputerName(buffer, &size));
    EXPECT_EQ(std::string(buffer), expected);
    EXPECT_EQ(size, expected.size());

    // Room for the letters but not the NUL: a four-letter name passes 4 and gets 5 back. The error
    // code differs from the one GetUserNameA gives for the same shortage.
    DWORD small = static_cast<DWORD>(expected.size());
    SetLastError(0);
    EXPECT_FALSE(GetComputerNameA(buffer, &small));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(small, expected.size() + 1);
}

}  // namespace
