// Real crashes in forked children: a null write and abort() reach the installed filter with the
// mapped exception code, leave a crash record in the data folder and end the child with the
// code's low byte as its exit status.

#include "platform/core/crash_handler.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

// What the filter saw, sent to the parent through a pipe (write(2) only: it runs in a handler).
struct Seen {
    DWORD code;
    DWORD flags;
    DWORD parameters;
    // For an access violation entry 0 tells a read (0) from a write (1) and entry 1 holds the
    // faulting address.
    ULONG_PTR information[2];
    int signal;
    int calls;
};

// Write end of the pipe. RunChild sets it in the child before the body runs, so it stays -1 in the
// parent.
int gReport = -1;
// A test changes this inside its child, after the fork, so the new answer is gone with that child
// and later tests start from the default again.
LONG gAnswer = EXCEPTION_EXECUTE_HANDLER;

// Fills a zeroed local and sends it with a single write, so the parent gets either a whole Seen or
// nothing it would accept.
LONG ReportingFilter(EXCEPTION_POINTERS* pointers) {
    Seen seen{};
    seen.code = pointers->ExceptionRecord->ExceptionCode;
    seen.flags = pointers->ExceptionRecord->ExceptionFlags;
    seen.parameters = pointers->ExceptionRecord->NumberParameters;
    seen.information[0] = pointers->ExceptionRecord->ExceptionInformation[0];
    seen.information[1] = pointers->ExceptionRecord->ExceptionInformation[1];
    seen.signal = pointers->ContextRecord->Signal;
    seen.calls = 1;
    (void)!write(gReport, &seen, sizeof seen);
    return gAnswer;
}

// A second filter with an address of its own, so that a test can tell which one was installed. It
// sends nothing through the pipe.
LONG OtherFilter(EXCEPTION_POINTERS*) {
    return EXCEPTION_EXECUTE_HANDLER;
}

// What the parent learns of one child. `filterCalled` is true only if a complete Seen came through
// the pipe; otherwise `seen` must not be relied on. `pid` is kept because the crash record is
// looked up by it.
struct Outcome {
    pid_t pid = 0;
    int status = 0;
    Seen seen{};
    bool filterCalled = false;
};

// Runs `body` in a child whose filter reports through a pipe; waits for it.
Outcome RunChild(const std::function<void()>& body) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    Outcome outcome;
    outcome.pid = fork();
    if (outcome.pid == 0) {
        close(fds[0]);
        gReport = fds[1];
        body();
        // Reached only when the body returns without crashing. _exit skips the exit handlers and
        // stdio buffers the child inherited from the test program.
        _exit(0);
    }
    // The parent's copy of the write end has to go before the read: while it is open, a child that
    // ends without reporting would give no end of file and the read would block.
    close(fds[1]);
    outcome.filterCalled = read(fds[0], &outcome.seen, sizeof outcome.seen) ==
                           static_cast<ssize_t>(sizeof outcome.seen);
    close(fds[0]);
    // The record is read only after this wait, when the child can no longer be writing it.
    waitpid(outcome.pid, &outcome.status, 0);
    return outcome;
}

// A missing record gives an empty string, so the searches in the tests fail instead of the helper.
std::string ReadRecord(pid_t pid) {
    std::ifstream in(CrashRecordPath(pid));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// readlink writes no terminator, so the string is built from the returned length. Failure gives an
// empty string.
std::string OwnProgram() {
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    return n > 0 ? std::string(exe, static_cast<size_t>(n)) : "";
}

// Each level keeps a page of stack alive, so the recursion soon runs off the stack's end.
int Deep(int n) {
    // Volatile keeps the array in the frame, and adding pad[0] after the call keeps the recursion
    // from becoming a loop. At 4096 bytes a level an 8 MiB stack lasts about 2000 levels, long
    // before n could turn negative.
    volatile char pad[4096];
    pad[0] = static_cast<char>(n);
    return n < 0 ? 0 : Deep(n + 1) + pad[0];
}

void NullWrite() {
    // The pointer itself is volatile: a null the compiler can see is a store it may drop.
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

// Checks the mapping alone, without a crash. The same signal can map to two codes: a misaligned
// SIGBUS is an access violation, the other two are in-page errors. SIGTERM stands for a signal
// with no exception code and gives 0.
TEST(CrashHandler, SignalTable) {
    struct Case {
        int signal;
        int code;
        DWORD expected;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, EXCEPTION_ACCESS_VIOLATION},
        {SIGSEGV, SEGV_ACCERR, EXCEPTION_ACCESS_VIOLATION},
        {SIGBUS, BUS_ADRERR, EXCEPTION_IN_PAGE_ERROR},
        {SIGBUS, BUS_OBJERR, EXCEPTION_IN_PAGE_ERROR},
        {SIGBUS, BUS_ADRALN, EXCEPTION_ACCESS_VIOLATION},
        {SIGILL, ILL_ILLOPC, EXCEPTION_ILLEGAL_INSTRUCTION},
        {SIGFPE, FPE_INTDIV, EXCEPTION_INT_DIVIDE_BY_ZERO},
        {SIGFPE, FPE_INTOVF, EXCEPTION_INT_OVERFLOW},
        {SIGFPE, FPE_FLTDIV, EXCEPTION_FLT_DIVIDE_BY_ZERO},
        {SIGABRT, SI_TKILL, STATUS_FATAL_APP_EXIT},
        {SIGTERM, SI_USER, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExceptionCodeForSignal(c.signal, c.code), c.expected)
            << c.signal << "/" << c.code;
}

TEST(CrashHandler, NullWriteIsAnAccessViolation) {
    const Outcome outcome = RunChild([] {
        SetUnhandledExceptionFilter(ReportingFilter);
        NullWrite();
    });
    ASSERT_TRUE(WIFEXITED(outcome.status)) << outcome.status;
    // An exit status keeps 8 bits: 0xC0000005 & 0xFF is 0x05.
    EXPECT_EQ(WEXITSTATUS(outcome.status), 0x05);

    ASSERT_TRUE(outcome.filterCalled);
    EXPECT_EQ(outcome.seen.code, EXCEPTION_ACCESS_VIOLATION);
    EXPECT_EQ(outcome.seen.flags, EXCEPTION_NONCONTINUABLE);
    EXPECT_EQ(outcome.seen.signal, SIGSEGV);
    EXPECT_EQ(outcome.seen.parameters, 2u);
#if defined(__x86_64__)
    EXPECT_EQ(outcome.seen.information[0], 1u);  // a write
#endif
    EXPECT_EQ(outcome.seen.information[1], 0u);  // at address 0

    const std::string record = ReadRecord(outcome.pid);
    EXPECT_NE(record.find("Exception code: 0xC0000005\n"), std::string::npos) << record;
    EXPECT_NE(record.find("Signal: 11 (SIGSEGV)\n"), std::string::npos) << record;
    EXPECT_NE(record.find("Fault address: 0x0\n"), std::string::npos) << record;
    EXPECT_NE(record.find("Process: " + std::to_string(outcome.pid) + "\n"), std::string::npos);
    EXPECT_NE(record.find("Program: " + OwnProgram() + "\n"), std::string::npos) << record;
    EXPECT_NE(record.find("\nTime: 20"), std::string::npos) << record;
    EXPECT_NE(record.find(" UTC\n"), std::string::npos) << record;
    const auto backtrace = record.find("Backtrace:\n");
    ASSERT_NE(backtrace, std::string::npos);
    // The heading with its newline is 11 characters long, so this asks for at least two more
    // characters after it.
    EXPECT_GT(record.size(), backtrace + 12) << "no frames";
}

TEST(CrashHandler, AbortEndsWithTheRuntimeAbortCodeWhateverTheFilterAnswers) {
    const Outcome outcome = RunChild([] {
        // The filter asks to continue, yet the child must still end with the abort code:
        // 0x40000015 & 0xFF is 0x15.
        gAnswer = EXCEPTION_CONTINUE_EXECUTION;
        SetUnhandledExceptionFilter(ReportingFilter);
        std::abort();
    });
    ASSERT_TRUE(WIFEXITED(outcome.status)) << outcome.status;
    EXPECT_EQ(WEXITSTATUS(outcome.status), 0x15);
    ASSERT_TRUE(outcome.filterCalled);
    EXPECT_EQ(outcome.seen.code, STATUS_FATAL_APP_EXIT);
    EXPECT_EQ(outcome.seen.signal, SIGABRT);
    EXPECT_EQ(outcome.seen.parameters, 0u);

    const std::string record = ReadRecord(outcome.pid);
    EXPECT_NE(record.find("Exception code: 0x40000015\n"), std::string::npos) << record;
    EXPECT_NE(record.find("Signal: 6 (SIGABRT)\n"), std::string::npos) << record;
}

#if defined(__x86_64__)
// The compiler turns a plain 1 / x into compares, so the division is spelled out.
[[gnu::noinline]] int Divide(int a, int b) {
    int quotient;
    // cltd extends the sign of eax into edx, as idivl divides the pair edx:eax. The remainder
    // lands in edx, hence the clobber. A zero divisor traps in the processor and arrives as
    // SIGFPE.
    asm volatile("cltd\n\tidivl %2" : "=a"(quotient) : "a"(a), "r"(b) : "edx", "cc");
    return quotient;
}

TEST(CrashHandler, IntegerDivideByZero) {
    const Outcome outcome = RunChild([] {
        SetUnhandledExceptionFilter(ReportingFilter);
        // Volatile, so the compiler cannot work with a known zero.
        volatile int zero = 0;
        volatile int result = Divide(1, zero);
        (void)result;
    });
    ASSERT_TRUE(WIFEXITED(outcome.status)) << outcome.status;
    EXPECT_EQ(WEXITSTATUS(outcome.status), 0x94);
    ASSERT_TRUE(outcome.filterCalled);
    EXPECT_EQ(outcome.seen.code, EXCEPTION_INT_DIVIDE_BY_ZERO);
}
#endif

TEST(CrashHandler, ReplacingTheFilterAnswersThePreviousOneAndNullStillRecords) {
    const Outcome outcome = RunChild([] {
        // Exit codes 90 and 91 tell which of the two answers was wrong; either one fails the 0x05
        // check below. The first call must answer null because filters are installed only in
        // children, never in the parent they are forked from.
        if (SetUnhandledExceptionFilter(OtherFilter) != nullptr)
            _exit(90);
        if (SetUnhandledExceptionFilter(nullptr) != OtherFilter)
            _exit(91);
        NullWrite();
    });
    ASSERT_TRUE(WIFEXITED(outcome.status)) << outcome.status;
    EXPECT_EQ(WEXITSTATUS(outcome.status), 0x05);
    EXPECT_FALSE(outcome.filterCalled);
    EXPECT_NE(ReadRecord(outcome.pid).find("Exception code: 0xC0000005\n"), std::string::npos);
}

// With the stack used up, a handler can run only on a stack of its own. Without one the kernel
// would kill the child by signal and WIFEXITED would be false.
TEST(CrashHandler, StackOverflowIsRecordedOnTheAlternateStack) {
    const Outcome outcome = RunChild([] {
        SetUnhandledExceptionFilter(ReportingFilter);
        Deep(0);
    });
    ASSERT_TRUE(WIFEXITED(outcome.status)) << outcome.status;
    EXPECT_EQ(WEXITSTATUS(outcome.status), 0x05);
    ASSERT_TRUE(outcome.filterCalled);
    EXPECT_EQ(outcome.seen.code, EXCEPTION_ACCESS_VIOLATION);
}

}  // namespace
