/*
 * Blocks readers and writers with counters behind one mutex and a single condition variable. A
 * thread sleeps until the recorded writer and reader count let it in, and the release that frees
 * the lock wakes all waiters, which then test their own condition again.
 */
#include "xmltree/rw_lock.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace dom {

uint32_t RWLock::currentThreadId() {
    // The kernel's thread id is 32-bit and never 0; cached because every node operation asks.
    thread_local const uint32_t id = static_cast<uint32_t>(::syscall(SYS_gettid));
    return id;
}

RWLock::RWLock() = default;

RWLock::RWLock(const RWLock& other) {
    std::lock_guard<std::mutex> lock(other.guard_);
    writerThread_ = other.writerThread_;
    readerCount_ = other.readerCount_;
    writerDepth_ = other.writerDepth_;
}

RWLock& RWLock::operator=(const RWLock& other) {
    if (this == &other)
        return *this;
    // The two guards are held one after the other, never together, so assignments in opposite
    // directions cannot deadlock.
    int32_t readers = 0;
    int32_t depth = 0;
    {
        std::lock_guard<std::mutex> lock(other.guard_);
        readers = other.readerCount_;
        depth = other.writerDepth_;
    }
    std::lock_guard<std::mutex> lock(guard_);
    readerCount_ = readers;
    writerDepth_ = depth;
    return *this;
}

RWLock::~RWLock() = default;

void RWLock::lockReader() {
    const uint32_t self = currentThreadId();
    std::unique_lock<std::mutex> lock(guard_);
    // A waiting writer does not hold back new readers, so a thread may nest read locks.
    wakeUp_.wait(lock, [&] { return writerThread_ == 0 || writerThread_ == self; });
    ++readerCount_;
}

void RWLock::unlockReader() {
    std::lock_guard<std::mutex> lock(guard_);
    if (readerCount_ == 0)
        return;
    --readerCount_;
    // While a writer is active, the end of its own reads lets nobody in, so no wake-up is needed.
    if (readerCount_ == 0 && writerThread_ == 0)
        wakeUp_.notify_all();
}

void RWLock::lockWriter() {
    const uint32_t self = currentThreadId();
    std::unique_lock<std::mutex> lock(guard_);
    // Must come before the wait, which would never end for the current writer.
    if (writerThread_ == self) {
        ++writerDepth_;
        return;
    }
    wakeUp_.wait(lock, [&] { return writerThread_ == 0 && readerCount_ == 0; });
    writerThread_ = self;
    writerDepth_ = 1;
}

void RWLock::unlockWriter() {
    const uint32_t self = currentThreadId();
    std::lock_guard<std::mutex> lock(guard_);
    if (writerThread_ == 0 || writerThread_ != self)
        return;
    // Two nested lockWriter calls need two releases.
    if (--writerDepth_ > 0)
        return;
    writerDepth_ = 0;
    writerThread_ = 0;
    wakeUp_.notify_all();
}

bool RWLock::hasReaders() const {
    std::lock_guard<std::mutex> lock(guard_);
    return readerCount_ != 0;
}

bool RWLock::hasWriters() const {
    std::lock_guard<std::mutex> lock(guard_);
    return writerDepth_ != 0;
}

}  // namespace dom
