// The module's exports and its Java machine: the studio's machine handed over, or one started
// here. Each case runs in a process of its own, so each may start (or destroy) a machine.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <jni.h>

#include <string>
#include <thread>

#include "beanlink_test_support.h"
#include "built_paths.h"
#include "engine/java_vm_host.h"
#include "handlers/beanlink/bean_registry.h"
#include "handlers/beanlink/beanlink_module.h"
#include "metaobj/handler_loader.h"
#include "metaobj/meta_object.h"
#include "platform/registry/registry.h"
#include "support/corvane_home.h"

namespace beanlink {
namespace {

using test::SetClassPath;
using test::TestJar;

// A null and an empty class path must both give the two program archives alone, with no trailing
// colon, since Java reads an empty entry as the current folder. A filled one is appended whole
// after a colon: "/x/a.jar:/y" keeps its own order and its inner colon.
TEST(ClassPathOptionTest, ProgramArchivesThenClassPath) {
    struct Case {
        const char* classPath;
        const char* option;
    };
    const Case cases[] = {
        {nullptr, "-Djava.class.path=/p/cvjdbc50.jar:/p/BeanHandler.jar"},
        {"", "-Djava.class.path=/p/cvjdbc50.jar:/p/BeanHandler.jar"},
        {"/x/a.jar:/y", "-Djava.class.path=/p/cvjdbc50.jar:/p/BeanHandler.jar:/x/a.jar:/y"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuildClassPathOption("/p", c.classPath), c.option);
    }
}

// The JDBC bridge class of the host answers through a machine that still runs: a driver
// connection and a query through plain JDBC.
void ExpectJdbcServes(JNIEnv* env) {
    // ASSERT in a helper returns from the helper only. The calling test carries on, though it is
    // still marked as failed.
    ASSERT_NE(env, nullptr);
    jclass managerClass = env->FindClass("java/sql/DriverManager");
    ASSERT_NE(managerClass, nullptr);
    jmethodID connect = env->GetStaticMethodID(managerClass, "getConnection",
                                               "(Ljava/lang/String;)Ljava/sql/Connection;");
    // The database lives in memory and vanishes with its connection, so nothing is left on disk.
    // The SQLite driver must be on the machine's class path, which is why both callers put its
    // archive there.
    jobject connection = env->CallStaticObjectMethod(managerClass, connect,
                                                     env->NewStringUTF("jdbc:sqlite::memory:"));
    // A Java exception stays pending after the call returns, and most JNI functions must not be
    // called while one is. A missing driver therefore has to stop the run here, before the next
    // lookup.
    ASSERT_FALSE(env->ExceptionCheck());
    ASSERT_NE(connection, nullptr);
    jclass connectionClass = env->FindClass("java/sql/Connection");
    // Method ids are taken from the java.sql interfaces, so the driver's own classes need not be
    // known here.
    jobject statement = env->CallObjectMethod(
        connection, env->GetMethodID(connectionClass, "createStatement", "()Ljava/sql/Statement;"));
    jclass statementClass = env->FindClass("java/sql/Statement");
    jobject result =
        env->CallObjectMethod(statement,
                              env->GetMethodID(statementClass, "executeQuery",
                                               "(Ljava/lang/String;)Ljava/sql/ResultSet;"),
                              env->NewStringUTF("select 6 * 7"));
    ASSERT_FALSE(env->ExceptionCheck());
    jclass resultClass = env->FindClass("java/sql/ResultSet");
    // The cursor starts before the first row, so next must succeed before getInt may read. Columns
    // count from 1, and 6 * 7 gives the 42 expected below.
    EXPECT_EQ(env->CallBooleanMethod(result, env->GetMethodID(resultClass, "next", "()Z")),
              JNI_TRUE);
    EXPECT_EQ(env->CallIntMethod(result, env->GetMethodID(resultClass, "getInt", "(I)I"), 1), 42);
    env->CallVoidMethod(connection, env->GetMethodID(connectionClass, "close", "()V"));
    EXPECT_FALSE(env->ExceptionCheck());
}

TEST(HostMachineTest, PluginUsesTheHostsMachineAndTable) {
    // Order matters in this list: twin_a.jar stands before twin_b.jar, so a class both hold must
    // be found in the former, and the later archive is expected not to count as known.
    SetClassPath(TestJar("twin_a.jar") + ":" + TestJar("beans.jar") + ":" + TestJar("twin_b.jar"));
    JNIEnv* env = test::StartHostMachine();
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(InitHandler(0), 1);
    // The leading :: picks the host's function, while the unqualified names are the module's own
    // view. The two sides spell the machine's type differently, hence the cast before the pointers
    // are compared.
    EXPECT_EQ(CurrentJavaVM(), reinterpret_cast<JavaVM*>(::GetJavaVM()));
    EXPECT_FALSE(OwnsJavaVM());
    EXPECT_EQ(ThreadTable(), ::GetJavaThreadEnvSet());
    // Every archive of the list is registered, the first of two holding one class wins.
    EXPECT_EQ(BeanRegistry().FindArchive("com.acme.Clock"), TestJar("beans.jar"));
    EXPECT_EQ(BeanRegistry().FindArchive("com.acme.Twin"), TestJar("twin_a.jar"));
    EXPECT_TRUE(BeanRegistry().IsArchiveKnown(TestJar("twin_a.jar")));
    EXPECT_FALSE(BeanRegistry().IsArchiveKnown(TestJar("twin_b.jar")));
}

TEST(HostMachineTest, AThreadIsAttachedIntoTheHostsTableAndDroppedWhenItEnds) {
    SetClassPath("");
    JNIEnv* mainEnv = test::StartHostMachine();
    ASSERT_NE(mainEnv, nullptr);
    jclass threadClass = mainEnv->FindClass("java/lang/Thread");
    jmethodID activeCount = mainEnv->GetStaticMethodID(threadClass, "activeCount", "()I");
    // Taken before the worker exists, as the baseline for the count after it has ended.
    jint threadsBefore = mainEnv->CallStaticIntMethod(threadClass, activeCount);
    // Lives outside the thread so that the main thread can still look the worker up in the table
    // once it is gone.
    uint32_t workerId = 0;
    // The lambda captures by reference, so the join below must come before these locals leave
    // scope. An ASSERT inside it ends the worker only, not the test.
    std::thread worker([&] {
        workerId = CurrentJavaThreadId();
        EXPECT_EQ(CurrentThreadEnv(), nullptr);
        JNIEnv* env = AttachCurrentThreadEnv();
        ASSERT_NE(env, nullptr);
        EXPECT_EQ(::GetJavaThreadEnvSet()->GetEnv(workerId), reinterpret_cast<JNIEnv_*>(env));
        // Attaching twice must be harmless: the second call answers the same environment.
        EXPECT_EQ(AttachCurrentThreadEnv(), env);
        // The support archive beside the program is on the machine's class path.
        EXPECT_NE(env->FindClass("BeanHandler"), nullptr);
        DropCurrentThreadEnv(false);  // the entry stays
        EXPECT_EQ(CurrentThreadEnv(), env);
    });
    // Cleanup bound to the thread's end has finished when join returns, so the table and the
    // thread count can be checked without a race.
    worker.join();
    EXPECT_FALSE(::GetJavaThreadEnvSet()->HasEnv(workerId));
    // Detached as it ended: a thread left attached would hold up the machine's destruction.
    EXPECT_EQ(mainEnv->CallStaticIntMethod(threadClass, activeCount), threadsBefore);
    EXPECT_EQ(::GetJavaThreadEnvSet()->GetCount(), 1u);  // the main thread's only
}

TEST(HostMachineTest, SecondInitHandlerDoesNotPrepareAgain) {
    SetClassPath(TestJar("beans.jar"));
    ASSERT_NE(test::StartHostMachine(), nullptr);
    EXPECT_EQ(InitHandler(0), 1);
    // Shows that the first call really filled the registry; otherwise the empty answer at the end
    // would prove nothing.
    EXPECT_FALSE(BeanRegistry().FindArchive("com.acme.Clock").empty());
    SetClassPath(TestJar("twin_a.jar"));
    EXPECT_EQ(InitHandler(0), 1);
    // twin_a.jar does hold this class, so an empty answer means the changed class path was not
    // read again, although InitHandler still returned 1.
    EXPECT_EQ(BeanRegistry().FindArchive("com.acme.Twin"), "");
}

TEST(HostMachineTest, PreparesOnAThreadTheHostNeverAttached) {
    SetClassPath(TestJar("beans.jar"));
    ASSERT_NE(test::StartHostMachine(), nullptr);
    // The registry is read only after the join, and what the worker registered must outlast it.
    std::thread worker([] { EXPECT_EQ(InitHandler(0), 1); });
    worker.join();
    EXPECT_EQ(BeanRegistry().FindArchive("com.acme.Clock"), TestJar("beans.jar"));
}

TEST(HostMachineTest, MachineRunningWithoutHandOverIsUsedButNeverOwned) {
    SetClassPath(CORVANE_SQLITE_JDBC_JAR);
    test::InstallSupportArchiveBesideProgram();
    ::StartJavaVM();
    ASSERT_NE(::GetJavaVM(), nullptr);
    // The plug-in got neither the machine nor the table: a process holds one machine only.
    EXPECT_EQ(InitHandler(0), 1);
    EXPECT_EQ(CurrentJavaVM(), reinterpret_cast<JavaVM*>(::GetJavaVM()));
    EXPECT_FALSE(OwnsJavaVM());
    // The module does not own this machine, so dropping its state must not end it. The query that
    // follows checks that by running Java code.
    DestroyJavaVMState();
    ExpectJdbcServes(::GetThreadJNIEnv());
}

TEST(HostMachineTest, DestroyingStateLeavesTheHostsMachineServing) {
    SetClassPath(std::string(CORVANE_JDBC_BRIDGE_JAR) + ":" + CORVANE_SQLITE_JDBC_JAR);
    JNIEnv* env = test::StartHostMachine();
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(InitHandler(0), 1);
    // Kept for two uses: to compare with the host's pointer after the module has let go, and to
    // hand the machine over again.
    JavaVM_* machine = ::GetJavaVM();
    DestroyJavaVMState();
    EXPECT_EQ(CurrentJavaVM(), nullptr);
    EXPECT_EQ(::GetJavaVM(), machine);
    EXPECT_EQ(::GetJavaThreadEnvSet()->GetEnv(CurrentJavaThreadId()),
              reinterpret_cast<JNIEnv_*>(env));
    // An unchanged pointer would not prove that the machine still runs, so a real query is made
    // through it.
    ExpectJdbcServes(::GetThreadJNIEnv());
    // Handed over again, as the loader does on its next request.
    SetJavaVM(machine);
    EXPECT_EQ(InitHandler(0), 1);
    EXPECT_FALSE(OwnsJavaVM());
}

TEST(OwnMachineTest, StartsItsOwnMachineWithoutAHost) {
    SetClassPath(TestJar("beans.jar"));
    test::InstallSupportArchiveBesideProgram();
    EXPECT_EQ(CurrentJavaVM(), nullptr);
    EXPECT_EQ(InitHandler(0), 1);
    ASSERT_NE(CurrentJavaVM(), nullptr);
    EXPECT_TRUE(OwnsJavaVM());
    EXPECT_NE(CurrentThreadEnv(), nullptr);
    EXPECT_EQ(BeanRegistry().FindArchive("com.acme.Clock"), TestJar("beans.jar"));
    // A second start finds the machine known and answers this thread's environment.
    EXPECT_EQ(StartJavaVM(), CurrentThreadEnv());

    DestroyJavaVMState();
    EXPECT_EQ(CurrentJavaVM(), nullptr);
    using GetCreated = jint(JNICALL*)(JavaVM**, jsize, jsize*);
    // Looked up at run time among the symbols already loaded into the process, so the test itself
    // need not link against the Java library.
    auto getCreated = reinterpret_cast<GetCreated>(dlsym(RTLD_DEFAULT, "JNI_GetCreatedJavaVMs"));
    ASSERT_NE(getCreated, nullptr);
    JavaVM* machines[1] = {};
    // Starts at 1 so that the 0 expected below must have been written by the call.
    jsize count = 1;
    EXPECT_EQ(getCreated(machines, 1, &count), JNI_OK);
    EXPECT_EQ(count, 0);
}

TEST(OwnMachineTest, WithoutClassPathNothingIsPreparedEvenWithABeanPathFile) {
    // Removes the variable altogether, unlike SetClassPath("") which passes an empty value. The
    // bean path file names a real archive, yet the registry must stay empty while InitHandler
    // still succeeds.
    unsetenv("CLASSPATH");
    ASSERT_TRUE(corvane::test::WriteFile(BeanPathFilePath(), TestJar("beans.jar") + "\n"));
    test::InstallSupportArchiveBesideProgram();
    EXPECT_EQ(InitHandler(0), 1);
    EXPECT_EQ(BeanRegistry().GetCount(), 0u);
}

TEST(MachineSettingTest, VirtualMachineSettingNamesTheLibrary) {
    MetaObj::CMetaObjectEnvironment environment;
    // The path does not exist, so no machine can be loaded: InitHandler answers 0 here, and a
    // direct start answers null.
    environment.AddAttribute("JAVABEAN", "VirtualMachine", "/no/such/libjvm.so");
    // Passed by address, so the environment is declared first and outlives the calls below.
    SetEnvironment(&environment);
    EXPECT_EQ(InitHandler(0), 0);
    EXPECT_EQ(CurrentJavaVM(), nullptr);
    EXPECT_EQ(StartJavaVM(), nullptr);
}

// The real module through the studio's loader, with the host installed.
TEST(LoaderTest, LoaderHandsTheHostsMachineToTheModule) {
    std::string folder = corvane::test::MakeTempDir("config");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                              "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Configuration", 0, nullptr,
                              0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The length of a REG_SZ value includes the closing null, hence the + 1.
    ASSERT_EQ(RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                             static_cast<DWORD>(folder.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_TRUE(corvane::test::WriteFile(
        folder + "/handlers.ini",
        std::string("[Handlers]\nJAVABEAN=\n\n[JAVABEAN]\nServerPath=") + BEANLINK_MODULE + "\n"));
    MetaObj::CMetaObjectEnvironment empty;
    MetaObj::SetHandlerEnvironment(&empty);
    std::string moduleFolder = BEANLINK_MODULE;
    // Cuts the file name off: "/a/b/m.so" becomes "/a/b". The path must contain a slash, as resize
    // would throw on npos.
    moduleFolder.resize(moduleFolder.rfind('/'));
    // Removes a copy left by an earlier run, so that the comparison further down proves that
    // loading put the archive there.
    std::remove((moduleFolder + "/BeanHandler.jar").c_str());
    SetClassPath(TestJar("beans.jar"));
    InstallJavaVMHost();

    // The module's handler objects and its information answer through the loader.
    MetaObj::CMetaObjectHandler* handler = MetaObj::CHandlerLoader::CreateHandlerObject("JAVABEAN");
    ASSERT_NE(handler, nullptr);
    ASSERT_NE(handler->GetHandlerInfo(), nullptr);
    EXPECT_STREQ(handler->GetHandlerInfo()->GetShortName(), "JAVABEAN");
    // The handler was created with a single reference, so this one release must be the last.
    EXPECT_EQ(handler->ReleaseObject(), MetaObj::kMetaObjLastReleased);
    MetaObj::HandlerModule module = MetaObj::CHandlerLoader::LoadHandlerModule("JAVABEAN");
    ASSERT_NE(module, 0u);
    EXPECT_EQ(corvane::test::ReadFile(moduleFolder + "/BeanHandler.jar"),
              corvane::test::ReadFile(BEANLINK_SUPPORT_JAR));
    ASSERT_NE(::GetJavaVM(), nullptr);
    auto init = reinterpret_cast<InitHandlerExport>(
        MetaObj::CHandlerLoader::FindExport(module, "InitHandler"));
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init(0), 1);
    // The module attached no thread of its own and kept the host's machine: the only entry is
    // the main thread's, made by the host.
    EXPECT_EQ(::GetJavaThreadEnvSet()->GetCount(), 1u);
    EXPECT_NE(::GetJavaThreadEnvSet()->GetEnv(CurrentJavaThreadId()), nullptr);
    for (const char* name :
         {"GetHandlerVersion", "SetEnvironment", "SetJavaVM", "SetJavaThreadEnvSet", "InitHandler",
          "GetHandlerObject", "GetHandlerInfo"}) {
        EXPECT_NE(MetaObj::CHandlerLoader::FindExport(module, name), nullptr) << name;
    }
    // A function used inside the module must not be visible as an export.
    EXPECT_EQ(MetaObj::CHandlerLoader::FindExport(module, "CurrentThreadEnv"), nullptr);

    // A bean of the class path's archive, served end to end through the facade.
    MetaObj::CMetaObject clock;
    ASSERT_EQ(clock.CreateObject("JAVABEAN://com.acme.Clock", nullptr), MetaObj::kMetaObjOk);
    ASSERT_EQ(clock.LoadType("JAVABEAN://com.acme.Clock"), MetaObj::kMetaObjOk);
    CWideString tick;
    clock.MakeMethodId(nullptr, tick, u"tick", 0, nullptr, 0);
    // Only the start of the id is checked; rfind with position 0 is a prefix test.
    ASSERT_EQ(std::string(tick.GetNarrow()).rfind("Invoke:tick:", 0), 0u);
    MetaObj::CMetaObjectInt steps(5);
    // The second name carries the Java type of the argument, here the primitive int and below the
    // full class name of String.
    steps.GetMutableTypeDesc().SetSecondName(u"int");
    MetaObj::CMetaObjectString reason;
    reason.GetMutableTypeDesc().SetSecondName(u"java.lang.String");
    // The list holds pointers to the locals above, in the order of the method's parameters, so
    // they must live through both rounds.
    MetaObj::CItemList arguments = {&steps, &reason};
    MetaObj::CTypeDesc intType(MetaObj::kTypeInt, u"int", u"int");
    // Both rounds pass 5 to the same object: 5 first, then 5 + 5 = 10. The second answer shows
    // that the bean keeps its state between invocations.
    for (const char* expected : {"5", "10"}) {
        ASSERT_EQ(clock.BeginInvoke(tick), MetaObj::kMetaObjOk);
        clock.SetArguments(&arguments);
        clock.SetReturnType(intType);
        MetaObj::CMethodInvokeStatus status;
        MetaObj::CMetaObjectItem* result = nullptr;
        ASSERT_EQ(clock.Invoke(&status, &result), MetaObj::kMetaObjOk);
        ASSERT_NE(result, nullptr);
        CWideString text;
        result->FormatValue(text);
        EXPECT_STREQ(text.GetNarrow(), expected);
        // The text has been taken from the result by now; the item must not be used after it is
        // freed. EndInvoke then closes the round that BeginInvoke opened.
        clock.FreeItem(nullptr, result);
        EXPECT_EQ(clock.EndInvoke(), MetaObj::kMetaObjOk);
    }
}

}  // namespace
}  // namespace beanlink
