#include "platform/win32/thread_queue.h"

#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "platform/core/file_api.h"

namespace {

constexpr DWORD kErrorInvalidThreadId = 1444;

struct ThreadQueue {
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<MSG> messages;
};

std::mutex& TableLock() {
    static std::mutex lock;
    return lock;
}

// Never destroyed: threads may still end (and unregister) while the process exits.
std::map<DWORD, std::shared_ptr<ThreadQueue>>& Table() {
    static auto* table = new std::map<DWORD, std::shared_ptr<ThreadQueue>>();
    return *table;
}

// Registers the thread's queue for as long as the thread lives.
class QueueOwner {
public:
    QueueOwner() : id_(GetCurrentThreadId()), queue_(std::make_shared<ThreadQueue>()) {
        std::lock_guard<std::mutex> lock(TableLock());
        Table()[id_] = queue_;
    }
    ~QueueOwner() {
        std::lock_guard<std::mutex> lock(TableLock());
        Table().erase(id_);
    }
    QueueOwner(const QueueOwner&) = delete;
    QueueOwner& operator=(const QueueOwner&) = delete;

    ThreadQueue& Queue() { return *queue_; }

private:
    DWORD id_;
    std::shared_ptr<ThreadQueue> queue_;
};

// A thread-specific key rather than a thread_local object: registering a thread_local's
// destructor takes the dynamic loader's lock, so a thread started while a module loads (a
// component apartment thread) would wait for the load to finish, and a module unloaded at once
// could never hand it its quit message.
pthread_key_t QueueKey() {
    static const pthread_key_t key = [] {
        pthread_key_t made;
        pthread_key_create(&made, [](void* owner) { delete static_cast<QueueOwner*>(owner); });
        return made;
    }();
    return key;
}

ThreadQueue& OwnQueue() {
    auto* owner = static_cast<QueueOwner*>(pthread_getspecific(QueueKey()));
    if (owner == nullptr) {
        owner = new QueueOwner();
        pthread_setspecific(QueueKey(), owner);
    }
    return owner->Queue();
}

// WM_QUIT passes any filter, so a loop that filters still learns that it must end.
bool Matches(const MSG& msg, UINT filterMin, UINT filterMax) {
    if ((filterMin == 0 && filterMax == 0) || msg.message == WM_QUIT) {
        return true;
    }
    return msg.message >= filterMin && msg.message <= filterMax;
}

// The first waiting message that passes the filter; end() when none. Caller holds the lock.
std::deque<MSG>::iterator FindMessage(ThreadQueue& queue, UINT filterMin, UINT filterMax) {
    for (auto it = queue.messages.begin(); it != queue.messages.end(); ++it) {
        if (Matches(*it, filterMin, filterMax)) {
            return it;
        }
    }
    return queue.messages.end();
}

DWORD MillisecondsSinceBoot() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace

DWORD GetCurrentThreadId() {
    return static_cast<DWORD>(gettid());
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<ThreadQueue> queue;
    {
        std::lock_guard<std::mutex> lock(TableLock());
        auto found = Table().find(threadId);
        if (found != Table().end()) {
            queue = found->second;
        }
    }
    if (queue == nullptr) {
        SetLastError(kErrorInvalidThreadId);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> lock(queue->lock);
        queue->messages.push_back(
            MSG{nullptr, message, wParam, lParam, MillisecondsSinceBoot(), {}});
    }
    queue->arrived.notify_one();
    return TRUE;
}

BOOL GetMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
    if (msg == nullptr || window != nullptr) {
        return -1;
    }
    ThreadQueue& queue = OwnQueue();
    std::unique_lock<std::mutex> lock(queue.lock);
    auto found = queue.messages.end();
    queue.arrived.wait(lock, [&] {
        found = FindMessage(queue, filterMin, filterMax);
        return found != queue.messages.end();
    });
    *msg = *found;
    queue.messages.erase(found);
    return msg->message == WM_QUIT ? 0 : TRUE;
}

BOOL PeekMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (msg == nullptr || window != nullptr) {
        return FALSE;
    }
    ThreadQueue& queue = OwnQueue();
    std::lock_guard<std::mutex> lock(queue.lock);
    auto found = FindMessage(queue, filterMin, filterMax);
    if (found == queue.messages.end()) {
        return FALSE;
    }
    *msg = *found;
    if ((removeFlags & PM_REMOVE) != 0) {
        queue.messages.erase(found);
    }
    return TRUE;
}
