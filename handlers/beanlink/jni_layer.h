#pragma once
// The flat Java access layer: one function for each function of the JNI table from GetVersion to
// ExceptionCheck, named "jni" and the JNI name, with the JNI arguments minus the environment. Each
// looks up the calling thread's environment (CurrentThreadEnv) and forwards to it, so no caller
// carries an environment around. A thread without an environment gets a zero result and nothing
// is called: the lookup, not the caller, is what knows whether the thread was attached.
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
jobject jniCallObjectMethod(jobject obj, jmethodID methodID, ...);
jobject jniCallObjectMethodV(jobject obj, jmethodID methodID, va_list args);
jobject jniCallObjectMethodA(jobject obj, jmethodID methodID, const jvalue* args);
jboolean jniCallBooleanMethod(jobject obj, jmethodID methodID, ...);
jboolean jniCallBooleanMethodV(jobject obj, jmethodID methodID, va_list args);
jboolean jniCallBooleanMethodA(jobject obj, jmethodID methodID, const jvalue* args);
jbyte jniCallByteMethod(jobject obj, jmethodID methodID, ...);
jbyte jniCallByteMethodV(jobject obj, jmethodID methodID, va_list args);
jbyte jniCallByteMethodA(jobject obj, jmethodID methodID, const jvalue* args);
jchar jniCallCharMethod(jobject obj, jmethodID methodID, ...);
jchar jniCallCharMethodV(jobject obj, jmethodID methodID, va_list args);
jchar jniCallCharMethodA(jobject obj, jmethodID methodID, const jvalue* args);
jshort jniCallShortMethod(jobject obj, jmethodID methodID, ...);
jshort jniCallShortMethodV(jobject obj, jmethodID methodID, va_list args);
jshort jniCallShortMethodA(jobject obj, jmethodID methodID, const jvalue* args);
jint jniCallIntMethod(jobject obj, jmethodID methodID, ...);
jint jniCallIntMethodV(jobject obj, jmethodID methodID, va_list args);
jint jniCallIntMethodA(jobject obj, jmethodID methodID, const jvalue* args);
jlong jniCallLongMethod(jobject obj, jmethodID methodID, ...);
jlong jniCallLongMethodV(jobject obj, jmethodID methodID, va_list args);
jlong jniCallLongMethodA(jobject obj, jmethodID methodID, const jvalue* args);
jfloat jniCallFloatMethod(jobject obj, jmethodID methodID, ...);
jfloat jniCallFloatMethodV(jobject obj, jmethodID methodID, va_list args);
jfloat jniCallFloatMethodA(jobject obj, jmethodID methodID, const jvalue* args);
jdouble jniCallDoubleMethod(jobject obj, jmethodID methodID, ...);
jdouble jniCallDoubleMethodV(jobject obj, jmethodID methodID, va_list args);
jdouble jniCallDoubleMethodA(jobject obj, jmethodID methodID, const jvalue* args);
void jniCallVoidMethod(jobject obj, jmethodID methodID, ...);
void jniCallVoidMethodV(jobject obj, jmethodID methodID, va_list args);
void jniCallVoidMethodA(jobject obj, jmethodID methodID, const jvalue* args);
jobject jniCallNonvirtualObjectMethod(jobject obj, jclass clazz, jmethodID methodID, ...);
jobject jniCallNonvirtualObjectMethodV(jobject obj, jclass clazz, jmethodID methodID, va_list args);
jobject jniCallNonvirtualObjectMethodA(jobject obj, jclass clazz, jmethodID methodID,
                                       const jvalue* args);
jboolean jniCallNonvirtualBooleanMethod(jobject obj, jclass clazz, jmethodID methodID, ...);
jboolean jniCallNonvirtualBooleanMethodV(jobject obj, jclass clazz, jmethodID methodID,
                                         va_list args);
jboolean jniCallNonvirtualBooleanMethodA(jobject obj, jclass clazz, jmethodID methodID,
                                         const jvalue* args);
jbyte jniCallNonvirtualByteMethod(jobject obj, jclass clazz, jmethodID methodID, ...);
jbyte jniCallNonvirtualByteMethodV(jobject obj, jclass clazz, jmethodID methodID, va_list args);
jbyte jniCallNonvirtualByteMethodA(jobject obj, jclass clazz, jmethodID methodID,
                                   const jvalue* args);
jchar jniCallNonvirtualCharMethod(jobject obj, jclass clazz, jmethodID methodID, ...);
jchar jniCallNonvirtualCharMethodV(jobject obj, jclass clazz, jmethodID methodID, va_list args);
jchar jniCallNonvirtualCharMethodA(jobject obj, jclass clazz, jmethodID methodID,
                                   const jvalue* args);
jshort jniCallNonvirtualShortMethod(jobject obj, jclass clazz, jmethodID methodID, ...);
jshort jniCallNonvirtualShortMethodV(jobject obj, jclass clazz, jmethodID methodID, va_list args);
jshort jniCallNonvirtualShortMethodA(jobject obj, jclass clazz, jmethodID methodID,
                                     const jvalue* args);
jint jniCallNonvirtualIntMethod(jobject obj, jclass clazz, jmethodID methodID, ...);
jint jniCallNonvirtualIntMethodV(jobject obj, jclass clazz, jmethodID methodID, va_list args);
jint jniCallNonvirtualIntMethodA(jobject obj, jclass clazz, jmethodID methodID, const jvalue* args);
jlong jniCallNonvirtualLongMethod(jobject obj, jclass clazz, jmethodID methodID, ...);
jlong jniCallNonvirtualLongMethodV(jobject obj, jclass clazz, jmethodID methodID, va_list args);
jlong jniCallNonvirtualLongMethodA(jobject obj, jclass clazz, jmethodID methodID,
                                   const jvalue* args);
jfloat jniCallNonvirtualFloatMethod(jobject obj, jclass clazz, jmethodID methodID, ...);
jfloat jniCallNonvirtualFloatMethodV(jobject obj, jclass clazz, jmethodID methodID, va_list args);
jfloat jniCallNonvirtualFloatMethodA(jobject obj, jclass clazz, jmethodID methodID,
                                     const jvalue* args);
jdouble jniCallNonvirtualDoubleMethod(jobject obj, jclass clazz, jmethodID methodID, ...);
jdouble jniCallNonvirtualDoubleMethodV(jobject obj, jclass clazz, jmethodID methodID, va_list args);
jdouble jniCallNonvirtualDoubleMethodA(jobject obj, jclass clazz, jmethodID methodID,
                                       const jvalue* args);
void jniCallNonvirtualVoidMethod(jobject obj, jclass clazz, jmethodID methodID, ...);
void jniCallNonvirtualVoidMethodV(jobject obj, jclass clazz, jmethodID methodID, va_list args);
void jniCallNonvirtualVoidMethodA(jobject obj, jclass clazz, jmethodID methodID,
                                  const jvalue* args);
jfieldID jniGetFieldID(jclass clazz, const char* name, const char* sig);
jobject jniGetObjectField(jobject obj, jfieldID fieldID);
jboolean jniGetBooleanField(jobject obj, jfieldID fieldID);
jbyte jniGetByteField(jobject obj, jfieldID fieldID);
jchar jniGetCharField(jobject obj, jfieldID fieldID);
jshort jniGetShortField(jobject obj, jfieldID fieldID);
jint jniGetIntField(jobject obj, jfieldID fieldID);
jlong jniGetLongField(jobject obj, jfieldID fieldID);
jfloat jniGetFloatField(jobject obj, jfieldID fieldID);
jdouble jniGetDoubleField(jobject obj, jfieldID fieldID);
void jniSetObjectField(jobject obj, jfieldID fieldID, jobject val);
void jniSetBooleanField(jobject obj, jfieldID fieldID, jboolean val);
void jniSetByteField(jobject obj, jfieldID fieldID, jbyte val);
void jniSetCharField(jobject obj, jfieldID fieldID, jchar val);
void jniSetShortField(jobject obj, jfieldID fieldID, jshort val);
void jniSetIntField(jobject obj, jfieldID fieldID, jint val);
void jniSetLongField(jobject obj, jfieldID fieldID, jlong val);
void jniSetFloatField(jobject obj, jfieldID fieldID, jfloat val);
void jniSetDoubleField(jobject obj, jfieldID fieldID, jdouble val);
jmethodID jniGetStaticMethodID(jclass clazz, const char* name, const char* sig);
jobject jniCallStaticObjectMethod(jclass clazz, jmethodID methodID, ...);
jobject jniCallStaticObjectMethodV(jclass clazz, jmethodID methodID, va_list args);
jobject jniCallStaticObjectMethodA(jclass clazz, jmethodID methodID, const jvalue* args);
jboolean jniCallStaticBooleanMethod(jclass clazz, jmethodID methodID, ...);
jboolean jniCallStaticBooleanMethodV(jclass clazz, jmethodID methodID, va_list args);
jboolean jniCallStaticBooleanMethodA(jclass clazz, jmethodID methodID, const jvalue* args);
jbyte jniCallStaticByteMethod(jclass clazz, jmethodID methodID, ...);
jbyte jniCallStaticByteMethodV(jclass clazz, jmethodID methodID, va_list args);
jbyte jniCallStaticByteMethodA(jclass clazz, jmethodID methodID, const jvalue* args);
jchar jniCallStaticCharMethod(jclass clazz, jmethodID methodID, ...);
jchar jniCallStaticCharMethodV(jclass clazz, jmethodID methodID, va_list args);
jchar jniCallStaticCharMethodA(jclass clazz, jmethodID methodID, const jvalue* args);
jshort jniCallStaticShortMethod(jclass clazz, jmethodID methodID, ...);
jshort jniCallStaticShortMethodV(jclass clazz, jmethodID methodID, va_list args);
jshort jniCallStaticShortMethodA(jclass clazz, jmethodID methodID, const jvalue* args);
jint jniCallStaticIntMethod(jclass clazz, jmethodID methodID, ...);
jint jniCallStaticIntMethodV(jclass clazz, jmethodID methodID, va_list args);
jint jniCallStaticIntMethodA(jclass clazz, jmethodID methodID, const jvalue* args);
jlong jniCallStaticLongMethod(jclass clazz, jmethodID methodID, ...);
jlong jniCallStaticLongMethodV(jclass clazz, jmethodID methodID, va_list args);
jlong jniCallStaticLongMethodA(jclass clazz, jmethodID methodID, const jvalue* args);
jfloat jniCallStaticFloatMethod(jclass clazz, jmethodID methodID, ...);
jfloat jniCallStaticFloatMethodV(jclass clazz, jmethodID methodID, va_list args);
jfloat jniCallStaticFloatMethodA(jclass clazz, jmethodID methodID, const jvalue* args);
jdouble jniCallStaticDoubleMethod(jclass clazz, jmethodID methodID, ...);
jdouble jniCallStaticDoubleMethodV(jclass clazz, jmethodID methodID, va_list args);
jdouble jniCallStaticDoubleMethodA(jclass clazz, jmethodID methodID, const jvalue* args);
void jniCallStaticVoidMethod(jclass cls, jmethodID methodID, ...);
void jniCallStaticVoidMethodV(jclass cls, jmethodID methodID, va_list args);
void jniCallStaticVoidMethodA(jclass cls, jmethodID methodID, const jvalue* args);
jfieldID jniGetStaticFieldID(jclass clazz, const char* name, const char* sig);
jobject jniGetStaticObjectField(jclass clazz, jfieldID fieldID);
jboolean jniGetStaticBooleanField(jclass clazz, jfieldID fieldID);
jbyte jniGetStaticByteField(jclass clazz, jfieldID fieldID);
jchar jniGetStaticCharField(jclass clazz, jfieldID fieldID);
jshort jniGetStaticShortField(jclass clazz, jfieldID fieldID);
jint jniGetStaticIntField(jclass clazz, jfieldID fieldID);
jlong jniGetStaticLongField(jclass clazz, jfieldID fieldID);
jfloat jniGetStaticFloatField(jclass clazz, jfieldID fieldID);
jdouble jniGetStaticDoubleField(jclass clazz, jfieldID fieldID);
void jniSetStaticObjectField(jclass clazz, jfieldID fieldID, jobject value);
void jniSetStaticBooleanField(jclass clazz, jfieldID fieldID, jboolean value);
void jniSetStaticByteField(jclass clazz, jfieldID fieldID, jbyte value);
void jniSetStaticCharField(jclass clazz, jfieldID fieldID, jchar value);
void jniSetStaticShortField(jclass clazz, jfieldID fieldID, jshort value);
void jniSetStaticIntField(jclass clazz, jfieldID fieldID, jint value);
void jniSetStaticLongField(jclass clazz, jfieldID fieldID, jlong value);
void jniSetStaticFloatField(jclass clazz, jfieldID fieldID, jfloat value);
void jniSetStaticDoubleField(jclass clazz, jfieldID fieldID, jdouble value);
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
jbooleanArray jniNewBooleanArray(jsize len);
jbyteArray jniNewByteArray(jsize len);
jcharArray jniNewCharArray(jsize len);
jshortArray jniNewShortArray(jsize len);
jintArray jniNewIntArray(jsize len);
jlongArray jniNewLongArray(jsize len);
jfloatArray jniNewFloatArray(jsize len);
jdoubleArray jniNewDoubleArray(jsize len);
jboolean* jniGetBooleanArrayElements(jbooleanArray array, jboolean* isCopy);
jbyte* jniGetByteArrayElements(jbyteArray array, jboolean* isCopy);
jchar* jniGetCharArrayElements(jcharArray array, jboolean* isCopy);
jshort* jniGetShortArrayElements(jshortArray array, jboolean* isCopy);
jint* jniGetIntArrayElements(jintArray array, jboolean* isCopy);
jlong* jniGetLongArrayElements(jlongArray array, jboolean* isCopy);
jfloat* jniGetFloatArrayElements(jfloatArray array, jboolean* isCopy);
jdouble* jniGetDoubleArrayElements(jdoubleArray array, jboolean* isCopy);
void jniReleaseBooleanArrayElements(jbooleanArray array, jboolean* elems, jint mode);
void jniReleaseByteArrayElements(jbyteArray array, jbyte* elems, jint mode);
void jniReleaseCharArrayElements(jcharArray array, jchar* elems, jint mode);
void jniReleaseShortArrayElements(jshortArray array, jshort* elems, jint mode);
void jniReleaseIntArrayElements(jintArray array, jint* elems, jint mode);
void jniReleaseLongArrayElements(jlongArray array, jlong* elems, jint mode);
void jniReleaseFloatArrayElements(jfloatArray array, jfloat* elems, jint mode);
void jniReleaseDoubleArrayElements(jdoubleArray array, jdouble* elems, jint mode);
void jniGetBooleanArrayRegion(jbooleanArray array, jsize start, jsize l, jboolean* buf);
void jniGetByteArrayRegion(jbyteArray array, jsize start, jsize len, jbyte* buf);
void jniGetCharArrayRegion(jcharArray array, jsize start, jsize len, jchar* buf);
void jniGetShortArrayRegion(jshortArray array, jsize start, jsize len, jshort* buf);
void jniGetIntArrayRegion(jintArray array, jsize start, jsize len, jint* buf);
void jniGetLongArrayRegion(jlongArray array, jsize start, jsize len, jlong* buf);
void jniGetFloatArrayRegion(jfloatArray array, jsize start, jsize len, jfloat* buf);
void jniGetDoubleArrayRegion(jdoubleArray array, jsize start, jsize len, jdouble* buf);
void jniSetBooleanArrayRegion(jbooleanArray array, jsize start, jsize l, const jboolean* buf);
void jniSetByteArrayRegion(jbyteArray array, jsize start, jsize len, const jbyte* buf);
void jniSetCharArrayRegion(jcharArray array, jsize start, jsize len, const jchar* buf);
void jniSetShortArrayRegion(jshortArray array, jsize start, jsize len, const jshort* buf);
void jniSetIntArrayRegion(jintArray array, jsize start, jsize len, const jint* buf);
void jniSetLongArrayRegion(jlongArray array, jsize start, jsize len, const jlong* buf);
void jniSetFloatArrayRegion(jfloatArray array, jsize start, jsize len, const jfloat* buf);
void jniSetDoubleArrayRegion(jdoubleArray array, jsize start, jsize len, const jdouble* buf);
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
