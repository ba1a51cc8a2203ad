/*
 * Checks a layer of free functions named jni plus a JNI function name, which take no environment
 * argument, and a table of JNI call functions chosen by number. One list macro feeds both a
 * compile-time check of every forwarder's type and a name list that is compared with the JDK's own
 * header at run time. The threaded tests show that a forwarder looks up the environment by the
 * calling thread, through a table keyed by Java thread id, and gives zero when the thread has
 * none. The last test copies the call table, runs entries 0 to 19 against real Java methods and
 * frees the table at the end. Tests that call into Java first get an environment from
 * StartHostMachine, and a worker thread has to attach itself before its forwarders reach Java.
 */
#include "handlers/beanlink/jni_layer.h"

#include <gtest/gtest.h>
#include <jni.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "beanlink_test_support.h"
#include "engine/java_vm_host.h"
#include "handlers/beanlink/beanlink_module.h"

namespace beanlink {
namespace {

// Every function of the JNI table from GetVersion to ExceptionCheck, in table order.
#define BEANLINK_JNI_FUNCTIONS(X)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                    \
    X(GetVersion)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                    \
    X(DefineClass)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                   \
    X(FindClass)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                     \
    X(FromReflectedMethod) X(FromReflectedField) X(ToReflectedMethod) X(GetSuperclass) X(IsAssignableFrom) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                        \
        ToReflectedField) X(Throw) X(ThrowNew) X(ExceptionOccurred) X(ExceptionDescribe) X(ExceptionClear) X(FatalError)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                             \
        X(PushLocalFrame) X(PopLocalFrame) X(NewGlobalRef) X(DeleteGlobalRef) X(DeleteLocalRef) X(IsSameObject) X(NewLocalRef) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                    \
            EnsureLocalCapacity) X(AllocObject) X(NewObject) X(NewObjectV) X(NewObjectA) X(GetObjectClass) X(IsInstanceOf) X(GetMethodID) X(CallObjectMethod)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                        \
            X(CallObjectMethodV) X(CallObjectMethodA) X(CallBooleanMethod) X(CallBooleanMethodV) X(CallBooleanMethodA) X(CallByteMethod) X(CallByteMethodV) X(CallByteMethodA) X(CallCharMethod) X(CallCharMethodV) X(CallCharMethodA) X(CallShortMethod) X(CallShortMethodV) X(CallShortMethodA) X(CallIntMethod) X(CallIntMethodV) X(CallIntMethodA) X(CallLongMethod) X(CallLongMethodV) X(CallLongMethodA) X(CallFloatMethod) X(CallFloatMethodV) X(CallFloatMethodA) X(CallDoubleMethod) X(CallDoubleMethodV) X(                                                                                                                                                                                                                                                                \
                CallDoubleMethodA) X(CallVoidMethod) X(CallVoidMethodV) X(CallVoidMethodA) X(CallNonvirtualObjectMethod) X(CallNonvirtualObjectMethodV) X(CallNonvirtualObjectMethodA) X(CallNonvirtualBooleanMethod) X(CallNonvirtualBooleanMethodV) X(CallNonvirtualBooleanMethodA) X(CallNonvirtualByteMethod) X(CallNonvirtualByteMethodV) X(CallNonvirtualByteMethodA) X(CallNonvirtualCharMethod) X(CallNonvirtualCharMethodV) X(CallNonvirtualCharMethodA) X(CallNonvirtualShortMethod) X(CallNonvirtualShortMethodV) X(CallNonvirtualShortMethodA) X(CallNonvirtualIntMethod) X(CallNonvirtualIntMethodV) X(CallNonvirtualIntMethodA) X(CallNonvirtualLongMethod) X(CallNonvirtualLongMethodV) X(CallNonvirtualLongMethodA)                                                  \
                X(CallNonvirtualFloatMethod) X(CallNonvirtualFloatMethodV) X(CallNonvirtualFloatMethodA) X(CallNonvirtualDoubleMethod) X(CallNonvirtualDoubleMethodV) X(CallNonvirtualDoubleMethodA) X(CallNonvirtualVoidMethod) X(CallNonvirtualVoidMethodV) X(CallNonvirtualVoidMethodA) X(GetFieldID) X(GetObjectField) X(GetBooleanField) X(GetByteField) X(GetCharField) X(GetShortField) X(GetIntField) X(GetLongField) X(GetFloatField) X(GetDoubleField) X(                                                                                                                                                                                                                                                                                                                  \
                    SetObjectField) X(SetBooleanField) X(SetByteField) X(SetCharField) X(SetShortField) X(SetIntField) X(SetLongField)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                               \
                    X(SetFloatField) X(SetDoubleField) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                            \
                        GetStaticMethodID) X(CallStaticObjectMethod) X(CallStaticObjectMethodV) X(CallStaticObjectMethodA) X(CallStaticBooleanMethod) X(CallStaticBooleanMethodV) X(CallStaticBooleanMethodA) X(CallStaticByteMethod) X(CallStaticByteMethodV) X(CallStaticByteMethodA) X(CallStaticCharMethod) X(CallStaticCharMethodV) X(CallStaticCharMethodA) X(CallStaticShortMethod) X(CallStaticShortMethodV) X(CallStaticShortMethodA) X(CallStaticIntMethod) X(CallStaticIntMethodV) X(CallStaticIntMethodA) X(CallStaticLongMethod) X(CallStaticLongMethodV) X(CallStaticLongMethodA) X(CallStaticFloatMethod) X(CallStaticFloatMethodV) X(CallStaticFloatMethodA) X(CallStaticDoubleMethod) X(CallStaticDoubleMethodV) X(CallStaticDoubleMethodA) X(CallStaticVoidMethod) \
                        X(CallStaticVoidMethodV) X(CallStaticVoidMethodA) X(GetStaticFieldID) X(GetStaticObjectField) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                             \
                            GetStaticBooleanField) X(GetStaticByteField) X(GetStaticCharField) X(GetStaticShortField) X(GetStaticIntField)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                           \
                            X(GetStaticLongField) X(GetStaticFloatField) X(GetStaticDoubleField) X(SetStaticObjectField) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                          \
                                SetStaticBooleanField) X(SetStaticByteField) X(SetStaticCharField) X(SetStaticShortField) X(SetStaticIntField)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                       \
                                X(SetStaticLongField) X(SetStaticFloatField) X(SetStaticDoubleField) X(NewString) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                 \
                                    GetStringLength) X(GetStringChars) X(ReleaseStringChars) X(NewStringUTF)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                         \
                                    X(GetStringUTFLength) X(GetStringUTFChars) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                    \
                                        ReleaseStringUTFChars) X(GetArrayLength) X(NewObjectArray) X(GetObjectArrayElement) X(SetObjectArrayElement)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                 \
                                        X(NewBooleanArray) X(NewByteArray) X(NewCharArray) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                        \
                                            NewShortArray) X(NewIntArray) X(NewLongArray)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                            \
                                            X(NewFloatArray) X(NewDoubleArray) X(GetBooleanArrayElements) X(GetByteArrayElements) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                 \
                                                GetCharArrayElements) X(GetShortArrayElements)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                       \
                                                X(GetIntArrayElements) X(GetLongArrayElements) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                    \
                                                    GetFloatArrayElements) X(GetDoubleArrayElements)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                 \
                                                    X(ReleaseBooleanArrayElements) X(ReleaseByteArrayElements) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                    \
                                                        ReleaseCharArrayElements) X(ReleaseShortArrayElements)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                       \
                                                        X(ReleaseIntArrayElements) X(ReleaseLongArrayElements) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                    \
                                                            ReleaseFloatArrayElements) X(ReleaseDoubleArrayElements)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                 \
                                                            X(GetBooleanArrayRegion) X(GetByteArrayRegion) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                        \
                                                                GetCharArrayRegion) X(GetShortArrayRegion)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                           \
                                                                X(GetIntArrayRegion) X(GetLongArrayRegion) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                        \
                                                                    GetFloatArrayRegion) X(GetDoubleArrayRegion)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                     \
                                                                    X(SetBooleanArrayRegion) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                      \
                                                                        SetByteArrayRegion) X(SetCharArrayRegion)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                    \
                                                                        X(SetShortArrayRegion) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                    \
                                                                            SetIntArrayRegion) X(SetLongArrayRegion)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                 \
                                                                            X(SetFloatArrayRegion) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                \
                                                                                SetDoubleArrayRegion) X(RegisterNatives)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                             \
                                                                                X(UnregisterNatives) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                              \
                                                                                    MonitorEnter) X(MonitorExit)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                     \
                                                                                    X(GetJavaVM) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                  \
                                                                                        GetStringRegion) X(GetStringUTFRegion)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                       \
                                                                                        X(GetPrimitiveArrayCritical) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                              \
                                                                                            ReleasePrimitiveArrayCritical)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                           \
                                                                                            X(GetStringCritical) X(                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                  \
                                                                                                ReleaseStringCritical)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                               \
                                                                                                X(NewWeakGlobalRef)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                  \
                                                                                                    X(DeleteWeakGlobalRef)                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                           \
                                                                                                        X(ExceptionCheck)

// The type a forwarder must have: the JNI function's without its environment argument.
template <class T>
struct WithoutEnv;
// Matches the functions with a fixed parameter list and drops the leading JNIEnv*. For GetVersion,
// jint (*)(JNIEnv*) has an empty A and becomes jint (*)(); for FindClass, jclass (*)(JNIEnv*,
// const char*) becomes jclass (*)(const char*). The primary template has no body, so a type that
// fits neither specialization stops the build instead of passing unnoticed.
template <class R, class... A>
struct WithoutEnv<R (*)(JNIEnv*, A...)> {
    using type = R (*)(A...);
};
// Matches the functions that end in a C ellipsis, such as NewObject or CallIntMethod. The ellipsis
// is part of a function's type, so the specialization above does not accept them. NewObject goes
// from jobject (*)(JNIEnv*, jclass, jmethodID, ...) to jobject (*)(jclass, jmethodID, ...), which
// keeps the ellipsis as a demand on the forwarder too.
template <class R, class... A>
struct WithoutEnv<R (*)(JNIEnv*, A..., ...)> {
    using type = R (*)(A..., ...);
};

// Builds one static_assert for the function F. decltype(JNINativeInterface_::F) names the type of
// the table slot without needing an object, and decltype(&jni##F) that of the forwarder. Both must
// be equal exactly, so a parameter that would merely convert, such as jint in place of jlong,
// fails the build. Taking the address also means that a forwarder may not be overloaded, because
// decltype could not choose between the overloads.
#define BEANLINK_CHECK_SIGNATURE(F)                                                            \
    static_assert(                                                                             \
        std::is_same_v<decltype(&jni##F), WithoutEnv<decltype(JNINativeInterface_::F)>::type>, \
        "jni" #F " does not match the JNI function");
// Expands to one assertion for each name in the list, so a forwarder that is not declared, or
// whose type differs, is a compile error that names the function. The name vector after it comes
// from the same list through the # operator, which strips the spaces around its argument; the
// uneven layout of the list therefore does not reach the strings.
BEANLINK_JNI_FUNCTIONS(BEANLINK_CHECK_SIGNATURE)

#define BEANLINK_NAME(F) #F,
const std::vector<std::string> kForwarded = {BEANLINK_JNI_FUNCTIONS(BEANLINK_NAME)};

// The function names of the JDK's own table, read from its header.
std::vector<std::string> HeaderFunctionNames() {
    // The path has to lead to the jni.h whose table the list should follow. If the file can't be
    // opened, the text stays empty, the search for the struct finds nothing, and substr throws
    // std::out_of_range, so the test fails rather than comparing empty lists.
    std::ifstream in(BEANLINK_JNI_HEADER);
    std::stringstream text;
    // Copies the whole file in one go, line breaks included, because the struct spans many lines
    // and is searched as a single string.
    text << in.rdbuf();
    std::string header = text.str();
    // The opening brace is part of the search text on purpose: jni.h also has a forward
    // declaration of the struct that ends in a semicolon, and a search for the name alone would
    // stop there.
    size_t start = header.find("struct JNINativeInterface_ {");
    // Looks for the first closing brace with semicolon after the start, which ends the table. This
    // keeps the function pointers of JNIInvokeInterface_, declared later in the header with the
    // same JNICALL pattern, out of the result.
    size_t end = header.find("};", start);
    // The second argument of substr is a length, not an end position, hence the subtraction. The
    // closing brace itself is left out.
    std::string table = header.substr(start, end - start);
    std::vector<std::string> names;
    // Captures the name in a function pointer member: "jint (JNICALL *GetVersion)(JNIEnv *env);"
    // gives GetVersion. The reserved slots at the head of the table are plain void pointers
    // without JNICALL, so they don't match and add no names.
    std::regex member(R"(\(JNICALL \*(\w+)\))");
    // The iterator refers to both the table string and the regex without copying them, so both are
    // named locals that outlive the loop. A default-constructed sregex_iterator is the end marker.
    for (auto it = std::sregex_iterator(table.begin(), table.end(), member);
         it != std::sregex_iterator(); ++it) {
        // Index 0 would be the entire match with its parentheses; index 1 is the captured name.
        names.push_back((*it)[1]);
    }
    // The names are in the order of their declaration, which is the order of the slots in the
    // table. The test that uses them depends on it.
    return names;
}

// Compares the list macro with the header by name and by position. A function that is left out,
// listed twice, misspelled or out of order makes the two vectors differ. The types are not looked
// at here, since the static assertions have settled them at compile time.
TEST(JniLayerTest, OneForwarderPerFunctionOfTheJdkTable) {
    std::vector<std::string> header = HeaderFunctionNames();
    // The header's names are cut to the stretch the list covers. Functions declared after
    // ExceptionCheck, such as NewDirectByteBuffer, have no place in the list and must not count
    // against it.
    auto first = std::find(header.begin(), header.end(), "GetVersion");
    auto last = std::find(header.begin(), header.end(), "ExceptionCheck");
    // Both ends must be found before the range is built: last + 1 on an end iterator would step
    // past the vector, which is undefined. ASSERT leaves the test here, where EXPECT would go on
    // to that line.
    ASSERT_NE(first, header.end());
    ASSERT_NE(last, header.end());
    // A vector range excludes its second iterator, so the + 1 is what keeps ExceptionCheck itself
    // in the expected names.
    std::vector<std::string> expected(first, last + 1);
    // The count checks the header parsing on its own, apart from the list. In the JNI table
    // GetVersion has index 4, after four reserved slots, and ExceptionCheck has index 228, so the
    // stretch holds 228 - 4 + 1 = 225 names.
    EXPECT_EQ(expected.size(), 225u);
    // Vector equality compares sizes first and then the elements in order, so this checks the
    // sequence as well as the set of names.
    EXPECT_EQ(kForwarded, expected);
}

// A recording copy of a real environment: GetVersion notes the environment it was called with.
JNIEnv* g_calledWith = nullptr;
// Has the exact type of the GetVersion slot, with JNICALL and the environment parameter, because
// its address is stored there. It has to be a plain function: a JNI slot has no room for captured
// state, which is why the environment goes out through a global.
jint JNICALL RecordGetVersion(JNIEnv* env) {
    // The write and the later read both happen on the worker thread, so the plain global needs no
    // lock. It starts as null, which means that a recorder that was not called can't be taken for
    // a match.
    g_calledWith = env;
    // A value that differs from real JNI versions, which look like 0x00010008, so the test can
    // tell this function's answer from that of the real environment.
    return 0x7777;
}

// Follows one worker thread through three stages: forwarders against its own real environment,
// calls with variable arguments, and a swapped environment that proves the lookup happens at the
// time of the call. The worker puts its entry back before it ends, and the main thread then
// confirms that its own was not touched.
TEST(JniLayerJvmTest, ForwardersReachTheCallingThreadsEnvironment) {
    // The machine has to run before the worker starts, because a thread can attach only to a Java
    // VM that exists. The returned environment belongs to this thread, and JNI does not let
    // another thread use it; that is why the worker gets its own below.
    JNIEnv* hostEnv = test::StartHostMachine();
    ASSERT_NE(hostEnv, nullptr);
    // The assertions inside are in a lambda, so a failed ASSERT returns from the lambda alone. The
    // worker then ends early, the join below still works, and gtest still records the failure for
    // the test.
    std::thread worker([] {
        // Attaches the worker and gives its environment. Until this has succeeded the forwarders
        // on this thread have nothing to call, so the null check comes before any use.
        JNIEnv* env = AttachCurrentThreadEnv();
        ASSERT_NE(env, nullptr);
        // The lookup that needs no attaching must now give the very same pointer, which shows that
        // attaching also made the environment known for this thread.
        EXPECT_EQ(CurrentThreadEnv(), env);
        // Compares the forwarder's answer with a direct call on the environment instead of a fixed
        // number, so the test does not depend on which Java version runs it.
        EXPECT_EQ(jniGetVersion(), env->GetVersion());

        // The variable-argument forms go through their V forms.
        jclass integer = jniFindClass("java/lang/Integer");
        // The lookup of parseInt needs a real class; with null it would hand an invalid argument
        // to the VM. ASSERT ends the worker here instead.
        ASSERT_NE(integer, nullptr);
        jmethodID parse = jniGetStaticMethodID(integer, "parseInt", "(Ljava/lang/String;)I");
        jstring text = jniNewStringUTF("42");
        // The string reference goes through the ellipsis, where the compiler checks neither count
        // nor type, so it has to match the descriptor by hand. "42" comes back as the int 42 only
        // if the argument arrived intact.
        EXPECT_EQ(jniCallStaticIntMethod(integer, parse, text), 42);
        jclass builderClass = jniFindClass("java/lang/StringBuilder");
        // JNI looks up constructors as methods named <init> whose result type is V, although
        // NewObject then returns the new object.
        jmethodID make = jniGetMethodID(builderClass, "<init>", "(Ljava/lang/String;)V");
        // Checks a second kind of variadic forwarder, one that returns an object. It reuses the
        // same "42" string as its constructor argument.
        jobject builder = jniNewObject(builderClass, make, text);
        jmethodID length = jniGetMethodID(builderClass, "length", "()I");
        // An instance call without extra arguments, so the ellipsis part is empty. The builder was
        // made from "42", so its length is 2, which also confirms that the constructor received
        // the string.
        EXPECT_EQ(jniCallIntMethod(builder, length), 2);
        // Lookups and calls report trouble as a pending Java exception, so one check at the end
        // covers the steps above. It also matters for what follows, because most JNI functions may
        // not be called while an exception is pending.
        EXPECT_FALSE(jniExceptionCheck());

        // A stand-in table for this thread: the layer calls whatever the table holds for it.
        JNINativeInterface_ functions = *env->functions;
        // Only the local copy of the table is changed. The environment points to its functions as
        // const, and the real table must keep its own GetVersion for the rest of the process. The
        // other slots still hold the VM's functions, which expect a genuine environment, so
        // GetVersion is the only function to call while the recording environment is in place.
        functions.GetVersion = RecordGetVersion;
        // In C++ the type JNIEnv is JNIEnv_, whose member functions call through the functions
        // pointer, so setting that one pointer is enough to make this object answer GetVersion. It
        // lives on the worker's stack, as does the table it points to, so neither may be reachable
        // from the thread table once the lambda returns.
        JNIEnv_ recording{};
        recording.functions = &functions;
        // The set that maps Java thread ids to environments. The test edits it directly to put
        // another environment behind this thread's id.
        JavaThreadEnvSet* table = ThreadTable();
        // The real entry is taken out before the recording one goes in, so the id has a single
        // entry and the result does not depend on what Add does with an id that is already there.
        table->Remove(CurrentJavaThreadId());
        // CurrentJavaThreadId is called on the worker itself, so this changes the worker's entry
        // and leaves that of the main thread alone.
        table->Add(CurrentJavaThreadId(), &recording);
        // A forwarder that had kept the environment from its earlier calls would return the real
        // version here. The answer 0x7777 shows that the environment is looked up anew on this
        // call.
        EXPECT_EQ(jniGetVersion(), 0x7777);
        // Beyond reaching the right function, the forwarder must pass the environment it found as
        // the first argument. The real pointer or null would show up here.
        EXPECT_EQ(g_calledWith, &recording);
        // The recording environment must leave the table before the worker ends, because its stack
        // memory goes away with the lambda and the entry would then point at dead memory.
        table->Remove(CurrentJavaThreadId());
        // Puts the real environment back under the same id, so the thread leaves the table as it
        // was after attaching.
        table->Add(CurrentJavaThreadId(), env);
    });
    // A std::thread that is destroyed while joinable ends the whole program, so the join is
    // required. It also makes sure that all changes to the table are done before the main thread
    // looks up its own environment.
    worker.join();
    // The main thread keeps its own environment.
    EXPECT_EQ(CurrentThreadEnv(), hostEnv);
}

// Covers a thread that never attached. The forwarders must notice the null environment and return
// the zero of their result type instead of calling through it. One numeric, one reference, one
// variadic and one void function are tried.
TEST(JniLayerTest, ThreadWithoutEnvironmentGetsZeroResults) {
    // A new thread is used because the main thread may already have an environment, if a test that
    // calls StartHostMachine ran earlier in the same process.
    std::thread worker([] {
        // States the precondition for the rest: the lookup gives null and does not attach the
        // thread by itself. Without this the zeros below could have another cause.
        EXPECT_EQ(CurrentThreadEnv(), nullptr);
        EXPECT_EQ(jniGetVersion(), 0);
        EXPECT_EQ(jniFindClass("java/lang/String"), nullptr);
        // The null class and method and the loose numbers 1 and 2 would not be valid in a real
        // call. They do no harm because the forwarder has to give up before it uses any argument.
        EXPECT_EQ(jniNewObject(nullptr, nullptr, 1, 2), nullptr);
        // There is no result to compare, so the check is that the call returns at all; calling
        // through a null environment would crash the test.
        jniExceptionClear();
    });
    // Waits for the expectations on the worker, so their failures are counted for this test and
    // not after it has ended.
    worker.join();
}

// Runs each entry of the call table once. Entries 0 to 9 call instance methods and 10 to 19 static
// ones, in the same order of result types: object, boolean, byte, char, short, int, long, float,
// double, void. So entry 5 is an instance method that returns int, and entry 15 its static
// partner.
TEST(JniLayerJvmTest, CallTableCopiesAndCallsEveryKind) {
    // The test stays on the main thread and uses the environment directly, not the forwarders, so
    // a failure here points at the table.
    JNIEnv* env = test::StartHostMachine();
    ASSERT_NE(env, nullptr);
    // With null as the second argument there is no earlier table to replace. The check after it
    // matters because the second copy takes this one over.
    JniCallTable table = CopyCallTable(env, nullptr);
    ASSERT_NE(table, nullptr);
    // The result is assigned to the same variable, so no name is left for the freed table. The
    // cases below then run on the second copy, which shows that the replacement works in full.
    table = CopyCallTable(env, table);  // the old table is freed
    ASSERT_NE(table, nullptr);

    // Receiver for three cases: toUpperCase gives "HELLO", charAt(1) gives 'e' since indexes start
    // at 0, and length gives 5. Java strings don't change, so the order of these cases is free.
    jstring hello = env->NewStringUTF("Hello");
    jstring empty = env->NewStringUTF("");
    jclass integerClass = env->FindClass("java/lang/Integer");
    // One Integer serves the byte, short, long, float and double entries. 65 fits in a byte and is
    // exact as a float and a double, so each conversion must give back precisely 65.
    jobject sixtyFive =
        env->NewObject(integerClass, env->GetMethodID(integerClass, "<init>", "(I)V"), 65);
    jclass builderClass = env->FindClass("java/lang/StringBuilder");
    // Starts with the five characters of "Hello". The void entry later cuts it to two, and this is
    // the only object here that a case changes.
    jobject builder = env->NewObject(
        builderClass, env->GetMethodID(builderClass, "<init>", "(Ljava/lang/String;)V"), hello);
    // One row for each table entry. The method is named by class, name and descriptor and looked
    // up in the loop, while the receiver and the arguments are ready-made JNI values.
    struct Case {
        // Index into the call table. It must agree with the result type in the signature, because
        // it decides which JNI function is used, and so which member of the result is set. It also
        // tells the loop whether to look the method up as static.
        int entry;
        jobject target;  // an object, or a class for the static entries
        // Written with slashes, as FindClass wants it. It is kept apart from target because target
        // is an object for the instance entries and can't be used there for a lookup by class.
        const char* className;
        const char* method;
        // The JNI descriptor: parameter types in parentheses, then the result type. "(DD)D" takes
        // two doubles and returns one. Some letters are not the first of the type's name: Z is
        // boolean and J is long.
        const char* signature;
        // The Java arguments in order, one jvalue each, with the member set that the descriptor
        // names. It is empty for methods without parameters, for which nothing is read from the
        // array.
        std::vector<jvalue> arguments;
        // Judges the result. Since jvalue is a union, a check must read the member that belongs to
        // the entry's result type, such as b for entry 2 or j for entry 6. std::function is needed
        // because some checks capture the environment or the builder.
        std::function<void(const jvalue&)> check;
    };
    // Makes a jvalue in a single expression, so that arguments can be written inside the list of
    // cases. The parameter is auto, so setters with and without captures are both accepted.
    auto value = [](auto set) {
        // Plain braces could give a value only to the first member of the union, the boolean. The
        // callable is there to choose another one, such as i for an int or l for an object.
        jvalue v{};
        set(v);
        // Returned by value: jvalue is a small union of numbers and a reference, so the copy in
        // the vector does not depend on this local. A string stored in l is a local reference,
        // which stays valid while the test runs.
        return v;
    };
    // Used as the receiver of the static valueOf case and again after the loop to look up length.
    // The static entries take a class where the instance entries take an object.
    jclass stringClass = env->FindClass("java/lang/String");
    jclass mathClass = env->FindClass("java/lang/Math");
    jclass systemClass = env->FindClass("java/lang/System");
    jclass characterClass = env->FindClass("java/lang/Character");
    // The whole list is built before the first call, including the Java strings for the parse
    // methods. Several inputs are picked to show a result cut to the wrong width: -300 does not
    // fit in a byte, and 9000000000 does not fit in 32 bits. 2.5 and 1.25 are exact in binary.
    // Math.max is the one case with two arguments, so it reads past the first jvalue.
    std::vector<Case> cases = {
        {0,
         hello,
         "java/lang/String",
         "toUpperCase",
         "()Ljava/lang/String;",
         {},
         [&](const jvalue& r) {
             // The object result is in r.l as a plain jobject, and the cast is valid because
             // toUpperCase returns a String. The characters belong to the VM until they are
             // released below; null as the second argument means that the test doesn't ask whether
             // they are a copy.
             const char* text = env->GetStringUTFChars(static_cast<jstring>(r.l), nullptr);
             // Compares the characters, not the pointers, and does so before the release, after
             // which text may not be read.
             EXPECT_STREQ(text, "HELLO");
             // Must get the same string and the same pointer as the Get call; otherwise the VM
             // would keep the characters in memory.
             env->ReleaseStringUTFChars(static_cast<jstring>(r.l), text);
         }},
        {1,
         empty,
         "java/lang/String",
         "isEmpty",
         "()Z",
         {},
         [](const jvalue& r) { EXPECT_EQ(r.z, JNI_TRUE); }},
        {2,
         sixtyFive,
         "java/lang/Integer",
         "byteValue",
         "()B",
         {},
         [](const jvalue& r) { EXPECT_EQ(r.b, 65); }},
        {3,
         hello,
         "java/lang/String",
         "charAt",
         "(I)C",
         {value([](jvalue& v) { v.i = 1; })},
         [](const jvalue& r) { EXPECT_EQ(r.c, u'e'); }},
        {4,
         sixtyFive,
         "java/lang/Integer",
         "shortValue",
         "()S",
         {},
         [](const jvalue& r) { EXPECT_EQ(r.s, 65); }},
        {5,
         hello,
         "java/lang/String",
         "length",
         "()I",
         {},
         [](const jvalue& r) { EXPECT_EQ(r.i, 5); }},
        {6,
         sixtyFive,
         "java/lang/Integer",
         "longValue",
         "()J",
         {},
         [](const jvalue& r) { EXPECT_EQ(r.j, 65); }},
        {7,
         sixtyFive,
         "java/lang/Integer",
         "floatValue",
         "()F",
         {},
         [](const jvalue& r) { EXPECT_FLOAT_EQ(r.f, 65.0f); }},
        {8,
         sixtyFive,
         "java/lang/Integer",
         "doubleValue",
         "()D",
         {},
         [](const jvalue& r) { EXPECT_DOUBLE_EQ(r.d, 65.0); }},
        {9,
         builder,
         "java/lang/StringBuilder",
         "setLength",
         "(I)V",
         {value([](jvalue& v) { v.i = 2; })},
         [&](const jvalue&) {
             // A void method leaves nothing to look at in the result, so this case ignores its
             // parameter and asks the receiver about the effect instead.
             jmethodID length = env->GetMethodID(builderClass, "length", "()I");
             // setLength(2) cuts "Hello" to "He", so the length drops from 5 to 2. If the call had
             // not happened, or its argument had been lost, the length would not be 2.
             EXPECT_EQ(env->CallIntMethod(builder, length), 2);
         }},
        {10,
         stringClass,
         "java/lang/String",
         "valueOf",
         "(I)Ljava/lang/String;",
         {value([](jvalue& v) { v.i = 7; })},
         [&](const jvalue& r) { EXPECT_EQ(env->GetStringLength(static_cast<jstring>(r.l)), 1); }},
        {11,
         env->FindClass("java/lang/Boolean"),
         "java/lang/Boolean",
         "parseBoolean",
         "(Ljava/lang/String;)Z",
         {value([&](jvalue& v) { v.l = env->NewStringUTF("true"); })},
         [](const jvalue& r) { EXPECT_EQ(r.z, JNI_TRUE); }},
        {12,
         env->FindClass("java/lang/Byte"),
         "java/lang/Byte",
         "parseByte",
         "(Ljava/lang/String;)B",
         {value([&](jvalue& v) { v.l = env->NewStringUTF("-3"); })},
         [](const jvalue& r) { EXPECT_EQ(r.b, -3); }},
        {13,
         characterClass,
         "java/lang/Character",
         "toUpperCase",
         "(C)C",
         {value([](jvalue& v) { v.c = u'q'; })},
         [](const jvalue& r) { EXPECT_EQ(r.c, u'Q'); }},
        {14,
         env->FindClass("java/lang/Short"),
         "java/lang/Short",
         "parseShort",
         "(Ljava/lang/String;)S",
         {value([&](jvalue& v) { v.l = env->NewStringUTF("-300"); })},
         [](const jvalue& r) { EXPECT_EQ(r.s, -300); }},
        {15,
         integerClass,
         "java/lang/Integer",
         "parseInt",
         "(Ljava/lang/String;)I",
         {value([&](jvalue& v) { v.l = env->NewStringUTF("123456"); })},
         [](const jvalue& r) { EXPECT_EQ(r.i, 123456); }},
        {16,
         env->FindClass("java/lang/Long"),
         "java/lang/Long",
         "parseLong",
         "(Ljava/lang/String;)J",
         {value([&](jvalue& v) { v.l = env->NewStringUTF("9000000000"); })},
         [](const jvalue& r) { EXPECT_EQ(r.j, 9000000000LL); }},
        {17,
         env->FindClass("java/lang/Float"),
         "java/lang/Float",
         "parseFloat",
         "(Ljava/lang/String;)F",
         {value([&](jvalue& v) { v.l = env->NewStringUTF("2.5"); })},
         [](const jvalue& r) { EXPECT_FLOAT_EQ(r.f, 2.5f); }},
        {18,
         mathClass,
         "java/lang/Math",
         "max",
         "(DD)D",
         {value([](jvalue& v) { v.d = 1.25; }), value([](jvalue& v) { v.d = -4.0; })},
         [](const jvalue& r) { EXPECT_DOUBLE_EQ(r.d, 1.25); }},
        {19, systemClass, "java/lang/System", "gc", "()V", {}, [](const jvalue&) {}},
    };
    // The cases don't depend on each other: only entry 9 changes an object, and no other entry
    // uses that builder. A new case can therefore go anywhere in the list.
    for (const Case& c : cases) {
        // Adds the entry number to each failure reported in this round, also from inside the
        // check. Without it, a failed expectation in the shared code below would not say which
        // case it came from.
        SCOPED_TRACE(c.entry);
        // Looked up again by name for all cases, as the instance entries carry an object in target
        // and not its class.
        jclass owner = env->FindClass(c.className);
        // JNI keeps static and instance lookups apart, and each finds only its own kind. The cases
        // need kStaticCallBase to be 10: entry 9, setLength, has to take the GetMethodID branch,
        // and entry 10, valueOf, the static one.
        jmethodID method = c.entry >= kStaticCallBase
                               ? env->GetStaticMethodID(owner, c.method, c.signature)
                               : env->GetMethodID(owner, c.method, c.signature);
        // A failed lookup leaves a Java exception pending and no method to call, so the test stops
        // here and does not pass null on to the VM.
        ASSERT_NE(method, nullptr);
        // The arguments go in as an array of jvalue, like in the JNI functions whose names end in
        // A, so a single call form covers all twenty entries whatever their parameters. The result
        // comes back in the union member for the entry's type.
        jvalue result = CallFromTable(table, c.entry, env, c.target, method, c.arguments.data());
        // Comes before the check for two reasons: after a Java exception the result has no
        // meaning, and the checks for entries 0, 9 and 10 make further JNI calls, which need a
        // state without a pending exception.
        EXPECT_FALSE(env->ExceptionCheck());
        // For entry 19, System.gc, the check is empty. That case passes if the call returns and no
        // exception is pending.
        c.check(result);
    }
    // A valid method for the three calls below. With it and the string "Hello", entry 5 would
    // return 5, so the expected 0 can't be the result of a call that went through.
    jmethodID length = env->GetMethodID(stringClass, "length", "()I");
    // A null table must give a zero result instead of a crash. The member j is read because it is
    // the 64-bit one and so covers the full width of the union, where i would leave half of it
    // unchecked.
    EXPECT_EQ(CallFromTable(nullptr, 5, env, hello, length, nullptr).j, 0);
    // 20 is the first number past the last entry, 19, so it catches an upper bound that is off by
    // one. The table itself is valid here, which leaves the index as the only reason for the zero.
    EXPECT_EQ(CallFromTable(table, 20, env, hello, length, nullptr).j, 0);
    // The other side of the range. A check against the upper bound alone would let -1 through and
    // read memory in front of the table.
    EXPECT_EQ(CallFromTable(table, -1, env, hello, length, nullptr).j, 0);

    // Without an environment there is nothing to copy, so the call only gives up the old table and
    // returns null. It has to stay the last use, because the variable still holds the old pointer
    // afterwards.
    EXPECT_EQ(CopyCallTable(nullptr, table), nullptr);  // frees the table
}

}  // namespace
}  // namespace beanlink
