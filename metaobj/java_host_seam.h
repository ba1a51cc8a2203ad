#pragma once
// What the host's Java virtual machine and the object-handler plug-ins share. The loader hands a
// plug-in the machine (a JavaVM*) through its "SetJavaVM" export and the table below through
// "SetJavaThreadEnvSet" (handler_loader.h); from then on both sides attach threads and start
// machines only under the table's lock. The table crosses between modules built apart by
// address, so its layout and its inline operations are part of the plug-in interface: a change
// here is a change of every module of the process.
//
// Thread-safety: every operation may be called from any thread; each takes the table's lock.

#include <cstdint>
#include <map>
#include <mutex>

// The JNI types, declared as <jni.h> declares them for C++, so that this header does not need
// the JDK's headers.
struct JNIEnv_;

// The table of the threads' JNI environments and the lock that guards starting the machine and
// every use of the table. Plug-ins receive its address (SetJavaThreadEnvSet) and call these
// inline operations on it, so its layout is shared by every module of the process. The lock is
// recursive, like the critical section it stands for: a holder may call the table operations,
// which take it again.
class JavaThreadEnvSet {
public:
    JavaThreadEnvSet() = default;
    JavaThreadEnvSet(const JavaThreadEnvSet&) = delete;
    JavaThreadEnvSet& operator=(const JavaThreadEnvSet&) = delete;
    ~JavaThreadEnvSet() {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        envs_.clear();
    }

    void Lock() { lock_.lock(); }
    void Unlock() { lock_.unlock(); }
    // So that std::lock_guard can hold the table.
    void lock() { Lock(); }
    void unlock() { Unlock(); }

    // True when the thread has an entry with an environment.
    bool HasEnv(uint32_t threadId) { return GetEnv(threadId) != nullptr; }
    // The thread's environment, or null when it has none.
    JNIEnv_* GetEnv(uint32_t threadId) {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        auto it = envs_.find(threadId);
        return it == envs_.end() ? nullptr : it->second;
    }
    // Makes an entry; an existing entry is never replaced (false then).
    bool Add(uint32_t threadId, JNIEnv_* env) {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        return envs_.emplace(threadId, env).second;
    }
    void Remove(uint32_t threadId) {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        envs_.erase(threadId);
    }
    // Forgets every environment but keeps the entries (a plug-in does this when it destroys a
    // machine of its own).
    void ClearEnvs() {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        for (auto& entry : envs_) {
            entry.second = nullptr;
        }
    }
    size_t GetCount() {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        return envs_.size();
    }

private:
    std::map<uint32_t, JNIEnv_*> envs_;
    std::recursive_mutex lock_;
};
