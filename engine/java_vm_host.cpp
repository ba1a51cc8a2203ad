#include "engine/java_vm_host.h"

#include <dlfcn.h>
#include <jni.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/paths.h"
#include "metaobj/handler_loader.h"

namespace {

using CreateJavaVMFunction = jint (*)(JavaVM**, void**, void*);
using GetDefaultInitArgsFunction = jint (*)(void*);
using GetCreatedJavaVMsFunction = jint (*)(JavaVM**, jsize, jsize*);

// The program's own lines, printed where the machine could not be had.
constexpr const char kNoRuntimeText[] = "Can't find Java runtime\n";
constexpr const char kCannotLoadText[] = "Unable To Load any JVM dll\n";

// Process-wide state; written only under the table's lock.
JavaVM* g_javaVM = nullptr;
void* g_jvmModule = nullptr;
bool g_startFailed = false;
std::string g_startError;

using java_runtime_lookup::JoinPath;

// Records a failed start for the rest of the process and shows its line.
void FailStart(const char* line, const std::string& detail) {
    g_startFailed = true;
    g_startError = detail.empty() ? std::string(line) : detail + "\n";
    std::fputs(line, stdout);
    std::fflush(stdout);
}

// Requires: the table's lock is held. Adopts a machine that already runs in the process (one
// that a plug-in created), or creates one from the loaded library.
bool CreateOrAdoptMachine(JNIEnv** env) {
    auto getCreated =
        reinterpret_cast<GetCreatedJavaVMsFunction>(dlsym(g_jvmModule, "JNI_GetCreatedJavaVMs"));
    if (getCreated != nullptr) {
        JavaVM* existing = nullptr;
        jsize count = 0;
        if (getCreated(&existing, 1, &count) == JNI_OK && count > 0 && existing != nullptr) {
            if (existing->AttachCurrentThread(reinterpret_cast<void**>(env), nullptr) != JNI_OK) {
                return false;
            }
            g_javaVM = existing;
            return true;
        }
    }
    auto create = reinterpret_cast<CreateJavaVMFunction>(dlsym(g_jvmModule, "JNI_CreateJavaVM"));
    std::vector<std::string> texts = BuildJavaVMOptions(GetProgramFolder(), getenv("CLASSPATH"));
    std::vector<JavaVMOption> options(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        options[i].optionString = texts[i].data();
        options[i].extraInfo = nullptr;
    }
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_2;
    args.nOptions = static_cast<jint>(options.size());
    args.options = options.data();
    args.ignoreUnrecognized = JNI_TRUE;
    JavaVM* machine = nullptr;
    jint result = create(&machine, reinterpret_cast<void**>(env), &args);
    if (result < 0 || machine == nullptr || *env == nullptr) {
        g_startError =
            "Unable to create the Java virtual machine (JNI error " + std::to_string(result) + ")";
        return false;
    }
    g_javaVM = machine;
    return true;
}

// Installed by InstallJavaVMHost.
class HostForLoader : public MetaObj::CJavaVMHost {
public:
    void StartJavaVM() override { ::StartJavaVM(); }
    void* GetJavaVM() override { return ::GetJavaVM(); }
    void* GetJavaThreadEnvSet() override { return ::GetJavaThreadEnvSet(); }
};

}  // namespace

uint32_t CurrentJavaThreadId() {
    return static_cast<uint32_t>(gettid());
}

JavaThreadEnvSet* GetJavaThreadEnvSet() {
    // Made on first use and kept to the end of the process, so no thread can meet it destroyed.
    static JavaThreadEnvSet* table = new JavaThreadEnvSet();
    return table;
}

std::string BuildJavaClassPathOption(const std::string& programFolder, const char* classPath) {
    std::string option = "-Djava.class.path=";
    option += JoinPath(programFolder, "cvjdbc50.jar");
    option += ':';
    option += JoinPath(programFolder, "BeanHandler.jar");
    option += ':';
    option += JoinPath(programFolder, "Library/cvcompiler.jar");
    if (classPath != nullptr && *classPath != '\0') {
        option += ':';
        option += classPath;
    }
    return option;
}

std::vector<std::string> BuildJavaVMOptions(const std::string& programFolder,
                                            const char* classPath) {
    // -Xint is what switching the compiler off means to this runtime; -Xrs leaves the
    // process's signal handling (the fault translation, a terminal's interrupt) to the program.
    return {BuildJavaClassPathOption(programFolder, classPath), "-Xint", "-Xrs"};
}

void StartJavaVM() {
    JavaThreadEnvSet* table = GetJavaThreadEnvSet();
    std::lock_guard<JavaThreadEnvSet> hold(*table);
    if (g_javaVM != nullptr) {
        return;
    }
    if (g_startFailed) {
        // The runtime cannot be created a second time; show why once more.
        std::fputs(g_startError.c_str(), stdout);
        std::fflush(stdout);
        return;
    }
    std::optional<std::string> library = FindJavaRuntimeLibrary();
    if (!library) {
        FailStart(kNoRuntimeText, "");
        return;
    }
    void* module = dlopen(library->c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (module == nullptr) {
        const char* why = dlerror();
        FailStart(kCannotLoadText, "Unable To Load any JVM dll: " + *library + ": " +
                                       (why != nullptr ? why : "unknown error"));
        return;
    }
    if (dlsym(module, "JNI_CreateJavaVM") == nullptr ||
        dlsym(module, "JNI_GetDefaultJavaVMInitArgs") == nullptr) {
        dlclose(module);
        FailStart(kCannotLoadText,
                  "Unable To Load any JVM dll: " + *library + " lacks the JNI entry points");
        return;
    }
    g_jvmModule = module;
    JNIEnv* env = nullptr;
    if (!CreateOrAdoptMachine(&env)) {
        // The library stays loaded: a runtime that failed half-way may have left threads.
        std::string why =
            g_startError.empty() ? "Unable to create the Java virtual machine" : g_startError;
        FailStart((why + "\n").c_str(), why);
        return;
    }
    uint32_t self = CurrentJavaThreadId();
    if (!table->HasEnv(self)) {
        table->Remove(self);
        table->Add(self, env);
    }
}

JavaVM_* GetJavaVM() {
    JavaThreadEnvSet* table = GetJavaThreadEnvSet();
    std::lock_guard<JavaThreadEnvSet> hold(*table);
    return g_javaVM;
}

std::string GetJavaVMStartError() {
    JavaThreadEnvSet* table = GetJavaThreadEnvSet();
    std::lock_guard<JavaThreadEnvSet> hold(*table);
    return g_startError;
}

JNIEnv_* GetThreadJNIEnv() {
    JavaThreadEnvSet* table = GetJavaThreadEnvSet();
    if (GetJavaVM() == nullptr) {
        StartJavaVM();
    }
    std::lock_guard<JavaThreadEnvSet> hold(*table);
    if (g_javaVM == nullptr) {
        return nullptr;
    }
    uint32_t self = CurrentJavaThreadId();
    JNIEnv* env = table->GetEnv(self);
    JNIEnv* attached = nullptr;
    jint state = g_javaVM->GetEnv(reinterpret_cast<void**>(&attached), JNI_VERSION_1_2);
    if (env != nullptr && (state != JNI_OK || attached != env)) {
        // The entry belongs to an earlier thread with the same id that ended without
        // releasing its environment: it must not be handed out.
        table->Remove(self);
        env = nullptr;
    }
    if (env != nullptr) {
        return env;
    }
    if (state == JNI_OK && attached != nullptr) {
        env = attached;
    } else if (g_javaVM->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) {
        return nullptr;
    }
    table->Remove(self);
    table->Add(self, env);
    return env;
}

void ReleaseThreadJNIEnv(bool forget) {
    JavaThreadEnvSet* table = GetJavaThreadEnvSet();
    std::lock_guard<JavaThreadEnvSet> hold(*table);
    if (g_javaVM == nullptr) {
        return;
    }
    uint32_t self = CurrentJavaThreadId();
    if (table->HasEnv(self)) {
        g_javaVM->DetachCurrentThread();
    }
    if (forget) {
        table->Remove(self);
    }
}

void InstallJavaVMHost() {
    static HostForLoader host;
    MetaObj::SetJavaVMHost(&host);
}
