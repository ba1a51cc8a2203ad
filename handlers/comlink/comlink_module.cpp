#include "handlers/comlink/comlink_module.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include "handlers/comlink/com_handler_info.h"
#include "handlers/comlink/comlink_resources.h"
#include "platform/com/com.h"
#include "platform/win32/resources.h"
#include "platform/win32/thread_queue.h"

namespace comlink {
namespace {

constexpr auto kApartmentStopLimit = std::chrono::milliseconds(10000);

MetaObj::CMetaObjectEnvironment* g_environment = nullptr;
std::atomic<int32_t> g_threadStates{0};

pthread_key_t g_slot;
bool g_slotAllocated = false;

// The thread and its end signal. A condition variable rather than a future: futures share
// their state through a unique symbol, which would keep the module from being unloaded.
struct Apartment {
    std::thread thread;
    std::atomic<DWORD> threadId{0};
    std::mutex lock;
    std::condition_variable endedSignal;
    bool ended = false;

    bool HasEnded() {
        std::lock_guard<std::mutex> guard(lock);
        return ended;
    }
    bool WaitUntil(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock<std::mutex> guard(lock);
        return endedSignal.wait_until(guard, deadline, [this] { return ended; });
    }
};
Apartment* g_apartment = nullptr;

void DeleteThreadState(void* record) {
    delete static_cast<ComThreadState*>(record);
    --g_threadStates;
}

// Keeps a single-threaded apartment with a message pump alive for as long as the module is
// loaded; its only input is the quit message of detach.
void ApartmentThreadMain(Apartment* apartment) {
    apartment->threadId = GetCurrentThreadId();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    MSG msg{};
    for (;;) {
        const BOOL result = GetMessage(&msg, nullptr, 0, 0);
        if (result == 0) {
            break;
        }
        if (result != -1) {
            DispatchMessage(&msg);
        }
    }
    CoUninitialize();
    std::lock_guard<std::mutex> guard(apartment->lock);
    apartment->ended = true;
    apartment->endedSignal.notify_all();
}

void StartApartmentThread() {
    auto* apartment = new Apartment;
    try {
        apartment->thread = std::thread(ApartmentThreadMain, apartment);
    } catch (const std::system_error&) {
        delete apartment;
        return;
    }
    g_apartment = apartment;
}

// The thread gets its queue at its first GetMessage, so the quit message is posted again until
// the queue takes it or the thread is gone.
void StopApartmentThread() {
    Apartment* apartment = g_apartment;
    if (apartment == nullptr) {
        return;
    }
    g_apartment = nullptr;
    const auto deadline = std::chrono::steady_clock::now() + kApartmentStopLimit;
    while (!apartment->HasEnded() && std::chrono::steady_clock::now() < deadline) {
        const DWORD id = apartment->threadId;
        if (id != 0 && PostThreadMessage(id, WM_QUIT, 0, 0)) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (apartment->WaitUntil(deadline)) {
        apartment->thread.join();
        delete apartment;
    } else {
        // Left running: the thread and its record are abandoned rather than waited for.
        apartment->thread.detach();
    }
}

}  // namespace

HINSTANCE ThisModule() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ThisModule), &info) == 0) {
        return nullptr;
    }
    return static_cast<HINSTANCE>(info.dli_fbase);
}

void AttachProcess() {
    RegisterResources(ThisModule());
    StartApartmentThread();
    HandlerInfo().SetResourceModule(ThisModule());
    g_environment = nullptr;
    g_slotAllocated = pthread_key_create(&g_slot, DeleteThreadState) == 0;
}

void DetachProcess() {
    StopApartmentThread();
    if (g_slotAllocated) {
        auto* record = static_cast<ComThreadState*>(pthread_getspecific(g_slot));
        if (record != nullptr) {
            pthread_setspecific(g_slot, nullptr);
            DeleteThreadState(record);
        }
        pthread_key_delete(g_slot);
        g_slotAllocated = false;
    }
}

bool IsApartmentThreadRunning() {
    return g_apartment != nullptr && !g_apartment->HasEnded();
}

CCOMHandlerInfo& HandlerInfo() {
    static CCOMHandlerInfo info;
    return info;
}

MetaObj::CMetaObjectEnvironment* Environment() {
    return g_environment;
}

void SetEnvironment(MetaObj::CMetaObjectEnvironment* environment) {
    g_environment = environment;
    HandlerInfo().Refresh();
}

ComThreadState* GetThreadState() {
    if (!g_slotAllocated) {
        return nullptr;
    }
    auto* record = static_cast<ComThreadState*>(pthread_getspecific(g_slot));
    if (record != nullptr) {
        return record;
    }
    record = new (std::nothrow) ComThreadState;
    if (record != nullptr) {
        ++g_threadStates;
    }
    pthread_setspecific(g_slot, record);
    return record;
}

void EnsureThreadCom() {
    ComThreadState* state = GetThreadState();
    if (state != nullptr && state->comInitialised) {
        return;
    }
    // The answer does not matter: a thread already in another apartment keeps working in it.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (state != nullptr) {
        state->comInitialised = true;
    }
}

int32_t ThreadStateCount() {
    return g_threadStates;
}

CWideString LoadText(UINT id) {
    return CWideString(LoadNarrowText(id).c_str());
}

std::string LoadNarrowText(UINT id) {
    char buffer[1024];
    const int length = LoadString(ThisModule(), id, buffer, sizeof buffer);
    return std::string(buffer, length > 0 ? static_cast<size_t>(length) : 0);
}

AccessorWords LoadAccessorWords() {
    AccessorWords words;
    words.get = LoadText(kIdsGet);
    words.set = LoadText(kIdsSet);
    words.is = LoadText(kIdsIs);
    return words;
}

}  // namespace comlink
