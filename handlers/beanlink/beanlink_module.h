#pragma once
// beanlink's module-wide state: the host's environment block, the Java virtual machine (the
// studio's, handed over by SetJavaVM, or one the plug-in starts itself), the table of the
// threads' Java environments with its lock, and the support archive BeanHandler.jar that the
// module writes beside itself.
//
// Thread-safety: the machine, the table and the prepared flag are used only under the table's
// lock (the host's when it handed its table over, else the module's own), so the studio's Java
// code and the plug-in never attach or start at the same time. Java calls run on the calling
// thread with its own environment, without the lock.

#include <jni.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "metaobj/handler_loader.h"

class JavaThreadEnvSet;

namespace beanlink {

// The handler key of the plug-in's identities and of its stanza in handlers.ini.
constexpr char kHandlerKey[] = "JAVABEAN";
// The stanza value that names the Java runtime library to load.
constexpr char kVirtualMachineSetting[] = "VirtualMachine";
// The support archive's file name, beside the module and beside the program.
constexpr char kSupportArchiveName[] = "BeanHandler.jar";
// The JDBC bridge archive beside the program, first on the class path of a machine started here.
constexpr char kJdbcArchiveName[] = "cvjdbc50.jar";

// ---- The exports' work (module_entry.cpp binds the names) ----

// Keeps the first non-null block; installs the support archive beside the module. 1 when the
// archive is there afterwards, else 0.
int32_t SetEnvironment(MetaObj::CMetaObjectEnvironment* environment);
// Takes the host's machine (a JavaVM*); answers it.
void* SetJavaVM(void* javaVM);
// Takes the host's table (a JavaThreadEnvSet*); answers it.
void* SetJavaThreadEnvSet(void* table);
// Starts a machine when none is known, prepares the bean archive registry once per module
// lifetime; 1 when a machine is known afterwards.
int32_t InitHandler(uint32_t reserved);

// ---- State ----

// The stored environment block, or null.
MetaObj::CMetaObjectEnvironment* Environment();
// The machine, or null.
JavaVM* CurrentJavaVM();
// True when the machine was created by this module (and so may be destroyed by it).
bool OwnsJavaVM();
// The table in use: the host's when handed over, else the module's own (never null).
JavaThreadEnvSet* ThreadTable();
// The folder of the module file (no trailing '/'); "" when it cannot be had.
std::string ModuleDirectory();

// ---- Threads ----

// The calling thread's environment from the table, or null.
JNIEnv* CurrentThreadEnv();
// The calling thread's environment, attaching the thread when a machine exists and the thread
// has none; null without a machine.
JNIEnv* AttachCurrentThreadEnv();
// With `erase` the calling thread's entry goes; without, a thread without an entry gets a null
// one. Nothing without a machine.
void DropCurrentThreadEnv(bool erase);
// Finds, loads and creates the machine unless one is known; the calling thread's environment or
// null.
JNIEnv* StartJavaVM();
// Destroys the machine when this module created it and forgets it (a machine handed over by the
// host is only forgotten: it serves the whole program and cannot be created twice).
void DestroyJavaVMState();
// True (and the exception cleared) when the calling thread has a pending Java exception.
bool JavaExceptionPending();

// The class path option of a machine started here: the JDBC bridge and the support archive
// beside the program, then $CLASSPATH when it is set and not empty.
std::string BuildClassPathOption(const std::string& programFolder, const char* classPath);

// ---- The support archive ----

// The archive embedded in the module.
std::string_view EmbeddedSupportArchive();
// Makes folder/BeanHandler.jar hold exactly the embedded archive: a file that differs in size
// or bytes is replaced through a temporary file and a rename, so no half-written archive is
// ever on the class path. 1 when the file holds the archive afterwards, else 0.
int32_t InstallSupportArchive(const std::string& folder);

// Trace lines of the plug-in; written nowhere.
void Trace(const char* text);

}  // namespace beanlink
