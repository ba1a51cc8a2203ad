#pragma once
// The flat Java access layer: one function for each function of the JNI table from GetVersion to
// ExceptionCheck, named "jni" and the JNI name, with the JNI arguments minus the environment. Each
// looks up the calling thread's environment (CurrentThreadEnv) and forwards to it, so no caller
// carries an environment around. A thread without an environment gets a zero result and nothing
// is called: the lookup, not the caller, is what knows whether the thread was attached. The
// families that repeat per value type (calls, fields, arrays) are made from one type list.
//
// Beside them, LocalFrame: the guard of a local-reference frame of the calling thread.
//
// Beside it, the method-call table: the twenty argument-array call functions of one
// environment, indexed by call kind.
//
// Thread-safety: the layer holds no lock of its own; the environment lookup takes the thread
// table's lock for the lookup only. An environment is only ever used on its own thread.

#include <jni.h>

#include <cstdarg>

namespace beanlink {
jint jniGetVersion();
jclass jniDefineClass(const char* name, jobject loader, const jbyte* buf, jsize len);
jclass jniFindClass(const char* name);
jmethodID jniFromReflectedMethod(jobject method);
jfieldID jniFromReflectedField(jobject field);
jobject jniToReflectedMethod(jclass cls, jmethodID methodID, jboolean isStatic);
jclass jniGetSuperclass(jclass sub);
jboolean jniIsAssignableFrom(jclass sub, jclass sup);
jobject jniToReflectedField(jclass cls, jfieldID fieldID, jboolean isStatic);
jint jniThrow(jthrowable obj);
jint jniThrowNew(jclass clazz, const char* msg);
jthrowable jniExceptionOccurred();
void jniExceptionDescribe();
void jniExceptionClear();
void jniFatalError(const char* msg);
jint jniPushLocalFrame(jint capacity);
jobject jniPopLocalFrame(jobject result);
jobject jniNewGlobalRef(jobject lobj);
void jniDeleteGlobalRef(jobject gref);
void jniDeleteLocalRef(jobject obj);
jboolean jniIsSameObject(jobject obj1, jobject obj2);
jobject jniNewLocalRef(jobject ref);
jint jniEnsureLocalCapacity(jint capacity);
jobject jniAllocObject(jclass clazz);
jobject jniNewObject(jclass clazz, jmethodID methodID, ...);
jobject jniNewObjectV(jclass clazz, jmethodID methodID, va_list args);
jobject jniNewObjectA(jclass clazz, jmethodID methodID, const jvalue* args);
jclass jniGetObjectClass(jobject obj);
jboolean jniIsInstanceOf(jobject obj, jclass clazz);
jmethodID jniGetMethodID(jclass clazz, const char* name, const char* sig);
jfieldID jniGetFieldID(jclass clazz, const char* name, const char* sig);
jmethodID jniGetStaticMethodID(jclass clazz, const char* name, const char* sig);
jfieldID jniGetStaticFieldID(jclass clazz, const char* name, const char* sig);
jstring jniNewString(const jchar* unicode, jsize len);
jsize jniGetStringLength(jstring str);
const jchar* jniGetStringChars(jstring str, jboolean* isCopy);
void jniReleaseStringChars(jstring str, const jchar* chars);
jstring jniNewStringUTF(const char* utf);
jsize jniGetStringUTFLength(jstring str);
const char* jniGetStringUTFChars(jstring str, jboolean* isCopy);
void jniReleaseStringUTFChars(jstring str, const char* chars);
jsize jniGetArrayLength(jarray array);
jobjectArray jniNewObjectArray(jsize len, jclass clazz, jobject init);
jobject jniGetObjectArrayElement(jobjectArray array, jsize index);
void jniSetObjectArrayElement(jobjectArray array, jsize index, jobject val);
jint jniRegisterNatives(jclass clazz, const JNINativeMethod* methods, jint nMethods);
jint jniUnregisterNatives(jclass clazz);
jint jniMonitorEnter(jobject obj);
jint jniMonitorExit(jobject obj);
jint jniGetJavaVM(JavaVM** vm);
void jniGetStringRegion(jstring str, jsize start, jsize len, jchar* buf);
void jniGetStringUTFRegion(jstring str, jsize start, jsize len, char* buf);
void* jniGetPrimitiveArrayCritical(jarray array, jboolean* isCopy);
void jniReleasePrimitiveArrayCritical(jarray array, void* carray, jint mode);
const jchar* jniGetStringCritical(jstring string, jboolean* isCopy);
void jniReleaseStringCritical(jstring string, const jchar* cstring);
jweak jniNewWeakGlobalRef(jobject obj);
void jniDeleteWeakGlobalRef(jweak ref);
jboolean jniExceptionCheck();

// The value types of the typed families, in the JNI table's order: X(Name, type, array type).
// clang-format off
#define BEANLINK_JNI_PRIMITIVE_TYPES(X)   \
    X(Boolean, jboolean, jbooleanArray)   \
    X(Byte, jbyte, jbyteArray)            \
    X(Char, jchar, jcharArray)            \
    X(Short, jshort, jshortArray)         \
    X(Int, jint, jintArray)               \
    X(Long, jlong, jlongArray)            \
    X(Float, jfloat, jfloatArray)         \
    X(Double, jdouble, jdoubleArray)
// clang-format on

#define BEANLINK_JNI_DECLARE_CALLS(Name, T, A)                                             \
    T jniCall##Name##Method(jobject obj, jmethodID methodID, ...);                         \
    T jniCall##Name##MethodV(jobject obj, jmethodID methodID, va_list args);               \
    T jniCall##Name##MethodA(jobject obj, jmethodID methodID, const jvalue* args);         \
    T jniCallNonvirtual##Name##Method(jobject obj, jclass clazz, jmethodID methodID, ...); \
    T jniCallNonvirtual##Name##MethodV(jobject obj, jclass clazz, jmethodID methodID,      \
                                       va_list args);                                      \
    T jniCallNonvirtual##Name##MethodA(jobject obj, jclass clazz, jmethodID methodID,      \
                                       const jvalue* args);                                \
    T jniCallStatic##Name##Method(jclass clazz, jmethodID methodID, ...);                  \
    T jniCallStatic##Name##MethodV(jclass clazz, jmethodID methodID, va_list args);        \
    T jniCallStatic##Name##MethodA(jclass clazz, jmethodID methodID, const jvalue* args);
#define BEANLINK_JNI_DECLARE_FIELDS(Name, T, A)                       \
    T jniGet##Name##Field(jobject obj, jfieldID fieldID);             \
    void jniSet##Name##Field(jobject obj, jfieldID fieldID, T value); \
    T jniGetStatic##Name##Field(jclass clazz, jfieldID fieldID);      \
    void jniSetStatic##Name##Field(jclass clazz, jfieldID fieldID, T value);
#define BEANLINK_JNI_DECLARE_ARRAYS(Name, T, A)                              \
    A jniNew##Name##Array(jsize len);                                        \
    T* jniGet##Name##ArrayElements(A array, jboolean* isCopy);               \
    void jniRelease##Name##ArrayElements(A array, T* elems, jint mode);      \
    void jniGet##Name##ArrayRegion(A array, jsize start, jsize len, T* buf); \
    void jniSet##Name##ArrayRegion(A array, jsize start, jsize len, const T* buf);

BEANLINK_JNI_DECLARE_CALLS(Object, jobject, jobjectArray)
BEANLINK_JNI_PRIMITIVE_TYPES(BEANLINK_JNI_DECLARE_CALLS)
BEANLINK_JNI_DECLARE_CALLS(Void, void, void)
BEANLINK_JNI_DECLARE_FIELDS(Object, jobject, jobjectArray)
BEANLINK_JNI_PRIMITIVE_TYPES(BEANLINK_JNI_DECLARE_FIELDS)
BEANLINK_JNI_PRIMITIVE_TYPES(BEANLINK_JNI_DECLARE_ARRAYS)

#undef BEANLINK_JNI_DECLARE_CALLS
#undef BEANLINK_JNI_DECLARE_FIELDS
#undef BEANLINK_JNI_DECLARE_ARRAYS

// The local references made while it is open belong to a frame of their own, so every way out of
// an operation releases them at once. A pending Java exception is cleared on opening.
class LocalFrame {
public:
    explicit LocalFrame(jint capacity);
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;
    ~LocalFrame();
    bool IsOpen() const { return m_pushed; }

private:
    bool m_pushed;
};

// Call kinds of the method-call table: 0-9 instance calls, 10-19 static calls, each range in
// the type order Object, Boolean, Byte, Char, Short, Int, Long, Float, Double, Void.
constexpr int kCallTableSize = 20;
constexpr int kStaticCallBase = 10;

// One entry of the table; the entry's index tells its real type.
using JniCallEntry = void (*)();
using JniCallTable = JniCallEntry*;

// Frees the old table; with an environment a new table filled from its function table (null
// without an environment or memory). The caller frees the result with FreeCallTable.
JniCallTable CopyCallTable(JNIEnv* env, JniCallTable oldTable);
void FreeCallTable(JniCallTable table);
// Calls the entry with the object (a class for entries 10-19), the method and the arguments; the
// result in the jvalue member of the entry's type. A zero value without a table or for an entry
// outside the table.
jvalue CallFromTable(JniCallTable table, int entry, JNIEnv* env, jobject object, jmethodID method,
                     const jvalue* arguments);

}  // namespace beanlink
