#pragma once
// What the JavaBean plug-in's tests share: the test archives, the support archive written beside
// the test program (where the machines' class path looks for it), and a starter for the host's
// machine with the plug-in attached to it.

#include <gtest/gtest.h>
#include <jni.h>

#include <cstdlib>
#include <string>

#include "built_paths.h"
#include "engine/java_vm_host.h"
#include "handlers/beanlink/beanlink_module.h"

namespace beanlink::test {

inline std::string TestJar(const char* name) {
    return std::string(BEANLINK_TEST_JARS) + "/" + name;
}

// The support archive beside the test program: the class path of either machine names it there.
inline void InstallSupportArchiveBesideProgram() {
    ASSERT_EQ(InstallSupportArchive(ModuleDirectory()), 1);
}

inline void SetClassPath(const std::string& value) {
    setenv("CLASSPATH", value.c_str(), 1);
}

// Starts the studio's machine and hands it and its table to the plug-in, as the loader does.
inline JNIEnv* StartHostMachine() {
    InstallSupportArchiveBesideProgram();
    ::StartJavaVM();
    if (::GetJavaVM() == nullptr) {
        ADD_FAILURE() << "no Java machine: " << GetJavaVMStartError();
        return nullptr;
    }
    SetJavaVM(::GetJavaVM());
    SetJavaThreadEnvSet(::GetJavaThreadEnvSet());
    return ::GetThreadJNIEnv();
}

}  // namespace beanlink::test
