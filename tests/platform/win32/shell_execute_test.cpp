// ShellExecute starts the opening command with the file or address, never a real browser: the
// tests name a stand-in script that writes down what it was given.

#include "platform/core/shell_execute.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <string>
#include <vector>

#include "platform/gui_test_env.h"
#include "platform/win32/window_api.h"

namespace {

// SetUp writes a script and names it as the opening command, the tests call ShellExecute, and
// Starts reads back what the script logged beside itself.
class ShellExecuteTest : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(folder_.isValid());
        script_ = folder_.filePath(QStringLiteral("opener"));
        QFile file(script_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One line per start: its working folder and its arguments.
        file.write("#!/bin/sh\nprintf '%s|%s\\n' \"$PWD\" \"$*\" >> \"$0.log\"\n");
        // Closing flushes the script to disk before anything tries to run it.
        file.close();
        // The command is started as a program, so the owner's execute permission is required.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        corvane::win::SetShellOpenCommand(script_.toStdString());
    }
    void TearDown() override {
        // The setting lives outside the fixture, while the script goes away with the folder; an
        // empty command removes the setting.
        corvane::win::SetShellOpenCommand("");
        GuiTest::TearDown();
    }

    // The stand-in's log once it holds `count` lines (the start is not waited for by
    // ShellExecute, so the test waits, with a generous limit against a hang).
    std::vector<std::string> Starts(size_t count) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::vector<std::string> lines;
        while (std::chrono::steady_clock::now() < limit) {
            QFile log(script_ + QStringLiteral(".log"));
            // Each pass reads the whole log again, so lines kept from the previous pass would be
            // counted twice.
            lines.clear();
            if (log.open(QIODevice::ReadOnly)) {
                for (const QByteArray& line : log.readAll().split('\n')) {
                    // Splitting "a\n" gives "a" and an empty piece, which is no start.
                    if (!line.isEmpty())
                        lines.push_back(line.toStdString());
                }
            }
            // More lines than asked for also end the wait, and the callers' exact size checks then
            // show the surplus.
            if (lines.size() >= count)
                break;
            QThread::msleep(10);
        }
        // After the time limit this returns whatever was found, possibly nothing, so callers check
        // the size before using an element.
        return lines;
    }

    std::string Path(const char* name) const { return folder_.filePath(name).toStdString(); }

    QTemporaryDir folder_;
    QString script_;
};

// The handle is really a number: above 32 means started, anything else is an error code.
int Code(HINSTANCE result) {
    return static_cast<int>(reinterpret_cast<uintptr_t>(result));
}

TEST_F(ShellExecuteTest, EveryVerbHandsTheFileOrAddressToTheOpeningCommand) {
    QFile pageFile(folder_.filePath(QStringLiteral("page \u00E9.htm")));
    ASSERT_TRUE(pageFile.open(QIODevice::WriteOnly));
    // An empty file is enough, because only its existence matters; a missing one gives SE_ERR_FNF.
    pageFile.close();
    QDir(folder_.path()).mkdir(QStringLiteral("sub"));
    const std::string folder = folder_.path().toStdString();
    const std::string sub = Path("sub");
    const std::string page = Path("page \u00E9.htm");  // UTF-8, as the command gets it
    const std::string address = "http://127.0.0.1:8080/help/index.htm";
    struct Case {
        const char* name;
        const char* verb;
        std::string file;  // Windows-1252
        std::string directory;
        std::string start;  // working folder|argument; the folder is left out when none given
    };
    // The file name goes in with é as the single byte 0xE9 and must reach the script as a full
    // path in UTF-8. In the third case the folder given is only the working folder, since the file
    // already has its full path.
    const Case cases[] = {
        {"address", "open", address, "", "|" + address},
        {"file in the folder given", "open", "page \xE9.htm", folder, folder + "|" + page},
        {"file by its full path", "edit", folder + "/page \xE9.htm", sub, sub + "|" + page},
        {"an outside editor's verb", "Edit with Dreamweaver", "page \xE9.htm", folder,
         folder + "|" + page},
        {"no verb", nullptr, "ftp://127.0.0.1/site", "", "|ftp://127.0.0.1/site"},
    };
    // The log grows through the whole test, so the number of lines awaited rises by one with each
    // case.
    size_t count = 0;
    for (const Case& c : cases) {
        const HINSTANCE result =
            ShellExecute(nullptr, c.verb, c.file.c_str(), nullptr,
                         c.directory.empty() ? nullptr : c.directory.c_str(), SW_SHOWNORMAL);
        EXPECT_GT(Code(result), 32) << c.name;
        const std::vector<std::string> starts = Starts(++count);
        ASSERT_EQ(starts.size(), count) << c.name;
        std::string start = starts.back();
        // With no folder given the working folder is not fixed, so "/some/where|address" is
        // compared as "|address".
        if (c.directory.empty())
            start = start.substr(start.find('|'));
        EXPECT_EQ(start, c.start) << c.name;
    }
}

TEST_F(ShellExecuteTest, FailuresAreSmallNumbersAndStartNothing) {
    struct Case {
        const char* name;
        const char* file;
        const char* parameters;
        std::string directory;
        int code;
    };
    // Path("") is the existing test folder, so only the file is missing there. In the "absent"
    // case both folder and file are missing, and the folder's code wins.
    const Case cases[] = {
        {"no name", "", nullptr, "", SE_ERR_FNF},
        {"missing file", "absent.htm", nullptr, Path(""), SE_ERR_FNF},
        {"drive letter path", "C:\\help\\index.htm", nullptr, "", SE_ERR_FNF},
        {"missing folder", "index.htm", nullptr, Path("absent"), SE_ERR_PNF},
        {"parameters", "http://127.0.0.1/", "-new-window", "", SE_ERR_NOASSOC},
    };
    for (const Case& c : cases) {
        const HINSTANCE result =
            ShellExecute(nullptr, "open", c.file, c.parameters,
                         c.directory.empty() ? nullptr : c.directory.c_str(), SW_RESTORE);
        EXPECT_EQ(Code(result), c.code) << c.name;
    }
    // A command that cannot be started is reported through the return value too, not just bad
    // arguments.
    corvane::win::SetShellOpenCommand(Path("no-such-opener"));
    EXPECT_EQ(Code(ShellExecute(nullptr, "open", "http://127.0.0.1/", nullptr, nullptr, 1)),
              SE_ERR_NOASSOC);
    // Only the start that could happen reaches the stand-in.
    corvane::win::SetShellOpenCommand(script_.toStdString());
    EXPECT_GT(Code(ShellExecute(nullptr, "open", "http://127.0.0.1/last", nullptr, nullptr, 1)),
              32);
    const std::vector<std::string> starts = Starts(1);
    // Exactly one line shows that none of the failing calls above reached the script, as its log
    // would hold their lines too.
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_NE(starts[0].find("|http://127.0.0.1/last"), std::string::npos);
}

TEST_F(ShellExecuteTest, TheCommandComesFromTheSettingThenTheEnvironment) {
    // SetUp has already named the script, and a setting hides the environment, so it is cleared
    // first.
    corvane::win::SetShellOpenCommand("");
    qputenv("CORVANE_SHELL_OPEN", "/opt/stand-in");
    EXPECT_EQ(corvane::win::ShellOpenCommand(), "/opt/stand-in");
    corvane::win::SetShellOpenCommand("/usr/local/bin/other");
    EXPECT_EQ(corvane::win::ShellOpenCommand(), "/usr/local/bin/other");
    corvane::win::SetShellOpenCommand("");
    // With the setting and the variable both gone the default remains. Removing the variable also
    // keeps it from later tests in this process.
    qunsetenv("CORVANE_SHELL_OPEN");
    EXPECT_EQ(corvane::win::ShellOpenCommand(), "xdg-open");
}

}  // namespace
