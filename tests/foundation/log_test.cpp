/*
 * Checks the log by pointing it at a file and comparing the exact bytes written. The fixture opens
 * an emptied file for each test, hands its descriptor to the log, and resets descriptor and hook
 * afterwards, because both outlive a single test. Timestamp and message are separate calls that
 * append to the same output, so a test sees a date prefix only if it asked for one.
 */
#include "foundation/log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "support/corvane_home.h"

namespace {

// Sends the log to a fresh file for the life of the fixture.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_path = corvane::test::MakeTempDir("log") + "/log.txt";
        m_fd = ::open(m_path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        ASSERT_GE(m_fd, 0);
        SetLogDescriptor(m_fd);
    }
    void TearDown() override {
        // The log must let go of the descriptor before it is closed, or a later message would go
        // to a dead or reused number.
        SetLogDescriptor(2);
        SetLogHook(nullptr, 0);
        ::close(m_fd);
    }
    std::string Written() const { return corvane::test::ReadFile(m_path); }

    static std::tm At(int year, int month, int day, int hour, int minute, int second) {
        std::tm when{};
        when.tm_year = year - 1900;
        when.tm_mon = month - 1;
        when.tm_mday = day;
        when.tm_hour = hour;
        when.tm_min = minute;
        when.tm_sec = second;
        return when;
    }

    std::string m_path;
    int m_fd = -1;
};

TEST_F(LogTest, SwitchIsOffAtStartAndCanBeSet) {
    EXPECT_EQ(IsLogEnabled(), 0);
    SetLogEnabled(1);
    EXPECT_NE(IsLogEnabled(), 0);
    SetLogEnabled(0);
    EXPECT_EQ(IsLogEnabled(), 0);
    EXPECT_EQ(GetLogDescriptor(), m_fd);
}

TEST_F(LogTest, WritesPrefixCategoryMessageAndFullStop) {
    const int32_t prefix = LogTimestamp(At(2004, 5, 6, 7, 8, 9));
    LogMessage("CONFIG", "Expected a key(%d)", 4);
    EXPECT_EQ(Written(), "[    0] 2004-05-06 07:08:09 CONFIG     Expected a key(4).\n");
    // The return value is the prefix length: 7 for the bracketed field, 10 for the date, 8 for the
    // time and one space after each make 28.
    EXPECT_EQ(prefix, 28);
}

TEST_F(LogTest, CategoryIsCutOrPaddedToTen) {
    // The field is ten characters plus one space, so 11 in each row: WARNINGWARN loses its last
    // letter, and ERROR gets five blanks before the space.
    const struct {
        const char* category;
        const char* field;
    } cases[] = {
        {"ERROR", "ERROR      "},      {"RESOURCE", "RESOURCE   "}, {"WARNINGWARN", "WARNINGWAR "},
        {"ABCDEFGHIJ", "ABCDEFGHIJ "}, {"", "           "},
    };
    std::string expected;
    for (const auto& c : cases) {
        LogMessage(c.category, "%s", "m");
        expected += std::string(c.field) + "m.\n";
    }
    EXPECT_EQ(Written(), expected);
}

TEST_F(LogTest, LongMessageIsCutTo511Characters) {
    const std::string longText(2000, 'x');
    LogMessage("ERROR", "%s", longText.c_str());
    EXPECT_EQ(Written(), "ERROR      " + std::string(511, 'x') + ".\n");
}

TEST_F(LogTest, CurrentTimestampHasTheFixedLayout) {
    LogTimestamp();
    EXPECT_TRUE(
        std::regex_match(Written(), std::regex(R"(\[    0\] \d{4}-\d\d-\d\d \d\d:\d\d:\d\d )")))
        << Written();
}

TEST_F(LogTest, HookReceivesEveryMessageWithItsContext) {
    // A lambda without captures converts to a plain function pointer, and it can still use this
    // string because the string is static.
    static std::string seen;
    seen.clear();
    SetLogHook(
        [](const char* category, const char* message, uint32_t context) {
            seen += std::string(category) + "|" + message + "|" + std::to_string(context) + ";";
        },
        77);
    LogMessage("WARNING", "disk %s", "full");
    LogMessage("ERROR", "code %u", 5u);
    // The hook gets the formatted message without the category padding or the full stop, while the
    // file still receives the complete line.
    EXPECT_EQ(seen, "WARNING|disk full|77;ERROR|code 5|77;");
    EXPECT_EQ(Written(), "WARNING    disk full.\nERROR      code 5.\n");
}

TEST_F(LogTest, LogHandleIsKeptButDoesNotRedirect) {
    SetLogHandle(1234);
    EXPECT_EQ(GetLogHandle(), 1234);
    LogMessage("CONFIG", "still here");
    SetLogHandle(0);
    EXPECT_EQ(Written(), "CONFIG     still here.\n");
}

TEST(LogDeathTest, ExitProgramEndsWithCodeOne) {
    EXPECT_EXIT(ExitProgram(), ::testing::ExitedWithCode(1), "");
}

}  // namespace
