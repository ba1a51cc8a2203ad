#pragma once
// The process's one Java virtual machine. It is started on first use (the JDBC data source, the
// build dispatcher, the loading of object-handler plug-ins) from the Java runtime library that
// metaobj/java_runtime_lookup.h finds, with a class path of the program's own archives, and is
// never destroyed. Each operating-system thread that wants to call Java asks for its JNI
// environment; the host attaches the thread on its first request and keeps the environment in
// the table of metaobj/java_host_seam.h, which it shares with the plug-ins together with its
// lock.
//
// A start that failed is final for the process: the runtime cannot be created twice, so later
// requests get no machine and the same message (GetJavaVMStartError) without another attempt.
//
// Thread-safety: every function may be called from any thread; starting the machine and every
// use of the table happen under the table's lock. A JNI environment is valid only on the
// thread it was handed to.

#include <cstdint>
#include <string>
#include <vector>

#include "metaobj/java_host_seam.h"
#include "metaobj/java_runtime_lookup.h"

struct JavaVM_;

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
