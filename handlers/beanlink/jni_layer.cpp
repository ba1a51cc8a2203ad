/*
 * Carries each JNI call to the function table of the calling thread's environment. Forward holds
 * the one rule they share: without an environment nothing is called and the result is zero. The
 * plain wrappers and the macro-made families only name a table member and hand it to Forward, and
 * LocalFrame is built on two of these wrappers. The method-call table at the end works apart from
 * that lookup: CopyCallTable copies twenty function pointers out of a given environment,
 * CallFromTable calls through them with an environment the caller passes, and FreeCallTable ends
 * the copy.
 */
#include "handlers/beanlink/jni_layer.h"

#include <cstdlib>

#include "handlers/beanlink/beanlink_module.h"

namespace beanlink {

namespace {

// Calls the table function of the calling thread's environment; a zero result, and no call, for
// a thread without one.
template <class Function, class... Args>
auto Forward(Function JNINativeInterface_::*function, Args... args) {
    // Looked up on each call and not kept, because a JNIEnv is valid on its own thread only.
    JNIEnv* env = CurrentThreadEnv();
    using Result = decltype((env->functions->*function)(env, args...));
    // The decltype above names env without evaluating it, so nothing has been read through the
    // pointer before this check.
    if (env == nullptr) {
        // Result() is also valid for void, so one template serves functions with and without a
        // result. For the functions that return a status, zero equals JNI_OK, so a status of 0
        // alone does not prove that a call was made.
        return Result();
    }
    // The table holds C functions, which take the environment as an explicit first argument. The
    // member pointer picks the slot, so the compiler checks the argument types against that slot's
    // signature.
    return (env->functions->*function)(env, args...);
}

}  // namespace

// The variable-argument forms go through their V forms.
#define BEANLINK_JNI_VARIADIC(T, F, Params, Last, ...)                     \
    T jni##F Params {                                                      \
        va_list list;                                                      \
        va_start(list, Last);                                              \
        T result = Forward(&JNINativeInterface_::F##V, __VA_ARGS__, list); \
        va_end(list);                                                      \
        return result;                                                     \
    }
// A void result cannot be stored in a variable, so the void functions need this form of their own.
// T is unused but kept, so that both variadic macros take the same parameters and
// BEANLINK_JNI_CALLS can be given either one.
#define BEANLINK_JNI_VARIADIC_VOID(T, F, Params, Last, ...)     \
    void jni##F Params {                                        \
        va_list list;                                           \
        va_start(list, Last);                                   \
        Forward(&JNINativeInterface_::F##V, __VA_ARGS__, list); \
        va_end(list);                                           \
    }
// Returning the Forward expression is legal for void as well, so setters and getters share this
// macro. It needs at least one forwarded argument, because an empty list would leave a stray
// comma; functions without arguments are therefore written by hand.
#define BEANLINK_JNI_FORWARD(T, F, Params, ...)               \
    T jni##F Params {                                         \
        return Forward(&JNINativeInterface_::F, __VA_ARGS__); \
    }

// Real JNI versions are nonzero, so 0 here means the thread has no environment.
jint jniGetVersion() {
    return Forward(&JNINativeInterface_::GetVersion);
}

jclass jniDefineClass(const char* name, jobject loader, const jbyte* buf, jsize len) {
    return Forward(&JNINativeInterface_::DefineClass, name, loader, buf, len);
}

// The name takes slashes, as in "java/lang/String". A null result with an environment leaves an
// exception pending, which must be cleared before most other JNI calls.
jclass jniFindClass(const char* name) {
    return Forward(&JNINativeInterface_::FindClass, name);
}

jmethodID jniFromReflectedMethod(jobject method) {
    return Forward(&JNINativeInterface_::FromReflectedMethod, method);
}

jfieldID jniFromReflectedField(jobject field) {
    return Forward(&JNINativeInterface_::FromReflectedField, field);
}

jobject jniToReflectedMethod(jclass cls, jmethodID methodID, jboolean isStatic) {
    return Forward(&JNINativeInterface_::ToReflectedMethod, cls, methodID, isStatic);
}

jclass jniGetSuperclass(jclass sub) {
    return Forward(&JNINativeInterface_::GetSuperclass, sub);
}

jboolean jniIsAssignableFrom(jclass sub, jclass sup) {
    return Forward(&JNINativeInterface_::IsAssignableFrom, sub, sup);
}

jobject jniToReflectedField(jclass cls, jfieldID fieldID, jboolean isStatic) {
    return Forward(&JNINativeInterface_::ToReflectedField, cls, fieldID, isStatic);
}

// Only marks the exception as pending: the native code runs on after the call and has to return by
// itself.
jint jniThrow(jthrowable obj) {
    return Forward(&JNINativeInterface_::Throw, obj);
}

jint jniThrowNew(jclass clazz, const char* msg) {
    return Forward(&JNINativeInterface_::ThrowNew, clazz, msg);
}

// The result is a new local reference that the caller has to release; jniExceptionCheck answers
// the yes-or-no question without making one.
jthrowable jniExceptionOccurred() {
    return Forward(&JNINativeInterface_::ExceptionOccurred);
}

// Printing the exception also clears it, so a caller who still needs the object must fetch it
// first.
void jniExceptionDescribe() {
    return Forward(&JNINativeInterface_::ExceptionDescribe);
}

void jniExceptionClear() {
    return Forward(&JNINativeInterface_::ExceptionClear);
}

// Ends the process when it is forwarded, but returns normally on a thread without an environment,
// so code after it can still run.
void jniFatalError(const char* msg) {
    return Forward(&JNINativeInterface_::FatalError, msg);
}

// A nonzero result means no frame was made, and then there is nothing to pop. LocalFrame keeps the
// two calls paired.
jint jniPushLocalFrame(jint capacity) {
    return Forward(&JNINativeInterface_::PushLocalFrame, capacity);
}

// Frees the local references of the top frame; the given result alone survives, as a new reference
// in the frame below.
jobject jniPopLocalFrame(jobject result) {
    return Forward(&JNINativeInterface_::PopLocalFrame, result);
}

// The reference outlives the frame and the thread that made it, and lasts until
// jniDeleteGlobalRef.
jobject jniNewGlobalRef(jobject lobj) {
    return Forward(&JNINativeInterface_::NewGlobalRef, lobj);
}

// Does nothing on a thread without an environment, and the reference then stays alive; delete from
// an attached thread.
void jniDeleteGlobalRef(jobject gref) {
    return Forward(&JNINativeInterface_::DeleteGlobalRef, gref);
}

void jniDeleteLocalRef(jobject obj) {
    return Forward(&JNINativeInterface_::DeleteLocalRef, obj);
}

// Comparing a weak reference with null tells whether its object was collected. False is also the
// answer without an environment.
jboolean jniIsSameObject(jobject obj1, jobject obj2) {
    return Forward(&JNINativeInterface_::IsSameObject, obj1, obj2);
}

jobject jniNewLocalRef(jobject ref) {
    return Forward(&JNINativeInterface_::NewLocalRef, ref);
}

jint jniEnsureLocalCapacity(jint capacity) {
    return Forward(&JNINativeInterface_::EnsureLocalCapacity, capacity);
}

// Makes the object without running any constructor, so its fields hold their default values.
jobject jniAllocObject(jclass clazz) {
    return Forward(&JNINativeInterface_::AllocObject, clazz);
}

// methodID is given twice: first as the last named parameter, where va_start begins, then among
// the forwarded arguments. So jniNewObject(clazz, id, 5) starts the list behind id and calls
// NewObjectV(clazz, id, list).
BEANLINK_JNI_VARIADIC(jobject, NewObject, (jclass clazz, jmethodID methodID, ...), methodID, clazz,
                      methodID)
jobject jniNewObjectV(jclass clazz, jmethodID methodID, va_list args) {
    // The call uses up the list; a caller must not read args again without restarting it.
    return Forward(&JNINativeInterface_::NewObjectV, clazz, methodID, args);
}

// Takes one jvalue for each Java parameter, in order, and leaves the array unchanged, so it can
// serve for several calls.
jobject jniNewObjectA(jclass clazz, jmethodID methodID, const jvalue* args) {
    return Forward(&JNINativeInterface_::NewObjectA, clazz, methodID, args);
}

jclass jniGetObjectClass(jobject obj) {
    return Forward(&JNINativeInterface_::GetObjectClass, obj);
}

jboolean jniIsInstanceOf(jobject obj, jclass clazz) {
    return Forward(&JNINativeInterface_::IsInstanceOf, obj, clazz);
}

// The signature is a JNI descriptor: "(I)V" is a method that takes an int and returns nothing. A
// method that is not found gives null and a pending NoSuchMethodError.
jmethodID jniGetMethodID(jclass clazz, const char* name, const char* sig) {
    return Forward(&JNINativeInterface_::GetMethodID, clazz, name, sig);
}

jfieldID jniGetFieldID(jclass clazz, const char* name, const char* sig) {
    return Forward(&JNINativeInterface_::GetFieldID, clazz, name, sig);
}

// An ID from here belongs with the CallStatic functions; one from jniGetMethodID does not fit
// them.
jmethodID jniGetStaticMethodID(jclass clazz, const char* name, const char* sig) {
    return Forward(&JNINativeInterface_::GetStaticMethodID, clazz, name, sig);
}

jfieldID jniGetStaticFieldID(jclass clazz, const char* name, const char* sig) {
    return Forward(&JNINativeInterface_::GetStaticFieldID, clazz, name, sig);
}

// len counts UTF-16 units, not characters: a character beyond U+FFFF takes two. No terminating
// zero is needed.
jstring jniNewString(const jchar* unicode, jsize len) {
    return Forward(&JNINativeInterface_::NewString, unicode, len);
}

jsize jniGetStringLength(jstring str) {
    return Forward(&JNINativeInterface_::GetStringLength, str);
}

// The text need not end in a zero, so take its length from jniGetStringLength. Each successful
// call needs one jniReleaseStringChars.
const jchar* jniGetStringChars(jstring str, jboolean* isCopy) {
    return Forward(&JNINativeInterface_::GetStringChars, str, isCopy);
}

void jniReleaseStringChars(jstring str, const jchar* chars) {
    return Forward(&JNINativeInterface_::ReleaseStringChars, str, chars);
}

// Expects zero-terminated modified UTF-8, so text in a Windows code page has to be converted
// first.
jstring jniNewStringUTF(const char* utf) {
    return Forward(&JNINativeInterface_::NewStringUTF, utf);
}

// Counts bytes of modified UTF-8, which differs from jniGetStringLength as soon as the text leaves
// ASCII.
jsize jniGetStringUTFLength(jstring str) {
    return Forward(&JNINativeInterface_::GetStringUTFLength, str);
}

const char* jniGetStringUTFChars(jstring str, jboolean* isCopy) {
    return Forward(&JNINativeInterface_::GetStringUTFChars, str, isCopy);
}

void jniReleaseStringUTFChars(jstring str, const char* chars) {
    return Forward(&JNINativeInterface_::ReleaseStringUTFChars, str, chars);
}

jsize jniGetArrayLength(jarray array) {
    return Forward(&JNINativeInterface_::GetArrayLength, array);
}

jobjectArray jniNewObjectArray(jsize len, jclass clazz, jobject init) {
    return Forward(&JNINativeInterface_::NewObjectArray, len, clazz, init);
}

// Each call makes a new local reference, so a loop over a long array needs a LocalFrame or a
// delete in each round.
jobject jniGetObjectArrayElement(jobjectArray array, jsize index) {
    return Forward(&JNINativeInterface_::GetObjectArrayElement, array, index);
}

// An element of the wrong class leaves an ArrayStoreException pending, and an index outside the
// array its own exception.
void jniSetObjectArrayElement(jobjectArray array, jsize index, jobject val) {
    return Forward(&JNINativeInterface_::SetObjectArrayElement, array, index, val);
}

jint jniRegisterNatives(jclass clazz, const JNINativeMethod* methods, jint nMethods) {
    return Forward(&JNINativeInterface_::RegisterNatives, clazz, methods, nMethods);
}

jint jniUnregisterNatives(jclass clazz) {
    return Forward(&JNINativeInterface_::UnregisterNatives, clazz);
}

// The monitor belongs to the thread, so the matching jniMonitorExit has to come from the same one.
jint jniMonitorEnter(jobject obj) {
    return Forward(&JNINativeInterface_::MonitorEnter, obj);
}

jint jniMonitorExit(jobject obj) {
    return Forward(&JNINativeInterface_::MonitorExit, obj);
}

// Without an environment *vm is not written although the result is 0, so set it to null before the
// call and test it afterwards.
jint jniGetJavaVM(JavaVM** vm) {
    return Forward(&JNINativeInterface_::GetJavaVM, vm);
}

// A range outside the string leaves an exception pending. Without an environment buf keeps its old
// content.
void jniGetStringRegion(jstring str, jsize start, jsize len, jchar* buf) {
    return Forward(&JNINativeInterface_::GetStringRegion, str, start, len, buf);
}

// start and len count UTF-16 units, but buf receives modified UTF-8 with up to three bytes for
// each unit, so len 10 can need 30 bytes.
void jniGetStringUTFRegion(jstring str, jsize start, jsize len, char* buf) {
    return Forward(&JNINativeInterface_::GetStringUTFRegion, str, start, len, buf);
}

// Until the matching release the thread must not block or make other JNI calls, since the
// collector may be held off meanwhile.
void* jniGetPrimitiveArrayCritical(jarray array, jboolean* isCopy) {
    return Forward(&JNINativeInterface_::GetPrimitiveArrayCritical, array, isCopy);
}

// Mode 0 copies changes back and frees the buffer; JNI_ABORT frees it without copying back.
void jniReleasePrimitiveArrayCritical(jarray array, void* carray, jint mode) {
    return Forward(&JNINativeInterface_::ReleasePrimitiveArrayCritical, array, carray, mode);
}

const jchar* jniGetStringCritical(jstring string, jboolean* isCopy) {
    return Forward(&JNINativeInterface_::GetStringCritical, string, isCopy);
}

void jniReleaseStringCritical(jstring string, const jchar* cstring) {
    return Forward(&JNINativeInterface_::ReleaseStringCritical, string, cstring);
}

// Does not keep the object alive. Turn it into a strong reference with jniNewLocalRef and test
// that for null before use.
jweak jniNewWeakGlobalRef(jobject obj) {
    return Forward(&JNINativeInterface_::NewWeakGlobalRef, obj);
}

void jniDeleteWeakGlobalRef(jweak ref) {
    return Forward(&JNINativeInterface_::DeleteWeakGlobalRef, ref);
}

jboolean jniExceptionCheck() {
    return Forward(&JNINativeInterface_::ExceptionCheck);
}

// Makes nine functions for one type: virtual, nonvirtual and static calls, each with variable
// arguments, a va_list and a jvalue array. Variadic is the macro for the first form, chosen by
// whether T is void. With Int, jniCallIntMethod goes to CallIntMethodV, while jniCallIntMethodV
// and jniCallIntMethodA go to the table functions of the same name.
#define BEANLINK_JNI_CALLS(Name, T, Variadic)                                                      \
    Variadic(T, Call##Name##Method, (jobject obj, jmethodID methodID, ...), methodID, obj,         \
             methodID) BEANLINK_JNI_FORWARD(T, Call##Name##MethodV,                                \
                                            (jobject obj, jmethodID methodID, va_list args), obj,  \
                                            methodID, args)                                        \
        BEANLINK_JNI_FORWARD(T, Call##Name##MethodA,                                               \
                             (jobject obj, jmethodID methodID, const jvalue* args), obj, methodID, \
                             args) Variadic(T, CallNonvirtual##Name##Method,                       \
                                            (jobject obj, jclass clazz, jmethodID methodID, ...),  \
                                            methodID, obj, clazz, methodID)                        \
            BEANLINK_JNI_FORWARD(T, CallNonvirtual##Name##MethodV,                                 \
                                 (jobject obj, jclass clazz, jmethodID methodID, va_list args),    \
                                 obj, clazz, methodID, args)                                       \
                BEANLINK_JNI_FORWARD(                                                              \
                    T, CallNonvirtual##Name##MethodA,                                              \
                    (jobject obj, jclass clazz, jmethodID methodID, const jvalue* args), obj,      \
                    clazz, methodID, args)                                                         \
                    Variadic(T, CallStatic##Name##Method, (jclass clazz, jmethodID methodID, ...), \
                             methodID, clazz, methodID)                                            \
                        BEANLINK_JNI_FORWARD(T, CallStatic##Name##MethodV,                         \
                                             (jclass clazz, jmethodID methodID, va_list args),     \
                                             clazz, methodID, args)                                \
                            BEANLINK_JNI_FORWARD(                                                  \
                                T, CallStatic##Name##MethodA,                                      \
                                (jclass clazz, jmethodID methodID, const jvalue* args), clazz,     \
                                methodID, args)
// Adapts the call family to the type list, which passes a name, a type and an array type: the
// array type is dropped and the form that returns a value is chosen.
#define BEANLINK_JNI_VALUE_CALLS(Name, T, A) BEANLINK_JNI_CALLS(Name, T, BEANLINK_JNI_VARIADIC)
// The array type is unused here, but the type list passes three arguments to the macro it is
// given. Setters return void, while T stays the type of their value.
#define BEANLINK_JNI_FIELDS(Name, T, A)                                                           \
    BEANLINK_JNI_FORWARD(T, Get##Name##Field, (jobject obj, jfieldID fieldID), obj, fieldID)      \
    BEANLINK_JNI_FORWARD(void, Set##Name##Field, (jobject obj, jfieldID fieldID, T value), obj,   \
                         fieldID, value)                                                          \
    BEANLINK_JNI_FORWARD(T, GetStatic##Name##Field, (jclass clazz, jfieldID fieldID), clazz,      \
                         fieldID)                                                                 \
    BEANLINK_JNI_FORWARD(void, SetStatic##Name##Field, (jclass clazz, jfieldID fieldID, T value), \
                         clazz, fieldID, value)
// For primitive types only: object arrays have no element buffers or regions in JNI, and their
// functions are written out above.
#define BEANLINK_JNI_ARRAYS(Name, T, A)                                                            \
    BEANLINK_JNI_FORWARD(A, New##Name##Array, (jsize len), len)                                    \
    BEANLINK_JNI_FORWARD(T*, Get##Name##ArrayElements, (A array, jboolean * isCopy), array,        \
                         isCopy)                                                                   \
    BEANLINK_JNI_FORWARD(void, Release##Name##ArrayElements, (A array, T * elems, jint mode),      \
                         array, elems, mode)                                                       \
    BEANLINK_JNI_FORWARD(void, Get##Name##ArrayRegion, (A array, jsize start, jsize len, T * buf), \
                         array, start, len, buf)                                                   \
    BEANLINK_JNI_FORWARD(void, Set##Name##ArrayRegion,                                             \
                         (A array, jsize start, jsize len, const T* buf), array, start, len, buf)

// Object is not in the primitive list, so it gets lines of its own; Void has calls but neither
// fields nor arrays. The header declares its families from the same list, so a type added there
// reaches declarations and definitions together.
BEANLINK_JNI_VALUE_CALLS(Object, jobject, jobjectArray)
BEANLINK_JNI_PRIMITIVE_TYPES(BEANLINK_JNI_VALUE_CALLS)
BEANLINK_JNI_CALLS(Void, void, BEANLINK_JNI_VARIADIC_VOID)
BEANLINK_JNI_FIELDS(Object, jobject, jobjectArray)
BEANLINK_JNI_PRIMITIVE_TYPES(BEANLINK_JNI_FIELDS)
BEANLINK_JNI_PRIMITIVE_TYPES(BEANLINK_JNI_ARRAYS)

// ---- Local frames ----

LocalFrame::LocalFrame(jint capacity) : m_pushed(jniPushLocalFrame(capacity) == 0) {
    // Called for its effect, the answer being dropped: neither an exception left by earlier code
    // nor the OutOfMemoryError of a failed push may stay pending while the frame is in use.
    JavaExceptionPending();
}

// Pops only after a successful push; otherwise it would take away a frame that belongs to the code
// around it. It must run on the thread that opened the frame.
LocalFrame::~LocalFrame() {
    if (m_pushed) {
        // Null carries no reference out of the frame, so an object that has to outlive it needs a
        // global reference.
        jniPopLocalFrame(nullptr);
    }
}

// ---- Method-call table ----

namespace {

// Drops the signature so that functions of twenty different types fit into one array. Such a
// pointer may be called only after it is cast back to its exact type.
template <class Function>
JniCallEntry Entry(Function function) {
    return reinterpret_cast<JniCallEntry>(function);
}

// Casts an entry back to the instance-call signature. Result must be the type the entry was stored
// with, jint for entry 5 for instance, as nothing checks it at run time.
template <class Result>
Result Call(JniCallEntry entry, JNIEnv* env, jobject object, jmethodID method,
            const jvalue* arguments) {
    using Function = Result(JNICALL*)(JNIEnv*, jobject, jmethodID, const jvalue*);
    return reinterpret_cast<Function>(entry)(env, object, method, arguments);
}

// Separate from Call because the static functions take a jclass, which makes theirs a different
// function type.
template <class Result>
Result CallStatic(JniCallEntry entry, JNIEnv* env, jobject object, jmethodID method,
                  const jvalue* arguments) {
    using Function = Result(JNICALL*)(JNIEnv*, jclass, jmethodID, const jvalue*);
    // The cast down to jclass is unchecked; the caller has to pass a class object here.
    return reinterpret_cast<Function>(entry)(env, static_cast<jclass>(object), method, arguments);
}

}  // namespace

// The old table is freed first, before anything can fail, so the caller must overwrite its pointer
// with the result even when that is null. A null old table is allowed, and a null environment
// makes this a plain free.
JniCallTable CopyCallTable(JNIEnv* env, JniCallTable oldTable) {
    FreeCallTable(oldTable);
    if (env == nullptr) {
        return nullptr;
    }
    // Comes from calloc because FreeCallTable uses std::free; the two have to change together.
    auto* table = static_cast<JniCallTable>(std::calloc(kCallTableSize, sizeof(JniCallEntry)));
    if (table == nullptr) {
        return nullptr;
    }
    const JNINativeInterface_* f = env->functions;
    // The order is a contract with the switch in CallFromTable: a static function sits ten places
    // behind its instance twin, as Int does at 5 and 15. A changed order would still compile,
    // since the entries have lost their types, but would call through the wrong signature.
    const JniCallEntry entries[kCallTableSize] = {
        Entry(f->CallObjectMethodA),       Entry(f->CallBooleanMethodA),
        Entry(f->CallByteMethodA),         Entry(f->CallCharMethodA),
        Entry(f->CallShortMethodA),        Entry(f->CallIntMethodA),
        Entry(f->CallLongMethodA),         Entry(f->CallFloatMethodA),
        Entry(f->CallDoubleMethodA),       Entry(f->CallVoidMethodA),
        Entry(f->CallStaticObjectMethodA), Entry(f->CallStaticBooleanMethodA),
        Entry(f->CallStaticByteMethodA),   Entry(f->CallStaticCharMethodA),
        Entry(f->CallStaticShortMethodA),  Entry(f->CallStaticIntMethodA),
        Entry(f->CallStaticLongMethodA),   Entry(f->CallStaticFloatMethodA),
        Entry(f->CallStaticDoubleMethodA), Entry(f->CallStaticVoidMethodA),
    };
    for (int i = 0; i < kCallTableSize; ++i) {
        table[i] = entries[i];
    }
    return table;
}

void FreeCallTable(JniCallTable table) {
    std::free(table);
}

// Uses the environment it is given and not the thread lookup, so env must belong to the calling
// thread. An exception thrown by the Java method stays pending for the caller to check.
jvalue CallFromTable(JniCallTable table, int entry, JNIEnv* env, jobject object, jmethodID method,
                     const jvalue* arguments) {
    // Stays as it is for a refused call and for the void entries 9 and 19.
    jvalue result{};
    // Refuses -1 and 20 before the table is read. A table shorter than kCallTableSize cannot be
    // noticed here.
    if (table == nullptr || env == nullptr || entry < 0 || entry >= kCallTableSize) {
        return result;
    }
    JniCallEntry call = table[entry];
    // Each case pairs the table index with the matching result type and jvalue member; entry 6 is
    // a Long, so it is called as jlong and read from j.
    switch (entry) {
        case 0:
            result.l = Call<jobject>(call, env, object, method, arguments);
            break;
        case 1:
            result.z = Call<jboolean>(call, env, object, method, arguments);
            break;
        case 2:
            result.b = Call<jbyte>(call, env, object, method, arguments);
            break;
        case 3:
            result.c = Call<jchar>(call, env, object, method, arguments);
            break;
        case 4:
            result.s = Call<jshort>(call, env, object, method, arguments);
            break;
        case 5:
            result.i = Call<jint>(call, env, object, method, arguments);
            break;
        case 6:
            result.j = Call<jlong>(call, env, object, method, arguments);
            break;
        case 7:
            result.f = Call<jfloat>(call, env, object, method, arguments);
            break;
        case 8:
            result.d = Call<jdouble>(call, env, object, method, arguments);
            break;
        case 9:
            Call<void>(call, env, object, method, arguments);
            break;
        // The static range begins here, at kStaticCallBase, so from this entry on object has to be
        // a class.
        case 10:
            result.l = CallStatic<jobject>(call, env, object, method, arguments);
            break;
        case 11:
            result.z = CallStatic<jboolean>(call, env, object, method, arguments);
            break;
        case 12:
            result.b = CallStatic<jbyte>(call, env, object, method, arguments);
            break;
        case 13:
            result.c = CallStatic<jchar>(call, env, object, method, arguments);
            break;
        case 14:
            result.s = CallStatic<jshort>(call, env, object, method, arguments);
            break;
        case 15:
            result.i = CallStatic<jint>(call, env, object, method, arguments);
            break;
        case 16:
            result.j = CallStatic<jlong>(call, env, object, method, arguments);
            break;
        case 17:
            result.f = CallStatic<jfloat>(call, env, object, method, arguments);
            break;
        case 18:
            result.d = CallStatic<jdouble>(call, env, object, method, arguments);
            break;
        // After the range check only entry 19, the static void call, gets here.
        default:
            CallStatic<void>(call, env, object, method, arguments);
            break;
    }
    return result;
}

}  // namespace beanlink
