// A crash of the program as the user meets it: the studio, running, gets a fatal SIGSEGV; the
// crash record is written, the process becomes the program reporting the crash, and without a
// display the report goes to stderr with the date, the version --version prints, the system
// uname names and the access violation's code; the exit status is the code's low byte.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "built_paths.h"
#include "support/child_process.h"
#include "support/corvane_home.h"

namespace fs = std::filesystem;
using corvane::test::Environment;

namespace {

// A file that cannot be opened reads as an empty string, so callers see a missing file as a failed
// comparison.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether the process has a handler of its own for the signal (its SigCgt mask).
bool Catches(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // Signal n is bit n-1 of the hexadecimal mask. SIGSEGV is 11 on Linux, so the mask is
        // shifted right by 10: 0x400 gives 1. The number begins after the seven characters of
        // "SigCgt:", and stoull skips the tab.
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
    }
    // This is also the answer when the process has gone and its status file cannot be opened.
    return false;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

}  // namespace

TEST(CrashReport, AFatalSignalEndsInTheReportOnStderr) {
    const std::string home = corvane::test::MakeTempDir("crash");
    ASSERT_FALSE(home.empty());
    std::ofstream(home + "/handlers.ini") << "";
    const std::string errPath = home + "/stderr.txt";
    // Without a display variable, and with Qt's offscreen platform, the studio can run but has no
    // screen for the report. The home folder and the ODBC settings point into the temporary
    // folder, away from those of the user running the test.
    const Environment environment = Environment::Inherited()
                                        .Unset("DISPLAY")
                                        .Unset("WAYLAND_DISPLAY")
                                        .Set("QT_QPA_PLATFORM", "offscreen")
                                        .Set("CORVANE_HOME", home)
                                        .Set("ODBCINI", home + "/odbc.ini");
    // The pointers collected in env lead into these strings, so the vector must stay unchanged
    // until the spawn has returned. The closing null pointer ends the list, as posix_spawn
    // requires.
    std::vector<std::string> envTexts = environment.Entries();
    std::vector<char*> env;
    for (std::string& text : envTexts)
        env.push_back(text.data());
    env.push_back(nullptr);
    std::string program = CORVANE_PROGRAM;
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The child's stderr goes to a file and not a pipe, so a long report cannot block on a full
    // pipe while the test only polls.
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    // One deadline covers both waits: for the handler to appear and for the report to end.
    const auto deadline = std::chrono::steady_clock::now() + corvane::test::kStartLimit;
    // A SIGSEGV that arrived before the handler was installed would simply kill the process, with
    // no record and no report.
    while (!Catches(pid, SIGSEGV) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(Catches(pid, SIGSEGV)) << "the studio never installed its crash handler";
    // The report's own second is not known, so the times before and after the crash enclose it for
    // the date check below.
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(kill(pid, SIGSEGV), 0);
    int status = 0;
    // WNOHANG returns 0 while the child still runs, which lets the loop watch the deadline; a
    // plain wait could hang the test.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // The second wait collects the killed child so that no zombie stays behind.
            waitpid(pid, &status, 0);
            FAIL() << "the crash report never ended; stderr: " << ReadAll(errPath);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::time_t after = std::time(nullptr);
    // The process must exit by itself; an end by signal would mean that the handler did not take
    // over.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 5) << "an access violation's code is 0xC0000005";

    bool recorded = false;
    // The record carries the process id in its name, and the id stays the same when the process
    // becomes the reporting program. The search covers the whole home folder, so the test does not
    // depend on where the record lies.
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
        if (entry.path().filename() == "crash-" + std::to_string(pid) + ".txt")
            recorded = ReadAll(entry.path()).rfind("Exception code: 0xC0000005\n", 0) == 0;
    }
    EXPECT_TRUE(recorded) << "no crash record for " << pid << " under " << home;

    std::string version, system;
    ASSERT_EQ(corvane::test::RunCommand(corvane::test::Quoted(program) + " --version", &version), 0);
    ASSERT_EQ(corvane::test::RunCommand("uname -srvm", &system), 0);
    // Only the number after the product name is wanted, since the report prints the product on a
    // line of its own.
    version = Trimmed(version).substr(std::string("Corvane Studio ").size());
    const std::string report = ReadAll(errPath);
    // The expected text stops at "Address:0x" because the address differs from run to run.
    const std::string rest = "\r\nProduct: Corvane Studio\r\nVersion: " + version +
                             "\r\nOperating System: " + Trimmed(system) +
                             "\r\nUnhandled exception: 0xc0000005\r\nAddress:0x";
    bool dated = false;
    // Each second from before the signal to one past the end is tried: with 100 and 102 these are
    // 100, 101, 102 and 103. Python formats the date, so the expected text does not come from the
    // studio's own code.
    for (std::time_t when = before; when <= after + 1 && !dated; ++when) {
        std::string date;
        corvane::test::RunCommand("python3 -c 'import time; print(time.ctime(" +
                                      std::to_string(when) + "))'",
                                  &date);
        dated = report.find("Date: " + date + rest) != std::string::npos;
    }
    EXPECT_TRUE(dated) << report;
    EXPECT_EQ(report.substr(report.size() - 2), "\r\n") << report;
}
