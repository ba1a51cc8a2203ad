#pragma once
// Whether a thread is blocked, read from the kernel rather than inferred from how long the thread
// had to run: a test that only sleeps and then finds nothing happened passes just as well when the
// thread was merely slow to start.

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace corvane::test {

// A bound on waiting for something that must happen; reaching it means it never will.
inline constexpr std::chrono::seconds kThreadBound{30};

inline pid_t KernelThreadId() {
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

// Whether the thread sleeps in a futex wait, which every mutex and condition variable wait is.
inline bool SleepsOnFutex(pid_t thread) {
    std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long call = -1;
    return static_cast<bool>(in >> call) && call == SYS_futex;
}

// Waits until the thread that announced its id (KernelThreadId) either got through (`through`)
// or sleeps on a futex without having got through; true for the latter.
inline bool BlocksBeforeGettingThrough(const std::atomic<pid_t>& id,
                                       const std::atomic<bool>& through) {
    const auto deadline = std::chrono::steady_clock::now() + kThreadBound;
    while (std::chrono::steady_clock::now() < deadline) {
        if (through.load())
            return false;
        const pid_t thread = id.load();
        if (thread != 0 && SleepsOnFutex(thread))
            return !through.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace corvane::test
