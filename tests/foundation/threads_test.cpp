/*
 * Exercises threads, recursive mutexes, fault translation and small helper types through
 * GoogleTest cases. Most thread cases give a TWin32Thread a plain function and an integer, wait
 * for it and read the outcome from its exit code; where a body needs more state, the integer
 * carries a pointer to a struct that must outlive the thread. Global operator new and delete are
 * replaced so that one mutex case can count live blocks. Debug output is captured through a sink
 * whose object is declared before the thread that writes to it, and so is destroyed after it.
 */
#include "foundation/threads.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/blocked_thread.h"

// Allocations are counted on a thread that asks for it, so a test can see that a destructor
// frees what the object took. Everything else allocates as it would without this.
namespace {
// Thread-local, so allocations on other threads neither disturb the figure nor need a lock.
thread_local bool tCountAllocations = false;
thread_local long tLiveAllocations = 0;
}  // namespace

void* operator new(std::size_t size) {
    for (;;) {
        // malloc(0) may return null, which would look like exhaustion here, so an empty request
        // takes one byte.
        if (void* block = std::malloc(size != 0 ? size : 1)) {
            if (tCountAllocations)
                ++tLiveAllocations;
            return block;
        }
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        // The handler may free memory, install another handler or throw; if it returns, the loop
        // tries malloc again.
        handler();
    }
}

// Only blocks both taken and freed while counting is on balance out. Freeing an older block during
// counting would take the figure below zero, so the flag is raised just around the object under
// test.
void operator delete(void* block) noexcept {
    if (block != nullptr && tCountAllocations)
        --tLiveAllocations;
    std::free(block);
}

// Every form that the replaced deletes release is replaced, so no block from another allocator
// (a sanitizer's, say) ever reaches free().
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // Going through the throwing form keeps the handler loop and the counting in one place.
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* block, std::size_t) noexcept {
    ::operator delete(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept {
    ::operator delete(block);
}

namespace {

using corvane::test::BlocksBeforeGettingThrough;
using corvane::test::KernelThreadId;
using namespace std::chrono_literals;

constexpr auto kBound = corvane::test::kThreadBound;

// A one-way signal between threads.
class Signal {
public:
    // The flag changes under the mutex, so a waiter cannot test it and then miss the notification.
    // The notification comes after the unlock, so a waiter may return before Set has finished; the
    // Signal must live until the setting thread is done with it.
    void Set() {
        {
            std::lock_guard<std::mutex> hold(m_mutex);
            m_set = true;
        }
        m_changed.notify_all();
    }
    // False when the bound passed first.
    bool WaitFor(std::chrono::milliseconds bound) {
        std::unique_lock<std::mutex> hold(m_mutex);
        // The predicate absorbs spurious wake-ups and returns at once when Set came before the
        // wait.
        return m_changed.wait_for(hold, bound, [this] { return m_set; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_set = false;
};


// Collects the debug output of the thread library for the life of the object.
class DebugCapture {
public:
    DebugCapture() { SetDebugOutputSink(&DebugCapture::Sink, this); }
    ~DebugCapture() { SetDebugOutputSink(nullptr, nullptr); }
    // Returns a copy taken under the lock, so the caller can read it while the sink goes on adding
    // lines.
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

private:
    // Static because the library takes a plain function pointer; the context carries the object.
    // The text is copied into a string, so the caller's buffer need not outlast the call.
    static void Sink(const char* text, void* context) {
        auto* self = static_cast<DebugCapture*>(context);
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_lines.emplace_back(text);
    }
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// Waits for the end before reading the exit code. The checks are non-fatal, so a failed read is
// reported and the initial 0 is returned.
int32_t RunOnce(TWin32Thread& thread) {
    thread.Start(0);
    EXPECT_EQ(thread.Wait(INFINITE), static_cast<int32_t>(WAIT_OBJECT_0));
    int32_t exitCode = 0;
    EXPECT_TRUE(thread.GetExitCode(exitCode));
    return exitCode;
}

// Lives across tests, so each test that checks it sets it to zero first.
std::atomic<int> g_ran{0};

int32_t CountRun(uintptr_t argument) {
    g_ran.fetch_add(1);
    return static_cast<int32_t>(argument);
}

TEST(TWin32ThreadTest, RoutineGetsArgumentAndItsResultIsTheExitCode) {
    g_ran = 0;
    TWin32Thread thread(&CountRun, 42);
    EXPECT_EQ(RunOnce(thread), 42);
    EXPECT_EQ(g_ran.load(), 1);
    EXPECT_EQ(thread.GetState(), TWin32Thread::kFinished);
    EXPECT_NE(thread.GetThreadId(), 0u);
    EXPECT_NE(thread.GetThreadId(), static_cast<uint32_t>(::syscall(SYS_gettid)));
    // A finished thread is still held until Terminate lets it go, which is why the state moves
    // from kFinished to kNoThread only here.
    EXPECT_NE(thread.Terminate(0), 0);
    EXPECT_EQ(thread.GetState(), TWin32Thread::kNoThread);
    EXPECT_EQ(thread.IsValid(), 0);
}

TEST(TWin32ThreadTest, BaseRunReturnsMinusOne) {
    TWin32Thread thread;
    EXPECT_EQ(RunOnce(thread), -1);
}

TEST(TWin32ThreadTest, NeverStartedThreadHasNothingToWaitFor) {
    TWin32Thread thread(&CountRun, 1);
    EXPECT_EQ(thread.Wait(0), -1);
    // Even an infinite wait has to return at once with -1, since no thread exists that could ever
    // end it.
    EXPECT_EQ(thread.Wait(INFINITE), -1);
    EXPECT_EQ(thread.Resume(), -1);
    EXPECT_EQ(thread.SetPriority(1), 0);
    EXPECT_EQ(thread.Terminate(0), 0);
    int32_t exitCode = 0;
    EXPECT_FALSE(thread.GetExitCode(exitCode));
}

TEST(TWin32ThreadTest, SuspendedThreadNeverRunsWhenTerminated) {
    g_ran = 0;
    TWin32Thread thread(&CountRun, 1);
    thread.Start(CREATE_SUSPENDED);
    EXPECT_EQ(thread.GetState(), TWin32Thread::kSuspended);
    EXPECT_NE(thread.IsValid(), 0);
    // A suspended thread does exist, so the wait times out instead of failing with -1.
    EXPECT_EQ(thread.Wait(10), static_cast<int32_t>(WAIT_TIMEOUT));
    EXPECT_NE(thread.Terminate(9), 0);
    EXPECT_EQ(thread.GetState(), TWin32Thread::kNoThread);
    EXPECT_FALSE(thread.HasThread());
    EXPECT_EQ(g_ran.load(), 0);
    int32_t exitCode = 0;
    // The exit code stays readable after the thread is gone, and it is the 9 given to Terminate,
    // since the routine never ran.
    ASSERT_TRUE(thread.GetExitCode(exitCode));
    EXPECT_EQ(exitCode, 9);
}

TEST(TWin32ThreadTest, SuspendedThreadRunsOnceResumed) {
    g_ran = 0;
    TWin32Thread thread(&CountRun, 3);
    thread.Start(CREATE_SUSPENDED);
    // The results follow the previous suspend count, as with Win32 ResumeThread: 1 for the call
    // that releases the thread, 0 once it is running.
    EXPECT_EQ(thread.Resume(), 1);
    EXPECT_EQ(thread.Resume(), 0);
    EXPECT_EQ(thread.Wait(INFINITE), 0);
    EXPECT_EQ(g_ran.load(), 1);
}

// A body that runs until asked to stop, the way thread bodies are stopped.
class PollingThread : public TWin32Thread {
public:
    // The body uses this class's Run and its started member, so the thread has to end here, before
    // the base destructor takes over.
    ~PollingThread() override { Terminate(-1); }
    int32_t Run() override {
        started = true;
        while (!StopRequested()) {
            // One million nanoseconds, or 1 ms, which limits how long a stop request goes
            // unnoticed.
            timespec pause{0, 1000000};
            nanosleep(&pause, nullptr);
        }
        return 0;
    }
    std::atomic<bool> started{false};
};

TEST(TWin32ThreadTest, TerminateStopsARunningBodyCooperatively) {
    PollingThread thread;
    thread.Start(0);
    EXPECT_EQ(thread.GetState(), TWin32Thread::kRunning);
    EXPECT_EQ(thread.SetPriority(2), 1);
    EXPECT_EQ(thread.GetPriority(), 2);
    EXPECT_EQ(thread.Wait(20), static_cast<int32_t>(WAIT_TIMEOUT));
    EXPECT_NE(thread.Terminate(5), 0);
    EXPECT_TRUE(thread.started.load());
    int32_t exitCode = 0;
    ASSERT_TRUE(thread.GetExitCode(exitCode));
    // The value passed to Terminate wins over the 0 that Run returns.
    EXPECT_EQ(exitCode, 5);
}

// What a body that runs until asked to stop leaves behind, read after its thread object is gone.
struct StopReport {
    // Three outcomes are kept apart: kRunning remains if the destructor returned without joining,
    // and kGaveUp means no stop request came within the bound.
    enum Ending { kRunning, kStopped, kGaveUp };
    TWin32Thread* thread = nullptr;  // set before the thread starts
    Signal started;
    std::atomic<int> ending{kRunning};
};

int32_t RunUntilStopped(uintptr_t argument) {
    auto* report = reinterpret_cast<StopReport*>(argument);
    report->started.Set();
    // The deadline lets the body end even if it is never asked to stop, so a broken destructor
    // fails the test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (!report->thread->StopRequested() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    report->ending = report->thread->StopRequested() ? StopReport::kStopped : StopReport::kGaveUp;
    return 0;
}

TEST(TWin32ThreadTest, DestructorStopsAndJoinsTheThread) {
    StopReport report;
    auto* thread = new TWin32Thread(&RunUntilStopped, reinterpret_cast<uintptr_t>(&report));
    // The routine reads this pointer without a lock, so it is stored before Start; construction
    // and start are separate steps for that reason.
    report.thread = thread;
    thread->Start(0);
    // Makes sure the destructor meets a body already running, not one that has yet to begin.
    EXPECT_TRUE(report.started.WaitFor(kBound));
    delete thread;
    // Joined: the body had returned when the destructor did, because it was asked to stop.
    EXPECT_EQ(report.ending.load(), StopReport::kStopped);
}

// Needs far more than the 4,000 bytes asked of the thread library.
class DeepStackThread : public TWin32Thread {
public:
    int32_t Run() override {
        // 256 * 1024 is 262,144 bytes. The last byte, set to 1 by memset, becomes the exit code,
        // so the result of 1 shows that the far end of the block was written and read back.
        volatile char block[256 * 1024];
        std::memset(const_cast<char*>(block), 1, sizeof block);
        return block[sizeof block - 1];
    }
};

TEST(TWin32ThreadTest, BodyHasARealStack) {
    DeepStackThread thread;
    EXPECT_EQ(RunOnce(thread), 1);
}

int32_t ReadNull(uintptr_t) {
    // The pointer itself is volatile, so the compiler cannot assume it is null and drop or replace
    // the access.
    volatile int* volatile pointer = nullptr;
    return *pointer;
}

int32_t WriteNull(uintptr_t) {
    volatile int* volatile pointer = nullptr;
    *pointer = 1;
    return 0;
}

int32_t DivideByZero(uintptr_t) {
    // Volatile operands keep the division at run time, where x86 traps on a zero divisor.
    volatile int zero = 0;
    volatile int value = 7;
    return value / zero;
}

int32_t ThrowStandard(uintptr_t) {
    throw std::runtime_error("boom");
}

// A typed null pointer still matches a handler for TExWin32Exception*, so that handler must check
// it before use.
int32_t ThrowNullRecord(uintptr_t) {
    throw static_cast<TExWin32Exception*>(nullptr);
}

int32_t ThrowErrorRecord(uintptr_t) {
    throw new TExError(3, "here", "failed %d", 3);
}

TEST(TWin32ThreadTest, FaultsAndEscapingExceptionsEndTheThreadWithMinusOne) {
    const struct {
        const char* name;
        TWin32Thread::Routine routine;
        const char* expectedStart;
    } cases[] = {
        {"null read", &ReadNull,
         "General Protection Fault -- Code: 0xc0000005 -- Flags: 0x00000000"},
        {"null write", &WriteNull,
         "General Protection Fault -- Code: 0xc0000005 -- Flags: 0x00000000"},
        {"divide", &DivideByZero,
         "General Protection Fault -- Code: 0xc0000094 -- Flags: 0x00000000"},
        {"std exception", &ThrowStandard, "Unhandled exception in TWin32Thread\n"},
        {"error record", &ThrowErrorRecord, "Unhandled exception in TWin32Thread\n"},
        {"null record", &ThrowNullRecord, "TExWin32Exception with no information\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case is what lets the check below demand exactly one line.
        DebugCapture capture;
        TWin32Thread thread(c.routine, 0);
        EXPECT_EQ(RunOnce(thread), -1);
        EXPECT_EQ(thread.GetState(), TWin32Thread::kFinished);
        const auto lines = capture.Lines();
        ASSERT_EQ(lines.size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; the fault lines go on past the expected text.
        EXPECT_EQ(lines[0].rfind(c.expectedStart, 0), 0u) << lines[0];
        EXPECT_EQ(lines[0].back(), '\n');
    }
}

TEST(TWin32ThreadTest, FaultLineNamesTheFaultingInstruction) {
    DebugCapture capture;
    TWin32Thread thread(&ReadNull, 0);
    RunOnce(thread);
    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    const auto at = lines[0].find("-- Address: 0x");
    ASSERT_NE(at, std::string::npos);
    // The marker "-- Address: 0x" is 14 characters long, so parsing starts at the first hex digit
    // and stops at the first character that is not one.
    const uintptr_t address = std::stoull(lines[0].substr(at + 14), nullptr, 16);
    EXPECT_NE(address, 0u);
}

TEST(TranslateFaultsTest, FaultBecomesAnExceptionAndTheThreadGoesOn) {
    // The second round shows that the first fault left the thread able to have another one
    // translated.
    for (int round = 0; round < 2; ++round) {
        TExWin32Exception* caught = nullptr;
        try {
            TranslateFaults([] { WriteNull(0); });
        } catch (TExWin32Exception* exception) {
            caught = exception;
        }
        ASSERT_NE(caught, nullptr);
        EXPECT_EQ(caught->GetExceptionCode(), kExceptionAccessViolation);
        EXPECT_EQ(caught->GetExceptionFlags(), 0u);
        EXPECT_STREQ(caught->GetMessage().GetString(), "General Protection Fault");
#if defined(__x86_64__)
        EXPECT_EQ(caught->GetFirstParameter(), 1u);  // a write
#endif
        // The exception is thrown by pointer, so whoever catches it must delete it.
        delete caught;
    }
}

TEST(TranslateFaultsTest, GuardsNestAndPassCppExceptionsThrough) {
    int outerCaught = 0;
    try {
        TranslateFaults([&] {
            try {
                TranslateFaults([] { DivideByZero(0); });
            } catch (TExWin32Exception* exception) {
                EXPECT_EQ(exception->GetExceptionCode(), kExceptionIntDivideByZero);
                delete exception;
            }
            // Runs after the inner guard has ended, so it shows that the outer guard is in force
            // again.
            ReadNull(0);
        });
    } catch (TExWin32Exception* exception) {
        // Stays 0 both when nothing is caught and when the code is wrong, so one check covers
        // both.
        outerCaught = static_cast<int>(exception->GetExceptionCode() == kExceptionAccessViolation);
        delete exception;
    }
    EXPECT_EQ(outerCaught, 1);
    EXPECT_THROW(TranslateFaults([] { throw std::logic_error("x"); }), std::logic_error);
    int ran = 0;
    TranslateFaults([&] { ran = 1; });
    EXPECT_EQ(ran, 1);
}

TEST(TranslateFaultsDeathTest, FaultOutsideAGuardStillCrashes) {
    // This style runs the test binary afresh for the child instead of only forking, which matters
    // in a program that starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TranslateFaults([] {});  // the handlers are installed from here on
            ReadNull(0);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
}

TEST(TMutexTest, OwnerMayLockAgainAndOthersCannotUnlock) {
    TMutex mutex;
    EXPECT_EQ(mutex.Lock(), 0);
    EXPECT_EQ(mutex.Lock(), 0);

    TWin32Thread stranger(
        [](uintptr_t argument) { return reinterpret_cast<TMutex*>(argument)->Unlock(); },
        reinterpret_cast<uintptr_t>(&mutex));
    // The stranger's exit code is the result of Unlock, so 1 means the mutex refused a thread that
    // does not own it.
    EXPECT_EQ(RunOnce(stranger), 1);

    EXPECT_EQ(mutex.Unlock(), 0);
    EXPECT_EQ(mutex.Unlock(), 0);
    // Two locks took two unlocks; the third finds nothing held and fails.
    EXPECT_EQ(mutex.Unlock(), 1);
    EXPECT_EQ(mutex.Destroy(), 0);
    EXPECT_EQ(mutex.FreeBlock(), 0);
}

TEST(TMutexTest, OtherThreadWaitsUntilTheOwnerReleasesIt) {
    struct Shared {
        TMutex mutex;
        std::atomic<pid_t> waiterId{0};
        std::atomic<bool> locked{false};
    } shared;
    ASSERT_EQ(shared.mutex.Lock(), 0);
    TWin32Thread waiter(
        [](uintptr_t argument) {
            auto* s = reinterpret_cast<Shared*>(argument);
            // Published before Lock, so the main thread can tell which kernel thread to watch for
            // blocking.
            s->waiterId = KernelThreadId();
            const int32_t locked = s->mutex.Lock();
            s->locked = true;
            s->mutex.Unlock();
            // 10 and 11 cannot be confused with the initial 0 or with the -1 of a thread ended by
            // a fault.
            return locked == 0 ? 10 : 11;
        },
        reinterpret_cast<uintptr_t>(&shared));
    waiter.Start(0);
    EXPECT_TRUE(BlocksBeforeGettingThrough(shared.waiterId, shared.locked));
    EXPECT_EQ(shared.mutex.Unlock(), 0);
    EXPECT_EQ(waiter.Wait(INFINITE), 0);
    int32_t exitCode = 0;
    ASSERT_TRUE(waiter.GetExitCode(exitCode));
    EXPECT_EQ(exitCode, 10);
}

TEST(TMutexTest, KeepsCountersConsistentAcrossThreads) {
    struct Shared {
        TMutex mutex;
        int counter = 0;
    } shared;
    const auto work = [](uintptr_t argument) {
        auto* s = reinterpret_cast<Shared*>(argument);
        for (int i = 0; i < 20000; ++i) {
            s->mutex.Lock();
            // Locked twice so that the first Unlock must not let the other thread in. The counter
            // is a plain int, so a gap in exclusion could lose increments and leave the total
            // below 2 * 20000 = 40000.
            s->mutex.Lock();
            ++s->counter;
            s->mutex.Unlock();
            s->mutex.Unlock();
        }
        return 0;
    };
    TWin32Thread a(work, reinterpret_cast<uintptr_t>(&shared));
    TWin32Thread b(work, reinterpret_cast<uintptr_t>(&shared));
    a.Start(0);
    b.Start(0);
    EXPECT_EQ(a.Wait(INFINITE), 0);
    EXPECT_EQ(b.Wait(INFINITE), 0);
    EXPECT_EQ(shared.counter, 40000);
}

TEST(TMutexTest, WithoutAMutexEveryOperationFails) {
    TSecurityAttr attributes;
    // Passing attributes leaves the object without a mutex: every operation returns 1 except
    // FreeBlock, which still returns 0.
    TMutex given(&attributes);
    EXPECT_EQ(given.Lock(), 1);
    EXPECT_EQ(given.Unlock(), 1);
    EXPECT_EQ(given.Destroy(), 1);
    EXPECT_EQ(given.FreeBlock(), 0);

    TMutex destroyed;
    EXPECT_EQ(destroyed.Destroy(), 0);
    EXPECT_EQ(destroyed.Lock(), 1);
    EXPECT_EQ(destroyed.Unlock(), 1);
    EXPECT_EQ(destroyed.Destroy(), 1);
}

TEST(TMutexTest, DestructorReleasesAHeldMutex) {
    // A mutex still held is left alive for its holder; released, it is freed with the object.
    tLiveAllocations = 0;
    tCountAllocations = true;
    auto* mutex = new TMutex;
    // Results are kept in locals and checked after counting stops, because the test macros may
    // allocate too.
    const int32_t first = mutex->Lock();
    const int32_t second = mutex->Lock();
    delete mutex;
    tCountAllocations = false;
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    // The TMutex object itself is counted as well, so zero means that it and whatever it allocated
    // on this thread through operator new were freed, despite two outstanding locks.
    EXPECT_EQ(tLiveAllocations, 0) << "blocks the destroyed mutex left behind";
}

TEST(TSecurityAttrTest, DefaultsToAnInheritableRecord) {
    TSecurityAttr attributes;
    EXPECT_EQ(attributes.length, 12u);
    EXPECT_EQ(attributes.securityDescriptor, nullptr);
    EXPECT_EQ(attributes.inheritHandle, TRUE);
}

TEST(GetCoarseTicksTest, CountsMonotonicMillisecondsInSixteenths) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // At 5 s and 250,000,000 ns this gives 5250 ms, and 5250 >> 4 is 328. The cast comes before
    // the shift, so the milliseconds wrap at 32 bits.
    const uint32_t expected =
        static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                              static_cast<uint64_t>(now.tv_nsec) / 1000000u) >>
        4;
    const uint32_t ticks = GetCoarseTicks();
    // The clock may cross one 16 ms step between the two readings. The subtraction is unsigned, so
    // a tick behind the expected value turns into a huge number and fails.
    EXPECT_LE(ticks - expected, 1u);
}

TEST(TExErrorTest, FormatsItsMessage) {
    TExError error(7, "ConfigFile::Read", "line %d of %s", 12, "a.ini");
    EXPECT_EQ(error.GetCode(), 7);
    EXPECT_STREQ(error.GetWhere().GetString(), "ConfigFile::Read");
    EXPECT_STREQ(error.GetMessage().GetString(), "line 12 of a.ini");
}

}  // namespace
