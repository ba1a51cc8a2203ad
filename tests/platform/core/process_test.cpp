// CreateProcess with /bin/sh as the helper program: output captured through pipes and files,
// exit codes, waits with and without a time-out, termination, and the command-line rules.

#include "platform/core/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/corvane_home.h"

namespace {

using corvane::test::MakeTempDir;
using corvane::win::SplitCommandLine;

// Everything a pipe delivers until its writers are gone.
std::string Drain(HANDLE readEnd) {
    // The five-byte block forces longer output through several reads: the seven bytes of
    // "out\nput" need at least two. The count is passed to append because the block has no NUL.
    // The caller must close its own copy of the write end first, or the last read waits forever.
    std::string bytes;
    char block[5];
    DWORD read = 0;
    while (ReadFile(readEnd, block, sizeof block, &read, nullptr) && read > 0) {
        bytes.append(block, read);
    }
    return bytes;
}

// A started program with its standard output and error captured on pipes.
struct Captured {
    // The two handles in here are closed by the destructor only when the start succeeded.
    PROCESS_INFORMATION info;
    HANDLE out = nullptr;
    HANDLE err = nullptr;
    BOOL started = FALSE;
    DWORD error = 0;

    // The command line is taken by value because CreateProcess wants writable text.
    explicit Captured(std::string commandLine, const char* directory = nullptr,
                      const char* environment = nullptr) {
        HANDLE outWrite = nullptr;
        HANDLE errWrite = nullptr;
        EXPECT_TRUE(CreatePipe(&out, &outWrite, nullptr, 0));
        EXPECT_TRUE(CreatePipe(&err, &errWrite, nullptr, 0));
        STARTUPINFO si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = outWrite;
        si.hStdError = errWrite;
        started = CreateProcess(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                const_cast<char*>(environment), directory, &si, &info);
        // Saved before the CloseHandle calls below, which could replace the last error.
        error = GetLastError();
        // Only the program holds the write ends now, so the reads end when it does.
        CloseHandle(outWrite);
        CloseHandle(errWrite);
    }
    // The read ends exist whether or not the program started. Nothing here waits for the program
    // or ends it.
    ~Captured() {
        CloseHandle(out);
        CloseHandle(err);
        if (started) {
            CloseHandle(info.hProcess);
            CloseHandle(info.hThread);
        }
    }
};

TEST(Process, OutputIsCapturedAndTheExitCodeKept) {
    // In the raw string \n stays two characters, a backslash and an n, and the shell's printf
    // turns them into the newline expected below.
    Captured run(R"(/bin/sh -c "printf 'out\nput'; echo oops >&2; exit 7")");
    ASSERT_TRUE(run.started) << run.error;
    EXPECT_NE(run.info.dwProcessId, 0u);
    // The output is read before the wait, since a program blocked on a full pipe would never end.
    // Reading one pipe after the other works here because the error text is only a few bytes.
    EXPECT_EQ(Drain(run.out), "out\nput");
    EXPECT_EQ(Drain(run.err), "oops\n");
    EXPECT_EQ(WaitForSingleObject(run.info.hProcess, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(run.info.hProcess, &code));
    EXPECT_EQ(code, 7u);
    // Waiting again, or for the main thread, answers at once.
    EXPECT_EQ(WaitForSingleObject(run.info.hProcess, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(run.info.hThread, 0), WAIT_OBJECT_0);
}

TEST(Process, ArgumentsFolderAndEnvironmentReachTheProgram) {
    const std::string dir = MakeTempDir();
    const std::string folder = dir + "\\caf\xE9";  // stored form: 1252, backslash
    // The folder is created under its UTF-8 name, where byte E9 becomes C3 A9. The program can
    // start in it only if the directory argument has both its accent and its backslash converted.
    ASSERT_EQ(mkdir((dir + "/caf\xC3\xA9").c_str(), 0777), 0);
    // The arguments are the program's texts and arrive as UTF-8; the environment block too.
    const char environment[] =
        "GREETING=gr\xFC\xDF"
        "e\0OTHER=1\0";
    // After -c and the script, the shell takes the next word as $0, so "zero" is missing from "$@"
    // and from the expected text. printf repeats its format for each argument, so the remaining
    // three give three pieces, each ending in a bar.
    Captured run(
        "sh -c \"printf '%s|' \\\"$@\\\"; printf '%s|' \\\"$PWD\\\" \\\"$GREETING\\\"\" "
        "zero \"two words\" na\xEFve \"quote\\\"d\"",
        folder.c_str(), environment);
    ASSERT_TRUE(run.started) << run.error;
    // The temporary folder may be reached through a symbolic link while the shell reports the
    // resolved path, so the expected path is resolved too. With a null buffer realpath allocates
    // the result, which is freed below.
    char* real = realpath((dir + "/caf\xC3\xA9").c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    // The literal is split before the "e" because a hex escape would otherwise take that letter as
    // another digit.
    EXPECT_EQ(Drain(run.out), std::string("two words|na\xC3\xAFve|quote\"d|") + real +
                                  "|gr\xC3\xBC\xC3\x9F"
                                  "e|");
    std::free(real);
    EXPECT_EQ(Drain(run.err), "");
}

TEST(Process, OutputToAFileHandle) {
    const std::string dir = MakeTempDir();
    // The name is given with byte E9 and read back at the end as C3 A9, so the file must have been
    // created under its UTF-8 name.
    const std::string log = dir + "/log\xE9.txt";
    HANDLE file = CreateFile(log.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    STARTUPINFO si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = file;
    // Both streams share one open file and so one write position: "two" lands after "one" instead
    // of over it.
    si.hStdError = file;
    PROCESS_INFORMATION info;
    // At end of input read fails, and the echo after || writes the third line.
    std::string line = R"(/bin/sh -c "echo one; echo two >&2; read x || echo no-input")";
    ASSERT_TRUE(CreateProcess(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                              &si, &info));
    CloseHandle(file);
    // The file is complete only once the program has ended, so the wait comes before the
    // comparison. The limit of ten seconds keeps a stuck program from hanging the test.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    // A null input handle reads as an empty input.
    EXPECT_EQ(corvane::test::ReadFile(dir + "/log\xC3\xA9.txt"), "one\ntwo\nno-input\n");
}

// Feeding a program through a pipe; once every reader is gone a write fails instead of
// ending the studio with SIGPIPE.
TEST(Process, InputThroughAPipeAndABrokenPipe) {
    HANDLE inRead = nullptr;
    HANDLE inWrite = nullptr;
    HANDLE outRead = nullptr;
    HANDLE outWrite = nullptr;
    ASSERT_TRUE(CreatePipe(&inRead, &inWrite, nullptr, 0));
    ASSERT_TRUE(CreatePipe(&outRead, &outWrite, nullptr, 0));
    STARTUPINFO si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = inRead;
    si.hStdOutput = outWrite;
    PROCESS_INFORMATION info;
    std::string line = "sh -c \"tr a-z A-Z\"";
    ASSERT_TRUE(CreateProcess(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                              &si, &info));
    // The program has its own copies of these two ends. If outWrite stayed open here, Drain would
    // never see the end of the output.
    CloseHandle(inRead);
    CloseHandle(outWrite);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(inWrite, "shout\n", 6, &written, nullptr));
    // This close must come before Drain: tr runs until its input ends, and Drain waits until tr
    // has gone.
    CloseHandle(inWrite);
    EXPECT_EQ(Drain(outRead), "SHOUT\n");
    CloseHandle(outRead);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);

    // No program takes part this time: closing the read end at once leaves the pipe without a
    // reader.
    ASSERT_TRUE(CreatePipe(&inRead, &inWrite, nullptr, 0));
    CloseHandle(inRead);
    EXPECT_FALSE(WriteFile(inWrite, "x", 1, &written, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
    EXPECT_EQ(written, 0u);
    CloseHandle(inWrite);
    // A SIGPIPE delivered with its default action would already have ended the test. This check
    // finds one that was blocked and left pending.
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST(Process, WaitTimesOutOnASleepingProgramAndTerminateEndsIt) {
    Captured run("sh -c \"sleep 30\"");
    ASSERT_TRUE(run.started);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(run.info.hProcess, 150), WAIT_TIMEOUT);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound shows that the wait did not return early. The upper one is far below the
    // 30-second sleep, so it was the time-out that ended it.
    EXPECT_GE(waited, std::chrono::milliseconds(150));
    EXPECT_LT(waited, std::chrono::seconds(5));
    // The thread handle follows the process: it times out while the program runs and is signalled
    // once it has ended.
    EXPECT_EQ(WaitForSingleObject(run.info.hThread, 0), WAIT_TIMEOUT);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(run.info.hProcess, &code));
    EXPECT_EQ(code, STILL_ACTIVE);

    // Another thread waits without a limit and is released by the termination.
    DWORD waiterResult = WAIT_FAILED;
    std::thread waiter([&] { waiterResult = WaitForSingleObject(run.info.hProcess, INFINITE); });
    // The pause gives the waiter time to enter its wait. If it is still late, the wait finds an
    // ended process and gives the same result.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(TerminateProcess(run.info.hProcess, 42));
    // The join also makes waiterResult readable here without a race.
    waiter.join();
    EXPECT_EQ(waiterResult, WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeProcess(run.info.hProcess, &code));
    EXPECT_EQ(code, 42u);
    // A second termination must fail and leave the first exit code in place: 42, not 1.
    EXPECT_FALSE(TerminateProcess(run.info.hProcess, 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(GetExitCodeProcess(run.info.hProcess, &code));
    EXPECT_EQ(code, 42u);
}

TEST(Process, AClosedHandleLeavesNoZombie) {
    // The short sleep keeps the program running while its handles are closed, so it has to be
    // reaped later with no handle left open.
    std::string line = "sh -c \"sleep 0.2\"";
    STARTUPINFO si;
    PROCESS_INFORMATION info;
    ASSERT_TRUE(CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &si, &info));
    // An ended process keeps its /proc entry until its parent collects it, so the entry going away
    // shows that this has happened.
    const std::string stat = "/proc/" + std::to_string(info.dwProcessId) + "/stat";
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_FAILED);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Reaping happens at no fixed moment, so the entry is polled every 20 ms for up to ten
    // seconds.
    while (std::ifstream(stat).good() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(std::ifstream(stat).good()) << "still listed, a zombie";
}

TEST(Process, StartFailures) {
    PROCESS_INFORMATION info;
    STARTUPINFO si;
    const std::string dir = MakeTempDir();
    const std::string plain = dir + "/not-executable";
    ASSERT_TRUE(corvane::test::WriteFile(plain, "data"));
    // The expected codes tell similar failures apart: a bare name that is not found gives
    // ERROR_FILE_NOT_FOUND, a path through a missing folder gives ERROR_PATH_NOT_FOUND, and a bad
    // starting folder gives ERROR_DIRECTORY although the program exists.
    struct Case {
        const char* application;
        std::string line;
        const char* directory;
        LONG error;
    } cases[] = {
        {nullptr, "no-such-program-here --x", nullptr, ERROR_FILE_NOT_FOUND},
        {nullptr, dir + "/missing/prog", nullptr, ERROR_PATH_NOT_FOUND},
        {"C:\\Windows\\notepad.exe", "notepad", nullptr, ERROR_PATH_NOT_FOUND},
        {nullptr, plain, nullptr, ERROR_ACCESS_DENIED},
        {nullptr, "", nullptr, ERROR_INVALID_PARAMETER},
        {nullptr, "sh -c true", "/no/such/folder", ERROR_DIRECTORY},
    };
    for (Case& c : cases) {
        // Cleared so that a code left by the previous case cannot pass for this one's.
        SetLastError(0);
        EXPECT_FALSE(CreateProcess(c.application, c.line.data(), nullptr, nullptr, FALSE, 0,
                                   nullptr, c.directory, &si, &info))
            << c.line;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error)) << c.line;
    }
    si.dwFlags = STARTF_USESTDHANDLES;
    // A value that belongs to no open handle: the start must fail even though the program can be
    // found.
    si.hStdOutput = reinterpret_cast<HANDLE>(0x7FFF0000);
    std::string line = "sh -c true";
    EXPECT_FALSE(CreateProcess(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                               &si, &info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    // The application name, when given, is the program; the line is only its arguments.
    HANDLE outRead = nullptr;
    HANDLE outWrite = nullptr;
    ASSERT_TRUE(CreatePipe(&outRead, &outWrite, nullptr, 0));
    // Replaces the bad handle; the flag set above still applies.
    si.hStdOutput = outWrite;
    // With no word after the script, $0 is the program's own first argument. The output therefore
    // shows that /bin/sh ran and still received "ignored-name" as its argument zero.
    line = "ignored-name -c \"echo $0\"";
    ASSERT_TRUE(CreateProcess("/bin/sh", line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                              &si, &info));
    CloseHandle(outWrite);
    EXPECT_EQ(Drain(outRead), "ignored-name\n");
    CloseHandle(outRead);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
}

// Backslashes count only in front of a quote: each pair there becomes one, and an odd one left
// over makes the quote plain text. So two and a quote give one backslash and open a quoted part,
// while three and a quote give a backslash and a literal quote. Inside quotes a doubled quote
// stands for one, and an empty pair is still an argument.
TEST(Process, CommandLinesSplitAsTheWindowsRuntimeSplitsThem) {
    struct Case {
        const char* line;
        std::vector<std::string> arguments;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"prog", {"prog"}},
        {"  prog  a\tb  ", {"prog", "a", "b"}},
        {R"("C:\Program Files\x.exe" arg)", {R"(C:\Program Files\x.exe)", "arg"}},
        {R"(prog "a b" c)", {"prog", "a b", "c"}},
        {R"(prog a"b c"d)", {"prog", "ab cd"}},
        {R"(prog a\\b c:\dir\)", {"prog", R"(a\\b)", R"(c:\dir\)"}},
        {R"(prog a\"b)", {"prog", R"(a"b)"}},
        {R"(prog a\\"b c")", {"prog", R"(a\b c)"}},
        {R"(prog a\\\"b)", {"prog", R"(a\"b)"}},
        {R"(prog "a""b")", {"prog", R"(a"b)"}},
        {R"(prog "" x)", {"prog", "", "x"}},
        {R"(prog "unterminated arg)", {"prog", "unterminated arg"}},
        {R"(c:\dir\prog\ a)", {R"(c:\dir\prog\)", "a"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitCommandLine(c.line), c.arguments) << c.line;
    }
}

}  // namespace
