/*
 * Runs threads with Win32-style states, waits and exit codes on top of pthreads, and turns
 * hardware faults in their bodies into C++ exceptions. Start creates a thread whose entry
 * publishes its id, waits until it is resumed or cancelled, then runs the body under a fault
 * guard. A fault signal jumps back to that guard, which throws; the top level of the thread logs
 * the exception and ends with exit code -1. Object and thread share one control block, which
 * outlives the thread because it is deleted only after the join. A recursive mutex, a replaceable
 * debug output and a coarse clock complete the set.
 */
#include "foundation/threads.h"

#include <cxxabi.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

// ---- Exception records ----

TExError::TExError(int32_t code, const char* where, const char* format, ...)
    : m_code(code), m_where(where) {
    va_list args;
    va_start(args, format);
    m_message.FormatV(format, args);
    va_end(args);
}

// The code is kept twice: unsigned as given, and signed in the base record, where 0xC0000005 reads
// as -1073741819. The message is the same for every kind of fault, so only the code tells a
// division by zero from an access violation.
TExWin32Exception::TExWin32Exception(uint32_t exceptionCode, uint32_t exceptionFlags,
                                     uintptr_t exceptionAddress, uintptr_t firstParameter)
    : TExError(static_cast<int32_t>(exceptionCode), "TWin32Thread", "General Protection Fault"),
      m_exceptionCode(exceptionCode),
      m_exceptionFlags(exceptionFlags),
      m_exceptionAddress(exceptionAddress),
      m_firstParameter(firstParameter) {}

// ---- Debug output ----

namespace {

// Guards the sink and its context as a pair, so a writer never calls a new sink with the old
// context.
std::mutex g_debugMutex;
DebugOutputSink g_debugSink = nullptr;
void* g_debugContext = nullptr;

void WriteToStandardError(const char* text) {
    size_t size = std::strlen(text);
    while (size > 0) {
        // write may accept only part of the text: if 10 of 30 bytes go out, the loop advances by
        // 10 and tries the other 20. An interrupted call is repeated; on any other failure the
        // rest of the text is dropped.
        const ssize_t n = ::write(2, text, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        text += n;
        size -= static_cast<size_t>(n);
    }
}

}  // namespace

void WriteDebugOutput(const char* text) {
    if (text == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(g_debugMutex);
    if (g_debugSink != nullptr) {
        // The sink runs with the debug mutex held, which keeps messages from different threads
        // apart. It must therefore not call WriteDebugOutput or SetDebugOutputSink itself, as the
        // mutex is not recursive.
        g_debugSink(text, g_debugContext);
        return;
    }
    WriteToStandardError(text);
}

// Waits for a sink call in progress, so once this returns the old sink is no longer running and
// its context can be released. A null sink sends the output back to standard error.
void SetDebugOutputSink(DebugOutputSink sink, void* context) {
    std::lock_guard<std::mutex> lock(g_debugMutex);
    g_debugSink = sink;
    g_debugContext = context;
}

// ---- Fault translation ----

namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr size_t kFaultSignalCount = sizeof kFaultSignals / sizeof kFaultSignals[0];

// Entry i holds the action that was in force for kFaultSignals[i], so both arrays must keep the
// same order and size.
struct sigaction g_previousActions[kFaultSignalCount];
std::once_flag g_handlersOnce;

// One active translation point of a thread; guards nest through `previous`.
struct FaultGuard {
    sigjmp_buf env;
    FaultGuard* previous;
    // The handler writes these three between sigsetjmp and siglongjmp. Without volatile, their
    // values after the jump would be indeterminate; `previous` needs none because it is set before
    // sigsetjmp and stays unchanged.
    volatile uint32_t code;
    volatile uintptr_t address;
    volatile uintptr_t parameter;
};

thread_local FaultGuard* t_guard = nullptr;

// The thread's alternate signal stack, so an overflowed stack can still be reported.
struct AlternateStack {
    void* memory = nullptr;
    size_t size = 0;

    void Ensure() {
        if (memory != nullptr) {
            return;
        }
        // A stack set up by someone else is left in use. `memory` stays null then, which also
        // tells the destructor that there is nothing to release.
        stack_t current{};
        if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) {
            return;  // the thread already has one of its own
        }
        const long minimum = sysconf(_SC_SIGSTKSZ);
        // At least 65,536 bytes, or more when the system reports a larger need; sysconf returns -1
        // when it has no value, which counts as 0 here.
        size = std::max<size_t>(64 * 1024, minimum > 0 ? static_cast<size_t>(minimum) : 0);
        memory = std::malloc(size);
        if (memory == nullptr) {
            return;
        }
        stack_t stack{};
        stack.ss_sp = memory;
        stack.ss_size = size;
        if (sigaltstack(&stack, nullptr) != 0) {
            std::free(memory);
            memory = nullptr;
        }
    }

    ~AlternateStack() {
        if (memory == nullptr) {
            return;
        }
        // The kernel must stop using the block before it is freed. If another stack has been
        // installed since, that one is left alone and just the memory goes.
        stack_t current{};
        if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == memory) {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            sigaltstack(&off, nullptr);
        }
        std::free(memory);
    }
};

thread_local AlternateStack t_alternateStack;

// Maps a signal and its si_code to the matching Win32 exception code. SIGFPE also covers integer
// faults, so an integer division by zero arrives there as FPE_INTDIV; unlisted SIGFPE causes count
// as an invalid floating-point operation.
uint32_t ExceptionCodeOf(int signal, const siginfo_t* info) {
    switch (signal) {
        case SIGSEGV:
            return kExceptionAccessViolation;
        case SIGBUS:
            return info->si_code == BUS_ADRALN ? kExceptionDatatypeMisalignment
                                               : kExceptionInPageError;
        case SIGILL:
            return (info->si_code == ILL_PRVOPC || info->si_code == ILL_PRVREG)
                       ? kExceptionPrivilegedInstruction
                       : kExceptionIllegalInstruction;
        case SIGFPE:
            switch (info->si_code) {
                case FPE_INTDIV:
                    return kExceptionIntDivideByZero;
                case FPE_INTOVF:
                    return kExceptionIntOverflow;
                case FPE_FLTDIV:
                    return kExceptionFltDivideByZero;
                case FPE_FLTOVF:
                    return kExceptionFltOverflow;
                case FPE_FLTUND:
                    return kExceptionFltUnderflow;
                case FPE_FLTRES:
                    return kExceptionFltInexactResult;
                default:
                    return kExceptionFltInvalidOperation;
            }
        default:
            return kExceptionAccessViolation;
    }
}

// Gives the address of the faulting instruction, not of the memory it touched. Only processors
// without a branch of their own fall back on si_addr, which for SIGSEGV is the memory address.
uintptr_t InstructionAddressOf([[maybe_unused]] const siginfo_t* info, void* context) {
#if defined(__x86_64__)
    return static_cast<uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.pc);
#else
    (void)context;
    return reinterpret_cast<uintptr_t>(info->si_addr);
#endif
}

// 1 when an access violation was a write (what Win32 puts in the first parameter).
uintptr_t FirstParameterOf(int signal, void* context) {
#if defined(__x86_64__)
    if (signal == SIGSEGV) {
        const auto error = static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_ERR];
        // Bit 1 of the x86 page-fault error code is set for a write: 6 (a write from user mode)
        // gives 1, 4 (a read from user mode) gives 0.
        return (error & 2) != 0 ? 1 : 0;
    }
#endif
    (void)signal;
    (void)context;
    return 0;
}

void ChainToPrevious(int signal, siginfo_t* info, void* context) {
    size_t index = 0;
    while (index < kFaultSignalCount && kFaultSignals[index] != signal) {
        ++index;
    }
    if (index == kFaultSignalCount) {
        return;
    }
    const struct sigaction& previous = g_previousActions[index];
    if (previous.sa_handler == SIG_DFL || previous.sa_handler == SIG_IGN) {
        // Crash as if nothing had been installed: the signal stays pending while this handler
        // runs and is delivered with the default action on return.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(signal, &fallback, nullptr);
        raise(signal);
        return;
    }
    if ((previous.sa_flags & SA_SIGINFO) != 0) {
        previous.sa_sigaction(signal, info, context);
        return;
    }
    previous.sa_handler(signal);
}

void FaultHandler(int signal, siginfo_t* info, void* context) {
    // The guard pointer is thread-local, and these signals are delivered to the thread that
    // faulted, so a fault finds its own thread's innermost guard. With no guard active the fault
    // belongs to whoever handled the signal before.
    FaultGuard* guard = t_guard;
    if (guard == nullptr) {
        ChainToPrevious(signal, info, context);
        return;
    }
    guard->code = ExceptionCodeOf(signal, info);
    guard->address = InstructionAddressOf(info, context);
    guard->parameter = FirstParameterOf(signal, context);
    siglongjmp(guard->env, 1);
}

void InstallFaultHandlers() {
    // Must happen once only: a second installation would save FaultHandler as its own predecessor,
    // and an unguarded fault would then chain to itself without end.
    std::call_once(g_handlersOnce, [] {
        struct sigaction action {};
        action.sa_sigaction = FaultHandler;
        // SA_ONSTACK moves the handler to the alternate stack, the only place it can run after a
        // stack overflow. SA_SIGINFO supplies the cause and the register context that the
        // translation reads.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < kFaultSignalCount; ++i) {
            sigaction(kFaultSignals[i], &action, &g_previousActions[i]);
        }
    });
}

}  // namespace

// Runs body and throws a new TExWin32Exception if it faults. The throw happens here, after the
// jump out of the handler, and the exception is a pointer that the catcher must delete. Calls may
// nest: a fault goes to the innermost one.
void threads_internal::CallTranslatingFaults(void (*body)(void*), void* context) {
    InstallFaultHandlers();
    t_alternateStack.Ensure();

    FaultGuard guard;
    guard.previous = t_guard;
    guard.code = 0;
    guard.address = 0;
    guard.parameter = 0;
    // The 1 saves the signal mask. The signal is blocked while its handler runs, and the jump
    // skips the normal return, so without the saved mask it would stay blocked and a second fault
    // could not be translated.
    if (sigsetjmp(guard.env, 1) != 0) {
        // Restored before the throw, so that a later fault reaches the outer guard and not this
        // frame, which is about to disappear.
        t_guard = guard.previous;
        throw new TExWin32Exception(guard.code, 0, guard.address, guard.parameter);
    }
    // Set only after sigsetjmp has filled env, since the handler jumps through whatever guard it
    // finds here.
    t_guard = &guard;
    try {
        body(context);
    } catch (...) {
        // An exception leaving body would otherwise leave t_guard pointing into a dead stack
        // frame. This path also serves the forced unwinding of a cancelled thread, which has to be
        // rethrown.
        t_guard = guard.previous;
        throw;
    }
    t_guard = guard.previous;
}

// ---- Threads ----

// State shared by a thread object and its thread.
struct TThreadControl {
    pthread_t thread{};
    // Protects the id and the flags below. Threads waiting on `changed` test a flag under this
    // mutex, so a notification sent before the wait begins is not lost.
    std::mutex mutex;
    std::condition_variable changed;
    bool idReady = false;
    uint32_t threadId = 0;
    bool resumed = false;
    bool cancelled = false;  // stopped before it was ever resumed
    bool finished = false;
};

namespace {

// The thread asks for 4,000 bytes, which Windows only commits; it reserves the executable's
// default of 1 MiB. Keep the platform's default stack here and never go below that 1 MiB (nor the
// platform minimum): glibc also carves thread-local storage out of this size.
constexpr size_t kRequestedStack = 4000;
constexpr size_t kReservedStack = 1024 * 1024;

void SetStackSize(pthread_attr_t& attributes) {
    size_t size = 0;
    pthread_attr_getstacksize(&attributes, &size);
    // The largest of the three wins: a platform default of 8 MiB stays, while one of 128 KiB is
    // raised to 1,048,576 bytes.
    size = std::max({size, kRequestedStack, kReservedStack});
    const long minimum = sysconf(_SC_THREAD_STACK_MIN);
    if (minimum > 0) {
        size = std::max(size, static_cast<size_t>(minimum));
    }
    pthread_attr_setstacksize(&attributes, size);
}

}  // namespace

TWin32Thread::TWin32Thread(Routine routine, uintptr_t argument)
    : m_routine(routine), m_argument(argument) {}

TWin32Thread::~TWin32Thread() {
    Terminate(-1);
    // A subclass may have invalidated the object while its thread still runs.
    StopAndJoin(-1);
}

// Returns this in every case, so a caller learns of a failed creation from the object having
// become invalid. A thread that is running or suspended is left as it is; a finished one is joined
// first, which frees its control block.
TWin32Thread* TWin32Thread::Start(uint32_t creationFlags) {
    if (m_handle != nullptr) {
        if (m_state.load() != kFinished) {
            return this;
        }
        StopAndJoin(-1);
    }
    Validate();
    m_stopRequested.store(false);
    m_ended.store(false);
    m_exitCode.store(-1);
    const bool suspended = (creationFlags & CREATE_SUSPENDED) != 0;
    auto* control = new TThreadControl;
    control->resumed = !suspended;
    m_handle = control;
    // Handle and state are set before the thread exists: the entry reads m_handle at once, and a
    // very short body may already store kFinished, which a later store here would overwrite.
    m_state.store(suspended ? kSuspended : kRunning);

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    SetStackSize(attributes);
    const int rc = pthread_create(&control->thread, &attributes, &TWin32Thread::ThreadEntry, this);
    pthread_attr_destroy(&attributes);
    if (rc != 0) {
        delete control;
        m_handle = nullptr;
        m_state.store(kNoThread);
        Invalidate();
        return this;
    }
    std::unique_lock<std::mutex> lock(control->mutex);
    // Waits for the id even when the thread is created suspended, because the entry publishes it
    // before waiting to be resumed. m_threadId is thus valid when Start returns.
    control->changed.wait(lock, [control] { return control->idReady; });
    m_threadId = control->threadId;
    m_priority = THREAD_PRIORITY_NORMAL;
    return this;
}

void* TWin32Thread::ThreadEntry(void* object) {
    auto* self = static_cast<TWin32Thread*>(object);
    TThreadControl* control = self->m_handle;
    {
        std::unique_lock<std::mutex> lock(control->mutex);
        control->threadId = static_cast<uint32_t>(::syscall(SYS_gettid));
        control->idReady = true;
        control->changed.notify_all();
        control->changed.wait(lock, [control] { return control->resumed || control->cancelled; });
        // A thread stopped while still suspended ends here without running its body, so it stores
        // no exit code of its own.
        if (control->cancelled) {
            control->finished = true;
            control->changed.notify_all();
            return nullptr;
        }
    }
    const int32_t exitCode = self->ThreadProc();
    // The exit code is stored before m_ended, which GetExitCode tests first; a true result there
    // means the code is already in place.
    self->m_exitCode.store(exitCode);
    self->m_ended.store(true);
    self->m_state.store(kFinished);
    std::lock_guard<std::mutex> lock(control->mutex);
    control->finished = true;
    control->changed.notify_all();
    return nullptr;
}

// Runs the routine if one was given, else Run, and lets no exception but a forced unwind escape.
// An invalid object skips the body and yields 0. TExWin32Exception is caught ahead of TExError
// because a pointer to it converts to the base pointer, and the base clause would take it and lose
// the fault details.
int32_t TWin32Thread::ThreadProc() {
    int32_t exitCode = 0;
    try {
        if (IsValid() != 0) {
            TranslateFaults([this, &exitCode] {
                exitCode = m_routine != nullptr ? m_routine(m_argument) : Run();
            });
        }
    } catch (abi::__forced_unwind&) {
        throw;  // the thread is being unwound by the C library; let it finish
    } catch (TExWin32Exception* exception) {
        if (exception == nullptr) {
            WriteDebugOutput("TExWin32Exception with no information\n");
        } else {
            const char* message = exception->GetMessage().GetString();
            char line[512];
            std::snprintf(line, sizeof line,
                          "%s -- Code: 0x%08x -- Flags: 0x%08x -- Address: 0x%08" PRIxPTR "\n",
                          message != nullptr ? message : "", exception->GetExceptionCode(),
                          exception->GetExceptionFlags(), exception->GetExceptionAddress());
            WriteDebugOutput(line);
            delete exception;
        }
        exitCode = -1;
    } catch (TExError* exception) {
        delete exception;
        WriteDebugOutput("Unhandled exception in TWin32Thread\n");
        exitCode = -1;
    } catch (...) {
        WriteDebugOutput("Unhandled exception in TWin32Thread\n");
        exitCode = -1;
    }
    return exitCode;
}

int32_t TWin32Thread::Run() {
    return -1;
}

// Returns 1 when this call released the thread, 0 when it was already released or cancelled, and
// -1 without a thread. There is no suspend count, so one call is enough.
int32_t TWin32Thread::Resume() {
    TThreadControl* control = m_handle;
    if (control == nullptr) {
        return -1;
    }
    std::lock_guard<std::mutex> lock(control->mutex);
    if (control->resumed || control->cancelled) {
        return 0;
    }
    m_state.store(kRunning);
    control->resumed = true;
    control->changed.notify_all();
    return 1;
}

// Asks the body to stop and blocks until it returns; nothing is killed, so a body that ignores the
// request keeps the caller waiting. It does nothing without a thread.
void TWin32Thread::StopAndJoin(int32_t exitCode) {
    TThreadControl* control = m_handle;
    if (control == nullptr) {
        return;
    }
    RequestStop();
    bool endedEarly = false;
    {
        std::lock_guard<std::mutex> lock(control->mutex);
        // Sampled before the join. If the body is still running and later returns 5, the given
        // exitCode replaces that 5; if it had already finished, its 5 is kept.
        endedEarly = !control->finished;
        if (!control->resumed) {
            // Without this a suspended thread would wait for a Resume that never comes, and the
            // join below would not end.
            control->cancelled = true;
        }
        control->changed.notify_all();
    }
    // The mutex is released by now, as the thread needs it to set `finished`. After the join
    // nothing in the thread uses the control block, so it can be deleted.
    pthread_join(control->thread, nullptr);
    if (endedEarly) {
        m_exitCode.store(exitCode);
    }
    m_ended.store(true);
    delete control;
    m_handle = nullptr;
}

// Returns 1 when a thread was stopped and joined, else 0. A call from the thread itself only
// requests the stop and leaves the object valid, so another thread still has to join it.
int32_t TWin32Thread::Terminate(int32_t exitCode) {
    if (IsValid() == 0) {
        return 0;
    }
    if (m_handle != nullptr && pthread_equal(m_handle->thread, pthread_self())) {
        // A thread cannot join itself: ask its own body to finish instead.
        RequestStop();
        return 0;
    }
    const bool hadThread = m_handle != nullptr;
    StopAndJoin(exitCode);
    m_state.store(kNoThread);
    Invalidate();
    return hadThread ? 1 : 0;
}

int32_t TWin32Thread::SetPriority(int32_t priority) {
    if (m_handle == nullptr) {
        return 0;
    }
    // Linux threads under the default policy have no priority an unprivileged process may raise;
    // the value is kept for callers that read it back.
    m_priority = priority;
    return 1;
}

// Waits for the body to end without joining, so the handle and control block remain for a later
// Start or Terminate. A wait of 0 milliseconds just polls; -1 means there is no thread.
int32_t TWin32Thread::Wait(uint32_t milliseconds) {
    TThreadControl* control = m_handle;
    if (control == nullptr) {
        return -1;
    }
    std::unique_lock<std::mutex> lock(control->mutex);
    const auto ended = [control] { return control->finished; };
    if (milliseconds == INFINITE) {
        control->changed.wait(lock, ended);
        return static_cast<int32_t>(WAIT_OBJECT_0);
    }
    if (!control->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), ended)) {
        return static_cast<int32_t>(WAIT_TIMEOUT);
    }
    return static_cast<int32_t>(WAIT_OBJECT_0);
}

// False until the thread has ended, and exitCode is left untouched then.
bool TWin32Thread::GetExitCode(int32_t& exitCode) const {
    if (!m_ended.load()) {
        return false;
    }
    exitCode = m_exitCode.load();
    return true;
}

// ---- Mutex ----

// The mutex itself: an owner and a recursion depth, so a second lock by the owner succeeds and
// an unlock by another thread is refused instead of being undefined.
struct TMutex::Block {
    struct Core {
        std::mutex mutex;
        std::condition_variable released;
        std::thread::id owner;
        uint32_t depth = 0;
        // Counts the threads blocked in Lock, so that the destructor can see them even at a moment
        // when nobody owns the mutex.
        uint32_t waiters = 0;
    };
    Core* handle = nullptr;
};

TMutex::TMutex(const TSecurityAttr* attributes) : m_attributes(attributes) {
    if (attributes != nullptr) {
        return;
    }
    m_block = new Block;
    m_block->handle = new Block::Core;
}

TMutex::~TMutex() {
    if (m_block == nullptr) {
        return;
    }
    Block::Core* core = m_block->handle;
    if (core != nullptr) {
        bool busy = false;
        {
            std::lock_guard<std::mutex> lock(core->mutex);
            // A hold by the destroying thread itself does not count as busy; all its levels are
            // dropped at once, whatever the depth.
            if (core->depth > 0 && core->owner == std::this_thread::get_id()) {
                core->depth = 0;
                core->owner = std::thread::id();
            }
            busy = core->depth > 0 || core->waiters > 0;
        }
        // Another thread still holds or waits on it (a mutex destroyed while the process
        // ends): leave it alive rather than pull it from under that thread.
        if (!busy) {
            delete core;
        }
    }
    if (m_attributes == nullptr) {
        delete m_block;
    }
    m_block = nullptr;
}

// Returns 0 once the mutex is held and 1 when there is none to lock. The owner may lock again
// without waiting: two calls give depth 2, and other threads get in only after two calls of
// Unlock.
int32_t TMutex::Lock() {
    if (m_block == nullptr || m_block->handle == nullptr) {
        return 1;
    }
    Block::Core* core = m_block->handle;
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(core->mutex);
    if (core->depth > 0 && core->owner != self) {
        ++core->waiters;
        core->released.wait(lock, [core] { return core->depth == 0; });
        --core->waiters;
    }
    core->owner = self;
    ++core->depth;
    return 0;
}

int32_t TMutex::Unlock() {
    if (m_block == nullptr || m_block->handle == nullptr) {
        return 1;
    }
    Block::Core* core = m_block->handle;
    std::lock_guard<std::mutex> lock(core->mutex);
    if (core->depth == 0 || core->owner != std::this_thread::get_id()) {
        return 1;
    }
    if (--core->depth == 0) {
        core->owner = std::thread::id();
        // One waiter is enough, since only one can take the mutex. Another thread may get there
        // first; the woken one then finds the depth above 0 and waits again.
        core->released.notify_one();
    }
    return 0;
}

// Frees the core but keeps the block with a null handle, so later calls of Lock and Unlock return
// 1. It must come before FreeBlock, which drops the only pointer to the core.
int32_t TMutex::Destroy() {
    if (m_block == nullptr || m_block->handle == nullptr) {
        return 1;
    }
    delete m_block->handle;
    m_block->handle = nullptr;
    return 0;
}

int32_t TMutex::FreeBlock() {
    if (m_attributes == nullptr) {
        delete m_block;
        m_block = nullptr;
    }
    return 0;
}

// ---- Clock ----

uint32_t GetCoarseTicks() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t milliseconds =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    // One tick is 16 ms: 2 s and 345,678,901 ns make 2,345 ms, which gives 146. The cast cuts to
    // 32 bits before the shift, so the result stays below 2^28 and starts again from 0 after about
    // 49.7 days; compare ticks with that in mind.
    return static_cast<uint32_t>(milliseconds) >> 4;
}
