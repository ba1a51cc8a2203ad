#pragma once
// The process's one Java virtual machine. It is started on first use (the JDBC data source, the
// build dispatcher, the loading of object-handler plug-ins) from the Java runtime library that
// java_runtime_lookup.h finds, with a class path of the program's own archives, and is never
// destroyed. Each operating-system thread that wants to call Java asks for its JNI environment;
// the host attaches the thread on its first request and keeps the environment in a table keyed
// by thread id, which it shares with the plug-ins together with its lock.
//
// A start that failed is final for the process: the runtime cannot be created twice, so later
// requests get no machine and the same message (GetJavaVMStartError) without another attempt.
//
// Thread-safety: every function may be called from any thread; starting the machine and every
// use of the table happen under the table's lock. A JNI environment is valid only on the
// thread it was handed to.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/java_runtime_lookup.h"
#include "platform/registry/registry.h"

// The JNI types, declared as <jni.h> declares them for C++, so that this header does not need
// the JDK's headers.
struct JNIEnv_;
struct JavaVM_;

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

// The id of the calling thread, as the table keys it.
uint32_t CurrentJavaThreadId();

// The process-wide table (never null; its address never changes).
JavaThreadEnvSet* GetJavaThreadEnvSet();

// Starts the machine unless it runs or a start already failed. No result: GetJavaVM tells.
void StartJavaVM();
// The machine, or null while none runs.
JavaVM_* GetJavaVM();
// Why the start failed ("" while none failed).
std::string GetJavaVMStartError();

// The calling thread's environment, attaching the thread (and starting the machine) when
// needed; null when there is no machine or the attach failed.
JNIEnv_* GetThreadJNIEnv();
// Detaches the calling thread when it is attached through the table; with `forget` its entry
// is removed too.
void ReleaseThreadJNIEnv(bool forget);

// Installs the host as the loader's Java host (metaobj), so that plug-ins get this machine and
// this table. Idempotent.
void InstallJavaVMHost();

// ---- Class path ----

// The class path option: the program's three archives, then $CLASSPATH when it is set.
std::string BuildJavaClassPathOption(const std::string& programFolder, const char* classPath);
// Every option the machine is created with, the class path first.
std::vector<std::string> BuildJavaVMOptions(const std::string& programFolder,
                                            const char* classPath);
