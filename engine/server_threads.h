#pragma once
// The engine's thread object and the process-wide facilities beside the request: the server
// mutex, the registry that finds the thread object of the calling thread, and the lock that an
// open transaction holds on the server mutex.
//
// Thread-safe. The server mutex is re-entrant: a thread that holds it may take it again and must
// give it up as often.

#include <cstdint>

// The engine's thread object: the base of the request context (TQueryThread) and of the cron
// scheduler's thread. Only the wait notifications are common to both.
class TThread {
public:
    TThread() = default;
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;
    virtual ~TThread();

    // Called before and after a blocking outside operation (a URL fetch, an SMTP dialogue, a
    // method invocation); the engine's thread bodies decide what waiting means to them.
    virtual void OnBeginWait();
    virtual void OnEndWait();

    // Set by the request's ClearErrors; its readers lie in the server program.
    bool errorsClearedFlag = false;
};

// Takes the server mutex; a failure is written to the standard error stream and ignored.
void LockServerGlobal();
void UnlockServerGlobal();

// Stores the calling thread's OS id; -1 when out is null, else 0.
int16_t QueryCurrentThreadId(uint32_t* out);

// The registered thread object of the calling thread, or null. Callers that need the request
// down-cast with dynamic_cast and treat null as a call made outside any request.
TThread* FindCurrentThread();

// A thread object enters the registry under its OS thread id while it runs and leaves it before
// it ends. Registering replaces an entry of the same id; unregistering removes the calling
// thread's entry only when it is that object.
void RegisterCurrentThread(TThread* thread);
void UnregisterCurrentThread(TThread* thread);

// Takes (true) or gives up (false) the server mutex on behalf of an open transaction. Only the
// thread that took it gives it up: a call with false from any other thread changes nothing, so
// one request ending a transaction it never opened cannot strand another request's lock.
void SetTransactionLockHeld(bool hold);
// True while some thread holds the server mutex for a transaction.
bool IsTransactionLockHeld();
// True when the calling thread holds it.
bool IsTransactionLockHeldByCurrentThread();
