/*
 * Turns a fatal signal into a crash record on disk, a call to the registered filter and a process
 * exit with a code derived from the signal. Work is split in two: Install, run once in normal
 * context, fills the global path buffers, loads the backtrace code and sets up the signal stack
 * before it registers the handlers. OnFatalSignal then uses those buffers and fixed-size stack
 * storage. The record is written before the filter is called, because the filter may end the
 * process itself.
 */
#include "platform/core/crash_handler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "base/hex_digits.h"
#include "platform/registry/locations.h"

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kMaxFrames = 48;

// Everything the handler needs is prepared at install time: it may not allocate.
char gRecordPrefix[4096];  // "<data folder>/crash-"
char gProgram[4096];
std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> gFilter{nullptr};
std::atomic<bool> gInstalled{false};
// Set by the first thread to enter the handler and never cleared, since the process ends there.
std::atomic<bool> gHandling{false};

// A small fixed buffer the handler formats into without the C library.
struct Line {
    char text[512];
    size_t length = 0;

    void Add(const char* s) {
        // Text past the 512th byte is dropped, and no NUL is stored; a caller that needs a C
        // string must add one.
        while (*s && length < sizeof text)
            text[length++] = *s++;
    }
    void AddDecimal(unsigned long long value, int minDigits = 1) {
        char digits[24];
        int n = 0;
        // Digits come out lowest first and are copied in reverse. The do loop makes 0 print as
        // "0", and minDigits pads with zeros: 7 with 2 gives "07". A 64-bit value needs at most 20
        // of the 24 places; minDigits must not exceed 24.
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0 || n < minDigits);
        while (n > 0 && length < sizeof text)
            text[length++] = digits[--n];
    }
    void AddHex(unsigned long long value, int minDigits) {
        char digits[16];
        int n = 0;
        // A 64-bit value fills the 16 places exactly, so minDigits must not exceed 16.
        do {
            digits[n++] = kHexDigits[value & 0xF];
            value >>= 4;
        } while (value != 0 || n < minDigits);
        Add("0x");
        while (n > 0 && length < sizeof text)
            text[length++] = digits[--n];
    }
    void Flush(int fd) {
        size_t done = 0;
        // write may accept just part of the data, so the loop goes on from where it stopped. An
        // error or a zero count abandons the rest, and the buffer is emptied either way for reuse.
        while (done < length) {
            const ssize_t wrote = write(fd, text + done, length - done);
            if (wrote <= 0)
                break;
            done += static_cast<size_t>(wrote);
        }
        length = 0;
    }
};

const char* SignalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGFPE:
            return "SIGFPE";
        case SIGILL:
            return "SIGILL";
        case SIGABRT:
            return "SIGABRT";
        default:
            return "?";
    }
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian), pure arithmetic.
void CivilFromDays(long long days, long long* year, unsigned* month, unsigned* day) {
    // Shifts day 0 to 1 March of year 0. With years starting in March the leap day is the last day
    // of the year, so month lengths need no leap case.
    days += 719468;
    // An era is 400 years, or 146097 days, after which the calendar repeats. Subtracting 146096
    // first makes the division round down for negative days.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    // Year within the era, 0 to 399, after the leap days are taken out. For 1970-01-01 doe is
    // 135080, which gives yoe 369 and doy 306.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month counted from March as 0; (153 * mp + 2) / 5 is the number of days before it.
    // Continuing the example, doy 306 gives mp 10, so day 1 and month 1. January and February
    // belong to the next civil year: 369 + 4 * 400 + 1 = 1970.
    const unsigned mp = (5 * doy + 2) / 153;
    *day = doy - (153 * mp + 2) / 5 + 1;
    *month = mp < 10 ? mp + 3 : mp - 9;
    *year = static_cast<long long>(yoe) + era * 400 + (*month <= 2 ? 1 : 0);
}

void AddTime(Line& line) {
    // clock_gettime may be called in a signal handler; gmtime_r is not on the list of functions
    // that may, hence the arithmetic by hand.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long seconds = now.tv_sec;
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // Division cuts toward zero, so a time before 1970 needs a borrow: -1 second becomes day -1,
    // second 86399, which is 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    long long year;
    unsigned month, day;
    CivilFromDays(days, &year, &month, &day);
    line.AddDecimal(static_cast<unsigned long long>(year), 4);
    line.Add("-");
    line.AddDecimal(month, 2);
    line.Add("-");
    line.AddDecimal(day, 2);
    line.Add(" ");
    line.AddDecimal(static_cast<unsigned long long>(rest / 3600), 2);
    line.Add(":");
    line.AddDecimal(static_cast<unsigned long long>(rest / 60 % 60), 2);
    line.Add(":");
    line.AddDecimal(static_cast<unsigned long long>(rest % 60), 2);
    line.Add(" UTC");
}

void* InstructionAddress(const siginfo_t* info, const void* context) {
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    if (uc)
        return reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    if (uc)
        return reinterpret_cast<void*>(uc->uc_mcontext.pc);
#endif
    (void)uc;
    // For a memory fault si_addr is the data address, not the instruction, so it serves as the
    // fallback.
    return info ? info->si_addr : nullptr;
}

ULONG_PTR AccessWasWrite(const void* context) {
#if defined(__x86_64__)
    // The page-fault error code: bit 1 set for a write.
    if (const auto* uc = static_cast<const ucontext_t*>(context))
        return (uc->uc_mcontext.gregs[REG_ERR] & 2) ? 1 : 0;
#endif
    (void)context;
    return 0;
}

void WriteRecord(int fd, DWORD code, int signal, void* address, void* faultAddress) {
    Line line;
    line.Add("Exception code: ");
    line.AddHex(code, 8);
    line.Add("\nSignal: ");
    line.AddDecimal(static_cast<unsigned>(signal));
    line.Add(" (");
    line.Add(SignalName(signal));
    line.Add(")\nAddress: ");
    line.AddHex(reinterpret_cast<uintptr_t>(address), 1);
    line.Add("\nFault address: ");
    line.AddHex(reinterpret_cast<uintptr_t>(faultAddress), 1);
    line.Add("\nTime: ");
    AddTime(line);
    line.Add("\nProcess: ");
    line.AddDecimal(static_cast<unsigned long long>(getpid()));
    line.Add("\nProgram: ");
    // Empties the buffer so that the program path starts with all 512 bytes free.
    line.Flush(fd);
    line.Add(gProgram);
    line.Add("\nBacktrace:\n");
    // backtrace_symbols_fd writes straight to the descriptor, so buffered text must go out first
    // to keep the order. Unlike backtrace_symbols it does not allocate its result.
    line.Flush(fd);
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    if (count > 0)
        backtrace_symbols_fd(frames, count, fd);
}

void OnFatalSignal(int signal, siginfo_t* info, void* context) {
    // A second thread crashing meanwhile waits: the first one ends the process.
    if (gHandling.exchange(true)) {
        for (;;)
            pause();
    }
    const int signalCode = info ? info->si_code : 0;
    const DWORD code = ExceptionCodeForSignal(signal, signalCode);
    void* faultAddress = info ? info->si_addr : nullptr;
    void* address = InstructionAddress(info, context);

    Line path;
    path.Add(gRecordPrefix);
    path.AddDecimal(static_cast<unsigned long long>(getpid()));
    path.Add(".txt");
    // A full buffer has no room for the NUL and may hold a cut path, so no record is written then.
    // The filter and the exit still follow.
    if (path.length < sizeof path.text) {
        path.text[path.length] = '\0';
        // O_TRUNC replaces the record of an earlier process with the same id, O_NOFOLLOW makes the
        // open fail on a symbolic link, and mode 0600 limits access to the owner.
        const int fd = open(path.text, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            WriteRecord(fd, code, signal, address, faultAddress);
            close(fd);
        }
    }

    // Zeroed first, so the nested record pointer is null and unused parameters are 0.
    EXCEPTION_RECORD record{};
    record.ExceptionCode = code;
    record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
    record.ExceptionAddress = address;
    if (code == EXCEPTION_ACCESS_VIOLATION || code == EXCEPTION_IN_PAGE_ERROR) {
        record.NumberParameters = 2;
        record.ExceptionInformation[0] = AccessWasWrite(context);
        record.ExceptionInformation[1] = reinterpret_cast<ULONG_PTR>(faultAddress);
    }
    CONTEXT machine{signal, context};
    // These structures live on the handler's stack; the pointers are valid during the filter call
    // and must not be kept.
    EXCEPTION_POINTERS pointers{&record, &machine};
    if (const LPTOP_LEVEL_EXCEPTION_FILTER filter = gFilter.load())
        filter(&pointers);
    // _exit skips atexit handlers, static destructors and stdio flushing, which could touch state
    // the crash left half changed.
    _exit(static_cast<int>(code & 0xFF));
}

void CopyBounded(char* target, size_t capacity, const std::string& text) {
    // One byte is kept for the NUL, so capacity must be at least 1; a longer text is cut to
    // capacity - 1 bytes.
    const size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
}

void Install() {
    const std::string folder = corvane::DataDir();
    corvane::EnsureDirectory(folder);
    // Must end in the same name pattern as CrashRecordPath, since the handler adds just the
    // process id and ".txt".
    CopyBounded(gRecordPrefix, sizeof gRecordPrefix, folder + "/crash-");

    char exe[4096];
    // readlink adds no NUL, so the length it returns marks the end. On failure the program name
    // stays empty.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    CopyBounded(gProgram, sizeof gProgram, n > 0 ? std::string(exe, static_cast<size_t>(n)) : "");

    // backtrace loads its unwinder on first use, which allocates: do that now, not in the handler.
    void* warm[2];
    backtrace(warm, 2);

    // An overflowed stack leaves no room for the handler: give it its own.
    static char* altStack = nullptr;
    const size_t altSize = 256 * 1024;
    if (!altStack) {
        // Never freed: the kernel keeps using this memory as the thread's signal stack. Its size
        // leaves room for the local buffers and the backtrace.
        altStack = new char[altSize];
        stack_t stack{};
        stack.ss_sp = altStack;
        stack.ss_size = altSize;
        sigaltstack(&stack, nullptr);
    }

    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    // SA_RESETHAND: a fault inside the filter ends the process instead of re-entering here.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    // Registered last, so a signal cannot reach the handler before its buffers are filled.
    for (const int signal : kFatalSignals)
        sigaction(signal, &action, nullptr);
}

}  // namespace

DWORD ExceptionCodeForSignal(int signal, int signalCode) {
    switch (signal) {
        case SIGSEGV:
            return EXCEPTION_ACCESS_VIOLATION;
        case SIGBUS:
            return signalCode == BUS_ADRALN ? EXCEPTION_ACCESS_VIOLATION : EXCEPTION_IN_PAGE_ERROR;
        case SIGILL:
            return EXCEPTION_ILLEGAL_INSTRUCTION;
        // The signal number alone does not separate integer from floating-point errors; si_code
        // does.
        case SIGFPE:
            if (signalCode == FPE_INTDIV)
                return EXCEPTION_INT_DIVIDE_BY_ZERO;
            if (signalCode == FPE_INTOVF)
                return EXCEPTION_INT_OVERFLOW;
            return EXCEPTION_FLT_DIVIDE_BY_ZERO;
        case SIGABRT:
            return STATUS_FATAL_APP_EXIT;
        default:
            return 0;
    }
}

std::string CrashRecordPath(pid_t pid) {
    // Reads the data folder at each call, whereas the handler uses the folder found at install
    // time.
    return corvane::DataDir() + "/crash-" + std::to_string(pid) + ".txt";
}

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
    // Handlers go in once, with the first non-null filter; a null filter before that installs
    // nothing. A signal that arrives between this step and the exchange below is recorded but
    // finds no filter to call.
    if (filter && !gInstalled.exchange(true))
        Install();
    return gFilter.exchange(filter);
}
