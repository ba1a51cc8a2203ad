/*
 * Serializes engine threads through one process-wide mutex and maps OS thread ids to thread
 * objects. The map has a lock of its own, so finding the current thread does not wait for a
 * transaction that holds the server mutex. A thread registers itself, is found by later calls on
 * the same thread, and unregisters; the destructor removes entries that are left. For
 * transactions, an atomic id records which thread took the server mutex.
 */
#include "engine/server_threads.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <iterator>
#include <map>
#include <mutex>

#include "foundation/threads.h"

namespace {

TMutex& ServerGlobalMutex() {
    static TMutex mutex;
    return mutex;
}

std::mutex gRegistryLock;

std::map<uint32_t, TThread*>& Registry() {
    static std::map<uint32_t, TThread*> registry;
    return registry;
}

// The OS id of the thread that holds the server mutex for a transaction; 0 when none does.
std::atomic<uint32_t> gTransactionLockHolder{0};

uint32_t CurrentThreadId() {
    return static_cast<uint32_t>(syscall(SYS_gettid));
}

}  // namespace

TThread::~TThread() {
    // A thread object may be destroyed by another thread than the one it ran on: drop every
    // entry that still names it, so FindCurrentThread never hands out a dead object.
    std::lock_guard<std::mutex> lock(gRegistryLock);
    for (auto it = Registry().begin(); it != Registry().end();) {
        // Erasing invalidates the iterator, so the loop continues from the one that erase returns.
        it = it->second == this ? Registry().erase(it) : std::next(it);
    }
}

void TThread::OnBeginWait() {}

void TThread::OnEndWait() {}

void LockServerGlobal() {
    if (ServerGlobalMutex().Lock() != 0) {
        std::fprintf(stderr, "%s:%d %s\n", "Server/Threads/Threads", 320, "Mutex lock failed");
    }
}

void UnlockServerGlobal() {
    ServerGlobalMutex().Unlock();
}

int16_t QueryCurrentThreadId(uint32_t* out) {
    if (out == nullptr) {
        return -1;
    }
    *out = CurrentThreadId();
    return 0;
}

TThread* FindCurrentThread() {
    uint32_t id = 0;
    if (QueryCurrentThreadId(&id) != 0) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(gRegistryLock);
    const auto it = Registry().find(id);
    return it != Registry().end() ? it->second : nullptr;
}

void RegisterCurrentThread(TThread* thread) {
    if (thread == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(gRegistryLock);
    Registry()[CurrentThreadId()] = thread;
}

void UnregisterCurrentThread(TThread* thread) {
    std::lock_guard<std::mutex> lock(gRegistryLock);
    const auto it = Registry().find(CurrentThreadId());
    // The entry may have been replaced by a later registration under the same id; that newer
    // object must stay.
    if (it != Registry().end() && it->second == thread) {
        Registry().erase(it);
    }
}

void SetTransactionLockHeld(bool hold) {
    const uint32_t self = CurrentThreadId();
    if (hold) {
        LockServerGlobal();
        gTransactionLockHolder.store(self);
        return;
    }
    if (gTransactionLockHolder.load() != self) {
        return;
    }
    // Cleared while the mutex is still held. After the unlock, another thread could already have
    // stored its id, and this store would wipe it out.
    gTransactionLockHolder.store(0);
    UnlockServerGlobal();
}

bool IsTransactionLockHeld() {
    return gTransactionLockHolder.load() != 0;
}

bool IsTransactionLockHeldByCurrentThread() {
    return gTransactionLockHolder.load() == CurrentThreadId();
}
