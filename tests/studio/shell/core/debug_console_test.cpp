/*
 * Checks the debug console, which the DebugConsole value in the registry turns on.
 * OpenDebugConsole follows that setting and provides an output handle and a log stream, and
 * CloseDebugConsole takes both back. The setting and an open console outlive a single test, so
 * each test sets the value before opening, and the fixture closes the console, removes the setting
 * and deletes the log afterwards.
 */
#include "studio/shell/core/debug_console.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/core/file_api.h"
#include "platform/registry/locations.h"
#include "platform/registry/registry.h"
#include "studio/shell/core/studio_registry_keys.h"
#include "support/corvane_home.h"

namespace {

using corvane::test::kStudioGeneralOptionsKey;

// -1 removes the section.
void SetDebugConsole(int value) {
    // Starting without the section keeps out values from earlier calls. A 0 is then stored
    // explicitly, which is a different state from having no value.
    RegDeleteKeyA(HKEY_CURRENT_USER, kStudioGeneralOptionsKey);
    if (value < 0) {
        return;
    }
    HKEY key = nullptr;
    // The ASSERT macros return without a value, so a helper that uses them has to be void.
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, kStudioGeneralOptionsKey, &key), ERROR_SUCCESS);
    const DWORD data = static_cast<DWORD>(value);
    ASSERT_EQ(RegSetValueExA(key, "DebugConsole", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&data), sizeof(data)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

bool Exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

class DebugConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A log name without a folder ends up in the data directory.
        logPath_ = corvane::DataDir() + "/Zelta.log";
        ::unlink(logPath_.c_str());
    }
    void TearDown() override {
        // The console is closed first, so that the log is no longer open when it is deleted.
        CloseDebugConsole();
        SetDebugConsole(-1);
        ::unlink(logPath_.c_str());
    }
    std::string logPath_;
};

}  // namespace

TEST_F(DebugConsoleTest, OffLeavesNoConsoleAndNoLog) {
    for (const int setting : {-1, 0}) {
        SetDebugConsole(setting);
        OpenDebugConsole("Zelta.log", 80, 25);
        EXPECT_EQ(DebugConsoleOutput(), nullptr) << setting;
        EXPECT_EQ(DebugLogFile(), nullptr) << setting;
        EXPECT_FALSE(Exists(logPath_)) << setting;
    }
}

TEST_F(DebugConsoleTest, OnWritesToStandardErrorAndEmptiesTheLog) {
    // The directory has to exist before the older log can be put there. Opening must then empty
    // that file, not append to it.
    ASSERT_TRUE(corvane::EnsureDirectory(corvane::DataDir()));
    ASSERT_TRUE(corvane::test::WriteFile(logPath_, "an older session\n"));
    SetDebugConsole(1);
    OpenDebugConsole("Zelta.log", 80, 25);

    HANDLE console = DebugConsoleOutput();
    ASSERT_NE(console, nullptr);
    ASSERT_NE(console, INVALID_HANDLE_VALUE);
    const char line[] = "debug console test line\n";
    DWORD written = 0;
    // This is the platform's WriteFile, not the test helper of the same name. The closing zero
    // byte of the array is not sent.
    EXPECT_TRUE(WriteFile(console, line, sizeof line - 1, &written, nullptr));
    EXPECT_EQ(written, sizeof line - 1);

    ASSERT_NE(DebugLogFile(), nullptr);
    EXPECT_TRUE(Exists(logPath_));
    EXPECT_EQ(corvane::test::ReadFile(logPath_), "");
    // The text is read back only after the close below, since the stream may hold it in its buffer
    // until then.
    std::fputs("logged\n", DebugLogFile());

    // Opening again (or closing) lets go of the earlier handle and stream.
    CloseDebugConsole();
    EXPECT_EQ(DebugConsoleOutput(), nullptr);
    EXPECT_EQ(DebugLogFile(), nullptr);
    // The close fails because the handle already went with the console.
    EXPECT_FALSE(CloseHandle(console));
    EXPECT_EQ(corvane::test::ReadFile(logPath_), "logged\n");
}

TEST_F(DebugConsoleTest, LogNameMayBeAbsoluteOrAbsent) {
    SetDebugConsole(1);
    const std::string dir = corvane::test::MakeTempDir();
    OpenDebugConsole((dir + "/session.log").c_str(), 80, 25);
    EXPECT_NE(DebugConsoleOutput(), nullptr);
    EXPECT_NE(DebugLogFile(), nullptr);
    EXPECT_TRUE(Exists(dir + "/session.log"));

    // There is no close before this second opening: the earlier log stream has to go even though
    // no new one takes its place.
    OpenDebugConsole(nullptr, 80, 25);
    EXPECT_NE(DebugConsoleOutput(), nullptr);
    EXPECT_EQ(DebugLogFile(), nullptr);
    EXPECT_FALSE(Exists(logPath_));
}
