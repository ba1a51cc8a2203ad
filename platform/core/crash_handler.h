#pragma once
// The unhandled-exception filter of the system API, on fatal signals.
//
// SetUnhandledExceptionFilter with a filter installs handlers for SIGSEGV, SIGBUS, SIGFPE,
// SIGILL and SIGABRT (on an alternate stack of the installing thread, so a stack overflow there
// is still recorded). When one arrives the layer
//   1. writes a crash record to CrashRecordPath(getpid()) in the data folder,
//   2. calls the filter with EXCEPTION_POINTERS describing the signal,
//   3. ends the process with _exit(code & 0xFF), whatever the filter answered: a fatal signal
//      cannot be resumed, so EXCEPTION_CONTINUE_EXECUTION and EXCEPTION_CONTINUE_SEARCH end it
//      too. A filter that ends the process itself (ExitProcess) ends it first.
// The parent sees a normal exit (WIFEXITED) with the code's low byte: 5 for an access
// violation, 6 for an in-page error, 29 an illegal instruction, 148 an integer divide by zero,
// 149 an integer overflow, 142 a float divide by zero, 21 an abort. It never sees the signal.
//
// Signal to code, fixed:
//   SIGSEGV                    EXCEPTION_ACCESS_VIOLATION  0xC0000005
//   SIGBUS  (mapped file gone) EXCEPTION_IN_PAGE_ERROR     0xC0000006
//   SIGBUS  (misaligned)       EXCEPTION_ACCESS_VIOLATION  0xC0000005
//   SIGILL                     EXCEPTION_ILLEGAL_INSTRUCTION 0xC000001D
//   SIGFPE  integer divide     EXCEPTION_INT_DIVIDE_BY_ZERO 0xC0000094
//   SIGFPE  integer overflow   EXCEPTION_INT_OVERFLOW      0xC0000095
//   SIGFPE  anything else      EXCEPTION_FLT_DIVIDE_BY_ZERO 0xC000008E
//   SIGABRT                    STATUS_FATAL_APP_EXIT       0x40000015 (the C runtime's abort)
// An access violation or in-page error carries two parameters, as on Windows: 0 read / 1 write
// (known on x86-64 only, else 0) and the faulting data address. ExceptionAddress is the
// instruction that faulted where the machine context tells it, else the signal's address.
//
// The filter runs inside a signal handler: it may write more (with write(2) and the like), but
// must not allocate, lock, or show a window. The studio's filter leaves the dialog to a separate
// process that reads the record.
//
// The record is plain text, one "key: value" line each, then the backtrace:
//   Exception code: 0xC0000005
//   Signal: 11 (SIGSEGV)
//   Address: 0x... (the instruction)
//   Fault address: 0x... (the data address of the signal)
//   Time: 2026-01-31 12:00:00 UTC
//   Process: 1234
//   Program: /usr/bin/corvane-studio (the native path)
//   Backtrace:
//   <one frame a line>
// Its folder and the program name are fixed when the filter is installed (nothing is looked up
// in the handler); the folder is created then.
//
// Thread-safety: install from the main thread at start-up. The signal handlers serve every
// thread; the alternate stack only the installing one.

#include <string>

#include <sys/types.h>

#include "platform/win32/win_defs.h"

constexpr DWORD EXCEPTION_ACCESS_VIOLATION = 0xC0000005;
constexpr DWORD EXCEPTION_IN_PAGE_ERROR = 0xC0000006;
constexpr DWORD EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001D;
constexpr DWORD EXCEPTION_FLT_DIVIDE_BY_ZERO = 0xC000008E;
constexpr DWORD EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094;
constexpr DWORD EXCEPTION_INT_OVERFLOW = 0xC0000095;
constexpr DWORD STATUS_FATAL_APP_EXIT = 0x40000015;

constexpr DWORD EXCEPTION_NONCONTINUABLE = 0x1;
constexpr DWORD EXCEPTION_MAXIMUM_PARAMETERS = 15;

constexpr LONG EXCEPTION_EXECUTE_HANDLER = 1;
constexpr LONG EXCEPTION_CONTINUE_SEARCH = 0;
constexpr LONG EXCEPTION_CONTINUE_EXECUTION = -1;

using PVOID = void*;

struct EXCEPTION_RECORD {
    DWORD ExceptionCode;
    DWORD ExceptionFlags;
    EXCEPTION_RECORD* ExceptionRecord;
    PVOID ExceptionAddress;
    DWORD NumberParameters;
    ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
};

// The machine state is the signal's: its number and the ucontext_t the kernel handed over.
struct CONTEXT {
    int Signal;
    PVOID SignalContext;
};

struct EXCEPTION_POINTERS {
    EXCEPTION_RECORD* ExceptionRecord;
    CONTEXT* ContextRecord;
};
using PEXCEPTION_POINTERS = EXCEPTION_POINTERS*;

using LPTOP_LEVEL_EXCEPTION_FILTER = LONG (*)(EXCEPTION_POINTERS* pointers);

// Answers the filter installed before. A null filter keeps the handlers (a crash is still
// recorded and ends the process with its code) but calls nothing.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);

// The exception code a fatal signal maps to (see the table above); 0 for any other signal.
DWORD ExceptionCodeForSignal(int signal, int signalCode);

// Where the crash of process `pid` is recorded: "<data folder>/crash-<pid>.txt".
std::string CrashRecordPath(pid_t pid);
