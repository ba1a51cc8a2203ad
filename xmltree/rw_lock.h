#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "xmltree/export.h"

namespace dom {

// Reader-writer lock of one document: any number of readers or one writer. The writing thread
// may take the write lock again and may also read. The lock counts read locks but does not know
// which threads hold them, so a thread that holds a read lock and asks for the write lock waits
// for itself: release read locks before taking the write lock.
// Thread-safe; every operation may be called from any thread.
class XMLTREE_API RWLock {
public:
    RWLock();
    // Takes the other lock's counts and writer into a new guard and wake-up condition.
    RWLock(const RWLock& other);
    // Takes the other lock's counts only.
    RWLock& operator=(const RWLock& other);
    ~RWLock();

    void lockReader();
    void unlockReader();
    void lockWriter();
    // Only the writer thread releases; a call from any other thread changes nothing.
    void unlockWriter();

    bool hasReaders() const;
    bool hasWriters() const;

    // Identifier of the calling thread as this lock records it (never 0).
    static uint32_t currentThreadId();

private:
    mutable std::mutex guard_;
    std::condition_variable wakeUp_;
    uint32_t writerThread_ = 0;
    int32_t readerCount_ = 0;
    int32_t writerDepth_ = 0;
};

}  // namespace dom
