/*
 * Checks the way from finding a Java runtime to running one Java machine for the whole process.
 * The lookup cases plant made-up homes in the registry and in JAVA_HOME and compare the library
 * path that comes back; the option cases compare the start options as text. The host cases use the
 * real machine: a thread asks for its environment, the table of environments gains an entry, and
 * releasing the thread takes the entry out. The failing start runs in a child process, since its
 * effect lasts as long as the process does.
 */
#include "engine/java_vm_host.h"

#include <gtest/gtest.h>
#include <jni.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "jvm/jvm_test_environment.h"
#include "metaobj/handler_loader.h"
#include "platform/registry/registry.h"
#include "support/corvane_home.h"

namespace {

using corvane::test::MakeTempDir;
using corvane::test::WriteFile;

// A Java home of its own with an (empty) runtime library at the given place.
std::string MakeJavaHome(const std::string& relativeLibrary) {
    std::string home = MakeTempDir("java-home");
    // The library may lie several folders deep, as in lib/amd64/server, so its whole parent path
    // is made. The file stays empty, since the lookup cases ask for a path and load nothing.
    std::filesystem::create_directories(
        std::filesystem::path(home + "/" + relativeLibrary).parent_path());
    EXPECT_TRUE(WriteFile(home + "/" + relativeLibrary, ""));
    return home;
}

// Stores home as the JavaHome value below the key and version. The ASSERTs leave only this helper
// when they fail; the calling test runs on.
void RegisterJavaHome(const char* key, const char* version, const std::string& home) {
    HKEY opened = nullptr;
    std::string path = std::string(key) + "\\" + version;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &opened, nullptr),
              ERROR_SUCCESS);
    // The length includes the closing zero, which a REG_SZ value is stored with.
    ASSERT_EQ(
        RegSetValueExA(opened, "JavaHome", 0, REG_SZ, reinterpret_cast<const BYTE*>(home.c_str()),
                       static_cast<DWORD>(home.size() + 1)),
        ERROR_SUCCESS);
    RegCloseKey(opened);
}

// The lookup reads the registry and JAVA_HOME; each case starts and ends with neither, so that
// no later start of the real machine in this process finds a made-up runtime.
class JvmLookupTest : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    void Clear() {
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\JavaSoft");
        // The first call, from SetUp, saves JAVA_HOME, and later calls put the saved state back,
        // so what a case sets is gone after it. The saved text is "-" for an unset variable and
        // "=" plus the value otherwise; both are non-empty, so an empty string can mean not saved
        // yet, and a variable set to nothing is kept apart from an unset one.
        if (savedJavaHome_.empty()) {
            const char* current = getenv("JAVA_HOME");
            savedJavaHome_ = current != nullptr ? std::string("=") + current : "-";
        }
        if (savedJavaHome_ == "-") {
            unsetenv("JAVA_HOME");
        } else {
            setenv("JAVA_HOME", savedJavaHome_.c_str() + 1, 1);
        }
    }

private:
    std::string savedJavaHome_;
};

TEST_F(JvmLookupTest, RegisteredRuntimesAreTriedInOrder) {
    struct Case {
        const char* what;
        const char* key;
        const char* version;
        const char* library;  // below the home
        const char* expectedBelowHome;
    };
    const Case cases[] = {
        {"a 1.4 runtime with the current layout", kJavaRuntimeKey, "1.4", "lib/server/libjvm.so",
         "lib/server/libjvm.so"},
        {"only a 1.3 runtime with the older layout: the fourth try", kJavaRuntimeKey, "1.3",
         "lib/amd64/server/libjvm.so", "lib/amd64/server/libjvm.so"},
        {"a development kit without a registered runtime: its jre folder", kJavaDevelopmentKitKey,
         "1.4", "jre/lib/server/libjvm.so", "jre/lib/server/libjvm.so"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the runtime registered by the pass before could be found first and hide the
        // one under test.
        Clear();
        std::string home = MakeJavaHome(c.library);
        RegisterJavaHome(c.key, c.version, home);
        std::optional<std::string> found = FindJavaRuntimeLibrary();
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(*found, home + "/" + c.expectedBelowHome);
    }
}

TEST_F(JvmLookupTest, VersionOrderWinsOverLayout) {
    // Each home can be found by one layout only, so the path returned tells which try came first.
    std::string older = MakeJavaHome("lib/server/libjvm.so");
    std::string newer = MakeJavaHome("lib/amd64/server/libjvm.so");
    RegisterJavaHome(kJavaRuntimeKey, "1.3", older);
    RegisterJavaHome(kJavaRuntimeKey, "1.4", newer);
    // Try 2 (1.4, older layout) comes before try 3 (1.3, current layout).
    EXPECT_EQ(FindJavaRuntimeLibrary(), newer + "/lib/amd64/server/libjvm.so");
}

TEST_F(JvmLookupTest, UnusableRegistryEntriesFallBackToJavaHomeThenDefault) {
    // A JavaHome that is no string, and one whose folder holds no library.
    HKEY opened = nullptr;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\JavaSoft\\Java Runtime Environment\\1.4", 0,
                        nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened, nullptr),
        ERROR_SUCCESS);
    // The entry exists under the right name but holds a number, so a lookup that skipped the type
    // check would take its four bytes for a path.
    DWORD number = 7;
    ASSERT_EQ(RegSetValueExA(opened, "JavaHome", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&number), sizeof number),
              ERROR_SUCCESS);
    RegCloseKey(opened);
    RegisterJavaHome(kJavaRuntimeKey, "1.3", MakeTempDir("empty-home"));
    EXPECT_FALSE(ReadJavaHomePath(kJavaRuntimeKey, "1.4", "lib/server/libjvm.so").has_value());

    std::string javaHome = MakeJavaHome("lib/server/libjvm.so");
    setenv("JAVA_HOME", javaHome.c_str(), 1);
    EXPECT_EQ(FindJavaRuntimeLibrary(), javaHome + "/lib/server/libjvm.so");

    setenv("JAVA_HOME", MakeTempDir("no-runtime").c_str(), 1);
    std::optional<std::string> fallback = FindJavaRuntimeLibrary();
    // What the default home holds depends on the machine that runs the tests, so this last step is
    // checked only where a runtime is installed there.
    if (std::filesystem::exists(std::string(kDefaultJavaHome) + "/lib/server/libjvm.so")) {
        EXPECT_EQ(fallback, std::string(kDefaultJavaHome) + "/lib/server/libjvm.so");
    }
}

TEST(JvmOptionsTest, ClassPathHoldsTheProgramsArchivesThenClassPath) {
    struct Case {
        const char* classPath;
        std::string expected;
    };
    const std::string base =
        "-Djava.class.path=/opt/cv/cvjdbc50.jar:/opt/cv/BeanHandler.jar:"
        "/opt/cv/Library/cvcompiler.jar";
    // Null and empty both give the bare list without a closing colon. Java reads an empty class
    // path entry as the current folder, so a stray colon would add that folder.
    const Case cases[] = {
        {nullptr, base},
        {"", base},
        {"/a.jar:/b.jar", base + ":/a.jar:/b.jar"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuildJavaClassPathOption("/opt/cv", c.classPath), c.expected);
    }
    std::vector<std::string> options = BuildJavaVMOptions("/opt/cv", nullptr);
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[0], base);
    EXPECT_EQ(options[1], "-Xint");
    EXPECT_EQ(options[2], "-Xrs");
    EXPECT_FALSE(GetProgramFolder().empty());
    EXPECT_NE(GetProgramFolder().back(), '/');
}

// A system property of the running machine.
std::string SystemProperty(JNIEnv* env, const char* name) {
    jclass system = env->FindClass("java/lang/System");
    jmethodID get =
        env->GetStaticMethodID(system, "getProperty", "(Ljava/lang/String;)Ljava/lang/String;");
    jstring key = env->NewStringUTF(name);
    auto value = static_cast<jstring>(env->CallStaticObjectMethod(system, get, key));
    std::string text;
    // getProperty gives null for an unknown property, which becomes an empty text here. The
    // characters are copied before they are released.
    if (value != nullptr) {
        const char* chars = env->GetStringUTFChars(value, nullptr);
        text = chars;
        env->ReleaseStringUTFChars(value, chars);
    }
    env->DeleteLocalRef(key);
    env->DeleteLocalRef(system);
    return text;
}

// The options the machine was started with, as the runtime reports them.
std::string InputArguments(JNIEnv* env) {
    jclass factory = env->FindClass("java/lang/management/ManagementFactory");
    jmethodID runtime = env->GetStaticMethodID(factory, "getRuntimeMXBean",
                                               "()Ljava/lang/management/RuntimeMXBean;");
    jobject bean = env->CallStaticObjectMethod(factory, runtime);
    jclass beanClass = env->GetObjectClass(bean);
    jmethodID arguments = env->GetMethodID(beanClass, "getInputArguments", "()Ljava/util/List;");
    jobject list = env->CallObjectMethod(bean, arguments);
    jclass objectClass = env->FindClass("java/lang/Object");
    // The method is looked up on Object but the call is virtual, so the list's own toString runs
    // and puts the options into one text to search.
    jmethodID toString = env->GetMethodID(objectClass, "toString", "()Ljava/lang/String;");
    auto text = static_cast<jstring>(env->CallObjectMethod(list, toString));
    const char* chars = env->GetStringUTFChars(text, nullptr);
    std::string result = chars;
    env->ReleaseStringUTFChars(text, chars);
    return result;
}

TEST(JavaVMHostTest, StartsOneMachineAndAttachesEachThreadOnce) {
    JNIEnv* env = GetThreadJNIEnv();
    ASSERT_NE(env, nullptr) << GetJavaVMStartError();
    ASSERT_NE(GetJavaVM(), nullptr);
    EXPECT_EQ(GetJavaVMStartError(), "");
    JavaThreadEnvSet* table = GetJavaThreadEnvSet();
    uint32_t self = CurrentJavaThreadId();
    EXPECT_EQ(table->GetEnv(self), env);
    EXPECT_EQ(GetThreadJNIEnv(), env);  // no second attach
    // Other threads may already have entries, so the checks below compare against this count and
    // not against fixed numbers.
    size_t entries = table->GetCount();

    std::string classPath = SystemProperty(env, "java.class.path");
    std::string folder = GetProgramFolder();
    // Finding the text at position 0 means that the class path starts with it. The colon at its
    // end requires that a further entry follows the program's three archives.
    EXPECT_EQ(classPath.rfind("" + folder + "/cvjdbc50.jar:" + folder +
                                  "/BeanHandler.jar:" + folder + "/Library/cvcompiler.jar:",
                              0),
              0u)
        << classPath;
    EXPECT_NE(classPath.find(corvane::test::kJdbcBridgeJar), std::string::npos) << classPath;
    std::string arguments = InputArguments(env);
    EXPECT_NE(arguments.find("-Xrs"), std::string::npos) << arguments;
    EXPECT_NE(arguments.find("-Xint"), std::string::npos) << arguments;

    JNIEnv* other = nullptr;
    uint32_t otherId = 0;
    bool otherWorks = false;
    size_t entriesWhileAttached = 0;
    size_t entriesAfterRelease = 0;
    // The worker only fills variables, and they are compared after the join, when nothing writes
    // to them any more. It releases its own environment, because JNI detaches the calling thread.
    std::thread worker([&] {
        otherId = CurrentJavaThreadId();
        other = GetThreadJNIEnv();
        otherWorks = other != nullptr && GetThreadJNIEnv() == other &&
                     SystemProperty(other, "java.version").size() > 0;
        entriesWhileAttached = table->GetCount();
        ReleaseThreadJNIEnv(true);
        entriesAfterRelease = table->GetCount();
    });
    worker.join();
    EXPECT_TRUE(otherWorks);
    EXPECT_NE(other, env);
    EXPECT_NE(otherId, self);
    EXPECT_EQ(entriesWhileAttached, entries + 1);
    EXPECT_EQ(entriesAfterRelease, entries);

    // Plug-ins get this machine and this table through the loader's host.
    InstallJavaVMHost();
    ASSERT_NE(MetaObj::GetJavaVMHost(), nullptr);
    EXPECT_EQ(MetaObj::GetJavaVMHost()->GetJavaVM(), GetJavaVM());
    EXPECT_EQ(MetaObj::GetJavaVMHost()->GetJavaThreadEnvSet(), table);
}

TEST(JavaVMHostTest, ADetachedThreadIsAttachedAgainOnItsNextRequest) {
    ASSERT_NE(GetThreadJNIEnv(), nullptr) << GetJavaVMStartError();
    // Detached without forgetting: the entry left behind must not be handed out again.
    ReleaseThreadJNIEnv(false);
    JNIEnv* again = GetThreadJNIEnv();
    ASSERT_NE(again, nullptr);
    // A real call shows that the new environment works, which comparing pointers would not.
    EXPECT_FALSE(SystemProperty(again, "java.version").empty());
    EXPECT_EQ(GetJavaThreadEnvSet()->GetEnv(CurrentJavaThreadId()), again);
    ReleaseThreadJNIEnv(true);
    EXPECT_FALSE(GetJavaThreadEnvSet()->HasEnv(CurrentJavaThreadId()));
}

TEST(JavaVMHostDeathTest, AFailedStartStaysFailedForTheProcess) {
    // The threadsafe style runs the test program anew for the child, so a machine started by
    // earlier cases is not there when StartJavaVM is called.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The bad option reaches the runtime through JAVA_TOOL_OPTIONS and is taken away before the
    // second request, so that request fails from the remembered state and with the same text. The
    // child ends by _exit with 0 only if both checks held, and its printed line must match too.
    EXPECT_EXIT(
        {
            // The runtime refuses an option it does not know, after which no machine can be
            // created in this process.
            setenv("JAVA_TOOL_OPTIONS", "-XX:+NoSuchOptionOfThisTest", 1);
            StartJavaVM();
            bool failed = GetJavaVM() == nullptr &&
                          GetJavaVMStartError().find("Unable to create the Java virtual machine") !=
                              std::string::npos;
            std::string first = GetJavaVMStartError();
            unsetenv("JAVA_TOOL_OPTIONS");
            bool stillFailed = GetThreadJNIEnv() == nullptr && GetJavaVM() == nullptr &&
                               GetJavaVMStartError() == first;
            fprintf(stderr, "failed=%d stillFailed=%d\n", failed, stillFailed);
            _exit(failed && stillFailed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "failed=1 stillFailed=1");
}

}  // namespace
