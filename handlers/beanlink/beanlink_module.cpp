#include "handlers/beanlink/beanlink_module.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <vector>

#include "handlers/beanlink/bean_registry.h"
#include "metaobj/java_host_seam.h"
#include "metaobj/java_runtime_lookup.h"
#include "platform/registry/locations.h"

namespace beanlink {

namespace {

using CreateJavaVMFunction = jint(JNICALL*)(JavaVM**, void**, void*);
using GetCreatedJavaVMsFunction = jint(JNICALL*)(JavaVM**, jsize, jsize*);

// Everything below is read and written under ThreadTable()'s lock, except the environment
// block, which the loader hands over on one thread before any other use.
struct ModuleState {
    MetaObj::CMetaObjectEnvironment* environment = nullptr;
    JavaVM* javaVM = nullptr;
    bool ownsJavaVM = false;
    void* javaLibrary = nullptr;
    JavaThreadEnvSet* hostTable = nullptr;
    bool prepared = false;
};

ModuleState& State() {
    // Kept to the end of the process: threads may end (and drop their entries) after the
    // module's static objects are gone.
    static ModuleState* state = new ModuleState;
    return *state;
}

JavaThreadEnvSet& OwnTable() {
    static JavaThreadEnvSet* table = new JavaThreadEnvSet;
    return *table;
}

uint32_t ThreadId() {
    return static_cast<uint32_t>(gettid());
}

// Erases the thread's entry when a thread that got its environment here ends, and detaches a
// thread that this module attached: a thread that ends attached would keep the machine from
// ever being destroyed.
struct ThreadExit {
    bool attachedHere = false;
    ~ThreadExit() {
        JavaThreadEnvSet* table = ThreadTable();
        std::lock_guard<JavaThreadEnvSet> hold(*table);
        JavaVM* machine = State().javaVM;
        if (machine == nullptr) {
            return;
        }
        // The main thread's hook runs while the process exits; the machine may be going down.
        if (attachedHere && gettid() != getpid()) {
            machine->DetachCurrentThread();
        }
        table->Remove(ThreadId());
    }
};

ThreadExit& ThreadExitHook() {
    thread_local ThreadExit hook;
    return hook;
}

// The environment the table holds for the thread, when the machine still knows it as the
// thread's; an entry left by an earlier thread of the same id is removed.
JNIEnv* CheckedEntry(JavaThreadEnvSet* table, JavaVM* machine, uint32_t self) {
    JNIEnv* env = reinterpret_cast<JNIEnv*>(table->GetEnv(self));
    if (env == nullptr || machine == nullptr) {
        return env;
    }
    JNIEnv* attached = nullptr;
    if (machine->GetEnv(reinterpret_cast<void**>(&attached), JNI_VERSION_1_2) != JNI_OK ||
        attached != env) {
        table->Remove(self);
        return nullptr;
    }
    return env;
}

// Requires: the table's lock. Takes a machine that already runs in the process (a process
// holds one at most), else creates one; the calling thread's environment or null.
JNIEnv* CreateMachine(void* library) {
    ModuleState& state = State();
    JNIEnv* env = nullptr;
    auto getCreated =
        reinterpret_cast<GetCreatedJavaVMsFunction>(dlsym(library, "JNI_GetCreatedJavaVMs"));
    if (getCreated != nullptr) {
        JavaVM* existing = nullptr;
        jsize count = 0;
        if (getCreated(&existing, 1, &count) == JNI_OK && count > 0 && existing != nullptr) {
            if (existing->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) {
                return nullptr;
            }
            state.javaVM = existing;
            state.ownsJavaVM = false;
            return env;
        }
    }
    auto create = reinterpret_cast<CreateJavaVMFunction>(dlsym(library, "JNI_CreateJavaVM"));
    std::string classPath = BuildClassPathOption(GetProgramFolder(), std::getenv("CLASSPATH"));
    // -Xint is this runtime's way of switching the compiler off; -Xrs leaves the process's
    // signal handling to the program.
    std::string texts[] = {classPath, "-Xint", "-Xrs"};
    JavaVMOption options[3] = {};
    for (int i = 0; i < 3; ++i) {
        options[i].optionString = texts[i].data();
    }
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_2;
    args.nOptions = 3;
    args.options = options;
    args.ignoreUnrecognized = JNI_TRUE;
    JavaVM* machine = nullptr;
    jint result = create(&machine, reinterpret_cast<void**>(&env), &args);
    if (result < 0 || machine == nullptr || env == nullptr) {
        Trace("CreateJavaVM:unable to create JVM\n");
        return nullptr;
    }
    state.javaVM = machine;
    state.ownsJavaVM = true;
    return env;
}

}  // namespace

// ---- Exports ----

int32_t SetEnvironment(MetaObj::CMetaObjectEnvironment* environment) {
    ModuleState& state = State();
    if (state.environment == nullptr && environment != nullptr) {
        state.environment = environment;
    }
    return InstallSupportArchive(ModuleDirectory());
}

void* SetJavaVM(void* javaVM) {
    JavaThreadEnvSet* table = ThreadTable();
    std::lock_guard<JavaThreadEnvSet> hold(*table);
    ModuleState& state = State();
    if (state.javaVM != javaVM) {
        state.javaVM = static_cast<JavaVM*>(javaVM);
        state.ownsJavaVM = false;
    }
    return javaVM;
}

void* SetJavaThreadEnvSet(void* table) {
    JavaThreadEnvSet* own = &OwnTable();
    std::lock_guard<JavaThreadEnvSet> hold(*own);
    State().hostTable = static_cast<JavaThreadEnvSet*>(table);
    return table;
}

int32_t InitHandler(uint32_t /*reserved*/) {
    if (CurrentJavaVM() == nullptr) {
        StartJavaVM();
    }
    bool prepare = false;
    {
        JavaThreadEnvSet* table = ThreadTable();
        std::lock_guard<JavaThreadEnvSet> hold(*table);
        prepare = !State().prepared;
        State().prepared = true;
    }
    if (prepare) {
        PrepareBeanRegistry();
    }
    return CurrentJavaVM() != nullptr ? 1 : 0;
}

// ---- State ----

MetaObj::CMetaObjectEnvironment* Environment() {
    return State().environment;
}

JavaVM* CurrentJavaVM() {
    JavaThreadEnvSet* table = ThreadTable();
    std::lock_guard<JavaThreadEnvSet> hold(*table);
    return State().javaVM;
}

bool OwnsJavaVM() {
    JavaThreadEnvSet* table = ThreadTable();
    std::lock_guard<JavaThreadEnvSet> hold(*table);
    return State().javaVM != nullptr && State().ownsJavaVM;
}

JavaThreadEnvSet* ThreadTable() {
    JavaThreadEnvSet* own = &OwnTable();
    std::lock_guard<JavaThreadEnvSet> hold(*own);
    JavaThreadEnvSet* host = State().hostTable;
    return host != nullptr ? host : own;
}

std::string ModuleDirectory() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ModuleDirectory), &info) == 0 ||
        info.dli_fname == nullptr) {
        return "";
    }
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// ---- Threads ----

JNIEnv* CurrentThreadEnv() {
    JavaThreadEnvSet* table = ThreadTable();
    std::lock_guard<JavaThreadEnvSet> hold(*table);
    return reinterpret_cast<JNIEnv*>(table->GetEnv(ThreadId()));
}

JNIEnv* AttachCurrentThreadEnv() {
    JavaThreadEnvSet* table = ThreadTable();
    std::lock_guard<JavaThreadEnvSet> hold(*table);
    JavaVM* machine = State().javaVM;
    uint32_t self = ThreadId();
    JNIEnv* env = CheckedEntry(table, machine, self);
    if (env != nullptr || machine == nullptr) {
        return env;
    }
    JNIEnv* attached = nullptr;
    bool already =
        machine->GetEnv(reinterpret_cast<void**>(&attached), JNI_VERSION_1_2) == JNI_OK &&
        attached != nullptr;
    if (already) {
        env = attached;
    } else if (machine->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) {
        return nullptr;
    }
    table->Remove(self);
    table->Add(self, reinterpret_cast<JNIEnv_*>(env));
    ThreadExitHook().attachedHere = ThreadExitHook().attachedHere || !already;
    return env;
}

void DropCurrentThreadEnv(bool erase) {
    JavaThreadEnvSet* table = ThreadTable();
    std::lock_guard<JavaThreadEnvSet> hold(*table);
    if (State().javaVM == nullptr) {
        return;
    }
    if (erase) {
        table->Remove(ThreadId());
    } else {
        table->Add(ThreadId(), nullptr);
    }
}

JNIEnv* StartJavaVM() {
    JavaThreadEnvSet* table = ThreadTable();
    JNIEnv* env = nullptr;
    {
        std::lock_guard<JavaThreadEnvSet> hold(*table);
        ModuleState& state = State();
        if (state.javaVM != nullptr) {
            Trace("JVM have bean already loaded\n");
        } else {
            std::string path;
            const char* setting =
                state.environment != nullptr
                    ? state.environment->FindAttribute(kHandlerKey, kVirtualMachineSetting)
                    : nullptr;
            if (setting != nullptr && *setting != '\0') {
                path = ToNativePath(setting);
            } else if (std::optional<std::string> found = FindJavaRuntimeLibrary()) {
                path = *found;
            }
            void* library = nullptr;
            if (path.empty()) {
                Trace("Can't find Java runtime\n");
            } else {
                Trace("Sun JVM Path ");
                Trace(path.c_str());
                Trace("\n");
                library = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
                if (library == nullptr) {
                    Trace("Unable To Load any JVM dll\n");
                }
            }
            if (library != nullptr && (dlsym(library, "JNI_CreateJavaVM") == nullptr ||
                                       dlsym(library, "JNI_GetDefaultJavaVMInitArgs") == nullptr)) {
                Trace("JVM does not support JNI\n");
                dlclose(library);
                library = nullptr;
            }
            if (library != nullptr) {
                state.javaLibrary = library;
                env = CreateMachine(library);
                if (env != nullptr) {
                    uint32_t self = ThreadId();
                    if (table->GetEnv(self) == nullptr) {
                        table->Remove(self);
                        table->Add(self, reinterpret_cast<JNIEnv_*>(env));
                        ThreadExitHook();
                    }
                }
            }
        }
    }
    if (env == nullptr && CurrentJavaVM() != nullptr) {
        env = CurrentThreadEnv();
    }
    return env;
}

void DestroyJavaVMState() {
    JavaThreadEnvSet* table = ThreadTable();
    std::lock_guard<JavaThreadEnvSet> hold(*table);
    ModuleState& state = State();
    if (state.javaVM != nullptr && state.ownsJavaVM) {
        state.javaVM->DestroyJavaVM();
        table->ClearEnvs();
    }
    state.javaVM = nullptr;
    state.ownsJavaVM = false;
    // The runtime library stays loaded: a runtime cannot be unloaded and loaded again.
    state.javaLibrary = nullptr;
}

bool JavaExceptionPending() {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr || env->ExceptionCheck() == JNI_FALSE) {
        return false;
    }
    Trace("JavaException happened\n");
    jthrowable exception = env->ExceptionOccurred();
    env->ExceptionClear();
    if (exception != nullptr) {
        env->DeleteLocalRef(exception);
    }
    return true;
}

std::string BuildClassPathOption(const std::string& programFolder, const char* classPath) {
    std::string option = "-Djava.class.path=";
    option += java_runtime_lookup::JoinPath(programFolder, kJdbcArchiveName);
    option += ':';
    option += java_runtime_lookup::JoinPath(programFolder, kSupportArchiveName);
    // An empty value would add an empty entry, which the runtime reads as the working folder.
    if (classPath != nullptr && *classPath != '\0') {
        option += ':';
        option += classPath;
    }
    return option;
}

// ---- The support archive ----

int32_t InstallSupportArchive(const std::string& folder) {
    std::string_view archive = EmbeddedSupportArchive();
    if (archive.empty()) {
        return 0;
    }
    std::string path =
        java_runtime_lookup::JoinPath(folder.empty() ? "." : folder, kSupportArchiveName);
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<uint64_t>(info.st_size) == archive.size()) {
        // Same size: only then is the file read, and never more than the archive's size.
        std::ifstream in(path, std::ios::binary);
        std::string bytes(archive.size(), '\0');
        if (in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())) &&
            std::string_view(bytes) == archive) {
            return 1;
        }
    }
    return corvane::WriteFileAtomically(path, archive, 0644) ? 1 : 0;
}

void Trace(const char* /*text*/) {}

}  // namespace beanlink
