#pragma once
// The thread library of the engine: threads that run a routine or a virtual `Run`, re-entrant
// mutexes, the exception records of the library and a coarse millisecond clock.
//
// Faults become exceptions. On Linux a hardware fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL) raised
// inside `TranslateFaults` — and so inside every thread body run by `TWin32Thread` — jumps back to
// the guard, which throws a heap `TExWin32Exception*` with a Win32-style code (0xC0000005 access
// violation, 0xC0000094 integer divide by zero, 0xC000001D illegal instruction, ...), flags 0 and
// the address of the faulting instruction. Each guarded thread gets its own alternate signal stack
// so a stack overflow is caught too. Frames between the fault and the guard are left without
// running their destructors, so a fault is a last-resort report, not a recovery path. A fault in
// a thread outside any guard goes to the handler that was installed before (or the default
// action), so the process still crashes as usual.

#include <atomic>
#include <cstdint>
#include <type_traits>

#include "foundation/strings.h"
#include "platform/win32/win_types.h"

// A validity flag with virtual accessors for subclasses that track more state.
class TValidator {
public:
    virtual ~TValidator() = default;
    virtual void Invalidate() { m_valid = 0; }
    virtual void Validate() { m_valid = 1; }
    virtual int32_t IsValid() const { return m_valid; }

private:
    int32_t m_valid = 0;
};

// Security-attributes record kept for callers that pass it along; Linux ignores it.
struct TSecurityAttr {
    uint32_t length = 12;
    void* securityDescriptor = nullptr;
    int32_t inheritHandle = TRUE;
};

// Exception record of the thread library: a code, where it happened and a message.
class TExError {
public:
    TExError(int32_t code, const char* where, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    virtual ~TExError() = default;

    int32_t GetCode() const { return m_code; }
    const TIString& GetWhere() const { return m_where; }
    const TIString& GetMessage() const { return m_message; }

protected:
    int32_t m_code;
    TIString m_where;
    TIString m_message;
};

// A hardware fault turned into an exception. Thrown by pointer (a heap object); the catcher
// deletes it.
class TExWin32Exception : public TExError {
public:
    TExWin32Exception(uint32_t exceptionCode, uint32_t exceptionFlags, uintptr_t exceptionAddress,
                      uintptr_t firstParameter);

    uint32_t GetExceptionCode() const { return m_exceptionCode; }
    uint32_t GetExceptionFlags() const { return m_exceptionFlags; }
    // Address of the faulting instruction.
    uintptr_t GetExceptionAddress() const { return m_exceptionAddress; }
    // For an access violation: 1 when the access was a write, else 0.
    uintptr_t GetFirstParameter() const { return m_firstParameter; }

private:
    uint32_t m_exceptionCode;
    uint32_t m_exceptionFlags;
    uintptr_t m_exceptionAddress;
    uintptr_t m_firstParameter;
};

// Win32-style codes of the translated faults.
constexpr uint32_t kExceptionAccessViolation = 0xC0000005;
constexpr uint32_t kExceptionInPageError = 0xC0000006;
constexpr uint32_t kExceptionDatatypeMisalignment = 0x80000002;
constexpr uint32_t kExceptionIllegalInstruction = 0xC000001D;
constexpr uint32_t kExceptionPrivilegedInstruction = 0xC0000096;
constexpr uint32_t kExceptionIntDivideByZero = 0xC0000094;
constexpr uint32_t kExceptionIntOverflow = 0xC0000095;
constexpr uint32_t kExceptionFltDivideByZero = 0xC000008E;
constexpr uint32_t kExceptionFltInexactResult = 0xC000008F;
constexpr uint32_t kExceptionFltInvalidOperation = 0xC0000090;
constexpr uint32_t kExceptionFltOverflow = 0xC0000091;
constexpr uint32_t kExceptionFltUnderflow = 0xC0000093;

namespace threads_internal {
void CallTranslatingFaults(void (*body)(void*), void* context);
}

// Runs `body`; a hardware fault inside it throws a new `TExWin32Exception*` from here.
// Guards nest; C++ exceptions pass through unchanged.
template <class Body>
void TranslateFaults(Body&& body) {
    using Plain = std::remove_reference_t<Body>;
    threads_internal::CallTranslatingFaults([](void* p) { (*static_cast<Plain*>(p))(); },
                                            const_cast<void*>(static_cast<const void*>(&body)));
}

// The debug-output channel of the library (standard error unless a sink is set).
using DebugOutputSink = void (*)(const char* text, void* context);
void WriteDebugOutput(const char* text);
// A null sink restores standard error.
void SetDebugOutputSink(DebugOutputSink sink, void* context);

struct TThreadControl;

// A thread that runs a routine or the virtual `Run`. Faults and exceptions escaping the body end
// the thread with exit code -1 after one line of debug output.
//
// Stopping is cooperative: `Terminate` asks the body to stop (`StopRequested` turns true), then
// joins it. A thread started with CREATE_SUSPENDED that was never resumed never runs its body.
// Requires: a subclass whose `Run` may still be running calls `Terminate` in its own destructor,
// before its members are destroyed. Start, Resume, Terminate and Wait are called by the owner only.
class TWin32Thread : public TValidator, public TSecurityAttr {
public:
    using Routine = int32_t (*)(uintptr_t argument);

    // States.
    static constexpr int32_t kNoThread = 0;
    static constexpr int32_t kSuspended = 1;
    static constexpr int32_t kFinished = 2;
    static constexpr int32_t kRunning = 3;

    explicit TWin32Thread(Routine routine = nullptr, uintptr_t argument = 0);
    TWin32Thread(const TWin32Thread&) = delete;
    TWin32Thread& operator=(const TWin32Thread&) = delete;
    ~TWin32Thread() override;

    // Starts the thread (suspended when the flags hold CREATE_SUSPENDED); invalid on failure.
    // Does nothing while a thread of this object is suspended or running.
    TWin32Thread* Start(uint32_t creationFlags = 0);
    // Lets a suspended thread run; returns 1 when it was suspended, 0 when not, -1 without one.
    int32_t Resume();
    // Asks the thread to stop and joins it; the exit code of a thread stopped before it ended is
    // `exitCode`. Returns non-zero when a thread was ended, 0 when the object was not valid.
    // Called from the thread's own body it only sets the stop request and returns 0.
    int32_t Terminate(int32_t exitCode);
    // Kept as the thread's priority; 0 without a thread.
    int32_t SetPriority(int32_t priority);
    // WAIT_OBJECT_0 (0) when the thread has ended, WAIT_TIMEOUT (258) when `milliseconds` passed
    // first (INFINITE waits for ever), -1 without a thread.
    int32_t Wait(uint32_t milliseconds);

    // The thread body when no routine is given; returns the exit code.
    virtual int32_t Run();

    // True once `Terminate` (or `RequestStop`) asked the body to finish.
    bool StopRequested() const { return m_stopRequested.load(); }
    void RequestStop() { m_stopRequested.store(true); }

    int32_t GetState() const { return m_state.load(); }
    uint32_t GetThreadId() const { return m_threadId; }
    int32_t GetPriority() const { return m_priority; }
    bool HasThread() const { return m_handle != nullptr; }
    // True, with the exit code, once the thread has ended (after Wait returned 0 or Terminate).
    bool GetExitCode(int32_t& exitCode) const;

private:
    static void* ThreadEntry(void* object);
    int32_t ThreadProc();
    // Asks the thread to stop, joins it and releases the handle.
    void StopAndJoin(int32_t exitCode);

    TThreadControl* m_handle = nullptr;
    uint32_t m_threadId = 0;
    Routine m_routine;
    uintptr_t m_argument;
    std::atomic<int32_t> m_state{kNoThread};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_ended{false};
    std::atomic<int32_t> m_exitCode{-1};
    int32_t m_priority = THREAD_PRIORITY_NORMAL;
};

// Re-entrant mutex without time-out: the owning thread may lock it again and must unlock it as
// often. Thread-safe. An owner calls Destroy, then FreeBlock, then the destructor; a mutex that
// lives until the process ends needs neither.
class TMutex {
public:
    // Null attributes create the mutex; given attributes leave the object without one.
    explicit TMutex(const TSecurityAttr* attributes = nullptr);
    TMutex(const TMutex&) = delete;
    TMutex& operator=(const TMutex&) = delete;
    // Releases the mutex when the calling thread holds it, closes it when Destroy was not called
    // and frees the block.
    ~TMutex();

    // Waits for ever; 0 when locked, 1 without a mutex.
    int32_t Lock();
    // 0 when released; 1 when the calling thread does not hold it or there is no mutex.
    int32_t Unlock();
    // Closes the mutex; 0 on success, 1 without one. Requires: no thread holds or waits on it.
    int32_t Destroy();
    // Frees the block (only when no attributes were given); returns 0.
    int32_t FreeBlock();

private:
    struct Block;

    const TSecurityAttr* m_attributes;
    Block* m_block = nullptr;
};

// A clock in units of 16 ms: monotonic milliseconds, wrapped to 32 bits, shifted right by 4.
uint32_t GetCoarseTicks();
