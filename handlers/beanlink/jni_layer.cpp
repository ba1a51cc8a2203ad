#include "handlers/beanlink/jni_layer.h"

#include <cstdlib>

#include "handlers/beanlink/beanlink_module.h"

namespace beanlink {

jint jniGetVersion() {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->GetVersion(env);
}

jclass jniDefineClass(const char* name, jobject loader, const jbyte* buf, jsize len) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->DefineClass(env, name, loader, buf, len);
}

jclass jniFindClass(const char* name) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->FindClass(env, name);
}

jmethodID jniFromReflectedMethod(jobject method) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->FromReflectedMethod(env, method);
}

jfieldID jniFromReflectedField(jobject field) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->FromReflectedField(env, field);
}

jobject jniToReflectedMethod(jclass cls, jmethodID methodID, jboolean isStatic) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->ToReflectedMethod(env, cls, methodID, isStatic);
}

jclass jniGetSuperclass(jclass sub) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->GetSuperclass(env, sub);
}

jboolean jniIsAssignableFrom(jclass sub, jclass sup) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->IsAssignableFrom(env, sub, sup);
}

jobject jniToReflectedField(jclass cls, jfieldID fieldID, jboolean isStatic) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->ToReflectedField(env, cls, fieldID, isStatic);
}

jint jniThrow(jthrowable obj) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->Throw(env, obj);
}

jint jniThrowNew(jclass clazz, const char* msg) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->ThrowNew(env, clazz, msg);
}

jthrowable jniExceptionOccurred() {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->ExceptionOccurred(env);
}

void jniExceptionDescribe() {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->ExceptionDescribe(env);
}

void jniExceptionClear() {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->ExceptionClear(env);
}

void jniFatalError(const char* msg) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->FatalError(env, msg);
}

jint jniPushLocalFrame(jint capacity) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->PushLocalFrame(env, capacity);
}

jobject jniPopLocalFrame(jobject result) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->PopLocalFrame(env, result);
}

jobject jniNewGlobalRef(jobject lobj) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->NewGlobalRef(env, lobj);
}

void jniDeleteGlobalRef(jobject gref) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->DeleteGlobalRef(env, gref);
}

void jniDeleteLocalRef(jobject obj) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->DeleteLocalRef(env, obj);
}

jboolean jniIsSameObject(jobject obj1, jobject obj2) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->IsSameObject(env, obj1, obj2);
}

jobject jniNewLocalRef(jobject ref) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->NewLocalRef(env, ref);
}

jint jniEnsureLocalCapacity(jint capacity) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->EnsureLocalCapacity(env, capacity);
}

jobject jniAllocObject(jclass clazz) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->AllocObject(env, clazz);
}

jobject jniNewObject(jclass clazz, jmethodID methodID, ...) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    va_list list;
    va_start(list, methodID);
    jobject result = env->functions->NewObjectV(env, clazz, methodID, list);
    va_end(list);
    return result;
}

jobject jniNewObjectV(jclass clazz, jmethodID methodID, va_list args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->NewObjectV(env, clazz, methodID, args);
}

jobject jniNewObjectA(jclass clazz, jmethodID methodID, const jvalue* args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->NewObjectA(env, clazz, methodID, args);
}

jclass jniGetObjectClass(jobject obj) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->GetObjectClass(env, obj);
}

jboolean jniIsInstanceOf(jobject obj, jclass clazz) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->IsInstanceOf(env, obj, clazz);
}

jmethodID jniGetMethodID(jclass clazz, const char* name, const char* sig) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->GetMethodID(env, clazz, name, sig);
}

jobject jniCallObjectMethod(jobject obj, jmethodID methodID, ...) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    va_list list;
    va_start(list, methodID);
    jobject result = env->functions->CallObjectMethodV(env, obj, methodID, list);
    va_end(list);
    return result;
}

jobject jniCallObjectMethodV(jobject obj, jmethodID methodID, va_list args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->CallObjectMethodV(env, obj, methodID, args);
}

jobject jniCallObjectMethodA(jobject obj, jmethodID methodID, const jvalue* args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->CallObjectMethodA(env, obj, methodID, args);
}

jboolean jniCallBooleanMethod(jobject obj, jmethodID methodID, ...) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    va_list list;
    va_start(list, methodID);
    jboolean result = env->functions->CallBooleanMethodV(env, obj, methodID, list);
    va_end(list);
    return result;
}

jboolean jniCallBooleanMethodV(jobject obj, jmethodID methodID, va_list args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallBooleanMethodV(env, obj, methodID, args);
}

jboolean jniCallBooleanMethodA(jobject obj, jmethodID methodID, const jvalue* args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallBooleanMethodA(env, obj, methodID, args);
}

jbyte jniCallByteMethod(jobject obj, jmethodID methodID, ...) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    va_list list;
    va_start(list, methodID);
    jbyte result = env->functions->CallByteMethodV(env, obj, methodID, list);
    va_end(list);
    return result;
}

jbyte jniCallByteMethodV(jobject obj, jmethodID methodID, va_list args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallByteMethodV(env, obj, methodID, args);
}

jbyte jniCallByteMethodA(jobject obj, jmethodID methodID, const jvalue* args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallByteMethodA(env, obj, methodID, args);
}

jchar jniCallCharMethod(jobject obj, jmethodID methodID, ...) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    va_list list;
    va_start(list, methodID);
    jchar result = env->functions->CallCharMethodV(env, obj, methodID, list);
    va_end(list);
    return result;
}

jchar jniCallCharMethodV(jobject obj, jmethodID methodID, va_list args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallCharMethodV(env, obj, methodID, args);
}

jchar jniCallCharMethodA(jobject obj, jmethodID methodID, const jvalue* args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallCharMethodA(env, obj, methodID, args);
}

jshort jniCallShortMethod(jobject obj, jmethodID methodID, ...) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    va_list list;
    va_start(list, methodID);
    jshort result = env->functions->CallShortMethodV(env, obj, methodID, list);
    va_end(list);
    return result;
}

jshort jniCallShortMethodV(jobject obj, jmethodID methodID, va_list args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallShortMethodV(env, obj, methodID, args);
}

jshort jniCallShortMethodA(jobject obj, jmethodID methodID, const jvalue* args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallShortMethodA(env, obj, methodID, args);
}

jint jniCallIntMethod(jobject obj, jmethodID methodID, ...) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    va_list list;
    va_start(list, methodID);
    jint result = env->functions->CallIntMethodV(env, obj, methodID, list);
    va_end(list);
    return result;
}

jint jniCallIntMethodV(jobject obj, jmethodID methodID, va_list args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallIntMethodV(env, obj, methodID, args);
}

jint jniCallIntMethodA(jobject obj, jmethodID methodID, const jvalue* args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallIntMethodA(env, obj, methodID, args);
}

jlong jniCallLongMethod(jobject obj, jmethodID methodID, ...) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    va_list list;
    va_start(list, methodID);
    jlong result = env->functions->CallLongMethodV(env, obj, methodID, list);
    va_end(list);
    return result;
}

jlong jniCallLongMethodV(jobject obj, jmethodID methodID, va_list args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallLongMethodV(env, obj, methodID, args);
}

jlong jniCallLongMethodA(jobject obj, jmethodID methodID, const jvalue* args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallLongMethodA(env, obj, methodID, args);
}

jfloat jniCallFloatMethod(jobject obj, jmethodID methodID, ...) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    va_list list;
    va_start(list, methodID);
    jfloat result = env->functions->CallFloatMethodV(env, obj, methodID, list);
    va_end(list);
    return result;
}

jfloat jniCallFloatMethodV(jobject obj, jmethodID methodID, va_list args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallFloatMethodV(env, obj, methodID, args);
}

jfloat jniCallFloatMethodA(jobject obj, jmethodID methodID, const jvalue* args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallFloatMethodA(env, obj, methodID, args);
}

jdouble jniCallDoubleMethod(jobject obj, jmethodID methodID, ...) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    va_list list;
    va_start(list, methodID);
    jdouble result = env->functions->CallDoubleMethodV(env, obj, methodID, list);
    va_end(list);
    return result;
}

jdouble jniCallDoubleMethodV(jobject obj, jmethodID methodID, va_list args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallDoubleMethodV(env, obj, methodID, args);
}

jdouble jniCallDoubleMethodA(jobject obj, jmethodID methodID, const jvalue* args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallDoubleMethodA(env, obj, methodID, args);
}

void jniCallVoidMethod(jobject obj, jmethodID methodID, ...) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    va_list list;
    va_start(list, methodID);
    env->functions->CallVoidMethodV(env, obj, methodID, list);
    va_end(list);
}

void jniCallVoidMethodV(jobject obj, jmethodID methodID, va_list args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->CallVoidMethodV(env, obj, methodID, args);
}

void jniCallVoidMethodA(jobject obj, jmethodID methodID, const jvalue* args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->CallVoidMethodA(env, obj, methodID, args);
}

jobject jniCallNonvirtualObjectMethod(jobject obj, jclass clazz, jmethodID methodID, ...) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    va_list list;
    va_start(list, methodID);
    jobject result = env->functions->CallNonvirtualObjectMethodV(env, obj, clazz, methodID, list);
    va_end(list);
    return result;
}

jobject jniCallNonvirtualObjectMethodV(jobject obj, jclass clazz, jmethodID methodID,
                                       va_list args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->CallNonvirtualObjectMethodV(env, obj, clazz, methodID, args);
}

jobject jniCallNonvirtualObjectMethodA(jobject obj, jclass clazz, jmethodID methodID,
                                       const jvalue* args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->CallNonvirtualObjectMethodA(env, obj, clazz, methodID, args);
}

jboolean jniCallNonvirtualBooleanMethod(jobject obj, jclass clazz, jmethodID methodID, ...) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    va_list list;
    va_start(list, methodID);
    jboolean result = env->functions->CallNonvirtualBooleanMethodV(env, obj, clazz, methodID, list);
    va_end(list);
    return result;
}

jboolean jniCallNonvirtualBooleanMethodV(jobject obj, jclass clazz, jmethodID methodID,
                                         va_list args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallNonvirtualBooleanMethodV(env, obj, clazz, methodID, args);
}

jboolean jniCallNonvirtualBooleanMethodA(jobject obj, jclass clazz, jmethodID methodID,
                                         const jvalue* args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallNonvirtualBooleanMethodA(env, obj, clazz, methodID, args);
}

jbyte jniCallNonvirtualByteMethod(jobject obj, jclass clazz, jmethodID methodID, ...) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    va_list list;
    va_start(list, methodID);
    jbyte result = env->functions->CallNonvirtualByteMethodV(env, obj, clazz, methodID, list);
    va_end(list);
    return result;
}

jbyte jniCallNonvirtualByteMethodV(jobject obj, jclass clazz, jmethodID methodID, va_list args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallNonvirtualByteMethodV(env, obj, clazz, methodID, args);
}

jbyte jniCallNonvirtualByteMethodA(jobject obj, jclass clazz, jmethodID methodID,
                                   const jvalue* args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallNonvirtualByteMethodA(env, obj, clazz, methodID, args);
}

jchar jniCallNonvirtualCharMethod(jobject obj, jclass clazz, jmethodID methodID, ...) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    va_list list;
    va_start(list, methodID);
    jchar result = env->functions->CallNonvirtualCharMethodV(env, obj, clazz, methodID, list);
    va_end(list);
    return result;
}

jchar jniCallNonvirtualCharMethodV(jobject obj, jclass clazz, jmethodID methodID, va_list args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallNonvirtualCharMethodV(env, obj, clazz, methodID, args);
}

jchar jniCallNonvirtualCharMethodA(jobject obj, jclass clazz, jmethodID methodID,
                                   const jvalue* args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallNonvirtualCharMethodA(env, obj, clazz, methodID, args);
}

jshort jniCallNonvirtualShortMethod(jobject obj, jclass clazz, jmethodID methodID, ...) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    va_list list;
    va_start(list, methodID);
    jshort result = env->functions->CallNonvirtualShortMethodV(env, obj, clazz, methodID, list);
    va_end(list);
    return result;
}

jshort jniCallNonvirtualShortMethodV(jobject obj, jclass clazz, jmethodID methodID, va_list args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallNonvirtualShortMethodV(env, obj, clazz, methodID, args);
}

jshort jniCallNonvirtualShortMethodA(jobject obj, jclass clazz, jmethodID methodID,
                                     const jvalue* args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallNonvirtualShortMethodA(env, obj, clazz, methodID, args);
}

jint jniCallNonvirtualIntMethod(jobject obj, jclass clazz, jmethodID methodID, ...) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    va_list list;
    va_start(list, methodID);
    jint result = env->functions->CallNonvirtualIntMethodV(env, obj, clazz, methodID, list);
    va_end(list);
    return result;
}

jint jniCallNonvirtualIntMethodV(jobject obj, jclass clazz, jmethodID methodID, va_list args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallNonvirtualIntMethodV(env, obj, clazz, methodID, args);
}

jint jniCallNonvirtualIntMethodA(jobject obj, jclass clazz, jmethodID methodID,
                                 const jvalue* args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallNonvirtualIntMethodA(env, obj, clazz, methodID, args);
}

jlong jniCallNonvirtualLongMethod(jobject obj, jclass clazz, jmethodID methodID, ...) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    va_list list;
    va_start(list, methodID);
    jlong result = env->functions->CallNonvirtualLongMethodV(env, obj, clazz, methodID, list);
    va_end(list);
    return result;
}

jlong jniCallNonvirtualLongMethodV(jobject obj, jclass clazz, jmethodID methodID, va_list args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallNonvirtualLongMethodV(env, obj, clazz, methodID, args);
}

jlong jniCallNonvirtualLongMethodA(jobject obj, jclass clazz, jmethodID methodID,
                                   const jvalue* args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallNonvirtualLongMethodA(env, obj, clazz, methodID, args);
}

jfloat jniCallNonvirtualFloatMethod(jobject obj, jclass clazz, jmethodID methodID, ...) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    va_list list;
    va_start(list, methodID);
    jfloat result = env->functions->CallNonvirtualFloatMethodV(env, obj, clazz, methodID, list);
    va_end(list);
    return result;
}

jfloat jniCallNonvirtualFloatMethodV(jobject obj, jclass clazz, jmethodID methodID, va_list args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallNonvirtualFloatMethodV(env, obj, clazz, methodID, args);
}

jfloat jniCallNonvirtualFloatMethodA(jobject obj, jclass clazz, jmethodID methodID,
                                     const jvalue* args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallNonvirtualFloatMethodA(env, obj, clazz, methodID, args);
}

jdouble jniCallNonvirtualDoubleMethod(jobject obj, jclass clazz, jmethodID methodID, ...) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    va_list list;
    va_start(list, methodID);
    jdouble result = env->functions->CallNonvirtualDoubleMethodV(env, obj, clazz, methodID, list);
    va_end(list);
    return result;
}

jdouble jniCallNonvirtualDoubleMethodV(jobject obj, jclass clazz, jmethodID methodID,
                                       va_list args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallNonvirtualDoubleMethodV(env, obj, clazz, methodID, args);
}

jdouble jniCallNonvirtualDoubleMethodA(jobject obj, jclass clazz, jmethodID methodID,
                                       const jvalue* args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallNonvirtualDoubleMethodA(env, obj, clazz, methodID, args);
}

void jniCallNonvirtualVoidMethod(jobject obj, jclass clazz, jmethodID methodID, ...) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    va_list list;
    va_start(list, methodID);
    env->functions->CallNonvirtualVoidMethodV(env, obj, clazz, methodID, list);
    va_end(list);
}

void jniCallNonvirtualVoidMethodV(jobject obj, jclass clazz, jmethodID methodID, va_list args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->CallNonvirtualVoidMethodV(env, obj, clazz, methodID, args);
}

void jniCallNonvirtualVoidMethodA(jobject obj, jclass clazz, jmethodID methodID,
                                  const jvalue* args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->CallNonvirtualVoidMethodA(env, obj, clazz, methodID, args);
}

jfieldID jniGetFieldID(jclass clazz, const char* name, const char* sig) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->GetFieldID(env, clazz, name, sig);
}

jobject jniGetObjectField(jobject obj, jfieldID fieldID) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->GetObjectField(env, obj, fieldID);
}

jboolean jniGetBooleanField(jobject obj, jfieldID fieldID) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->GetBooleanField(env, obj, fieldID);
}

jbyte jniGetByteField(jobject obj, jfieldID fieldID) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->GetByteField(env, obj, fieldID);
}

jchar jniGetCharField(jobject obj, jfieldID fieldID) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->GetCharField(env, obj, fieldID);
}

jshort jniGetShortField(jobject obj, jfieldID fieldID) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->GetShortField(env, obj, fieldID);
}

jint jniGetIntField(jobject obj, jfieldID fieldID) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->GetIntField(env, obj, fieldID);
}

jlong jniGetLongField(jobject obj, jfieldID fieldID) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->GetLongField(env, obj, fieldID);
}

jfloat jniGetFloatField(jobject obj, jfieldID fieldID) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->GetFloatField(env, obj, fieldID);
}

jdouble jniGetDoubleField(jobject obj, jfieldID fieldID) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->GetDoubleField(env, obj, fieldID);
}

void jniSetObjectField(jobject obj, jfieldID fieldID, jobject val) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->SetObjectField(env, obj, fieldID, val);
}

void jniSetBooleanField(jobject obj, jfieldID fieldID, jboolean val) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->SetBooleanField(env, obj, fieldID, val);
}

void jniSetByteField(jobject obj, jfieldID fieldID, jbyte val) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->SetByteField(env, obj, fieldID, val);
}

void jniSetCharField(jobject obj, jfieldID fieldID, jchar val) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->SetCharField(env, obj, fieldID, val);
}

void jniSetShortField(jobject obj, jfieldID fieldID, jshort val) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->SetShortField(env, obj, fieldID, val);
}

void jniSetIntField(jobject obj, jfieldID fieldID, jint val) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->SetIntField(env, obj, fieldID, val);
}

void jniSetLongField(jobject obj, jfieldID fieldID, jlong val) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->SetLongField(env, obj, fieldID, val);
}

void jniSetFloatField(jobject obj, jfieldID fieldID, jfloat val) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->SetFloatField(env, obj, fieldID, val);
}

void jniSetDoubleField(jobject obj, jfieldID fieldID, jdouble val) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->SetDoubleField(env, obj, fieldID, val);
}

jmethodID jniGetStaticMethodID(jclass clazz, const char* name, const char* sig) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->GetStaticMethodID(env, clazz, name, sig);
}

jobject jniCallStaticObjectMethod(jclass clazz, jmethodID methodID, ...) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    va_list list;
    va_start(list, methodID);
    jobject result = env->functions->CallStaticObjectMethodV(env, clazz, methodID, list);
    va_end(list);
    return result;
}

jobject jniCallStaticObjectMethodV(jclass clazz, jmethodID methodID, va_list args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->CallStaticObjectMethodV(env, clazz, methodID, args);
}

jobject jniCallStaticObjectMethodA(jclass clazz, jmethodID methodID, const jvalue* args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->CallStaticObjectMethodA(env, clazz, methodID, args);
}

jboolean jniCallStaticBooleanMethod(jclass clazz, jmethodID methodID, ...) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    va_list list;
    va_start(list, methodID);
    jboolean result = env->functions->CallStaticBooleanMethodV(env, clazz, methodID, list);
    va_end(list);
    return result;
}

jboolean jniCallStaticBooleanMethodV(jclass clazz, jmethodID methodID, va_list args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallStaticBooleanMethodV(env, clazz, methodID, args);
}

jboolean jniCallStaticBooleanMethodA(jclass clazz, jmethodID methodID, const jvalue* args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallStaticBooleanMethodA(env, clazz, methodID, args);
}

jbyte jniCallStaticByteMethod(jclass clazz, jmethodID methodID, ...) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    va_list list;
    va_start(list, methodID);
    jbyte result = env->functions->CallStaticByteMethodV(env, clazz, methodID, list);
    va_end(list);
    return result;
}

jbyte jniCallStaticByteMethodV(jclass clazz, jmethodID methodID, va_list args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallStaticByteMethodV(env, clazz, methodID, args);
}

jbyte jniCallStaticByteMethodA(jclass clazz, jmethodID methodID, const jvalue* args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallStaticByteMethodA(env, clazz, methodID, args);
}

jchar jniCallStaticCharMethod(jclass clazz, jmethodID methodID, ...) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    va_list list;
    va_start(list, methodID);
    jchar result = env->functions->CallStaticCharMethodV(env, clazz, methodID, list);
    va_end(list);
    return result;
}

jchar jniCallStaticCharMethodV(jclass clazz, jmethodID methodID, va_list args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallStaticCharMethodV(env, clazz, methodID, args);
}

jchar jniCallStaticCharMethodA(jclass clazz, jmethodID methodID, const jvalue* args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallStaticCharMethodA(env, clazz, methodID, args);
}

jshort jniCallStaticShortMethod(jclass clazz, jmethodID methodID, ...) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    va_list list;
    va_start(list, methodID);
    jshort result = env->functions->CallStaticShortMethodV(env, clazz, methodID, list);
    va_end(list);
    return result;
}

jshort jniCallStaticShortMethodV(jclass clazz, jmethodID methodID, va_list args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallStaticShortMethodV(env, clazz, methodID, args);
}

jshort jniCallStaticShortMethodA(jclass clazz, jmethodID methodID, const jvalue* args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallStaticShortMethodA(env, clazz, methodID, args);
}

jint jniCallStaticIntMethod(jclass clazz, jmethodID methodID, ...) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    va_list list;
    va_start(list, methodID);
    jint result = env->functions->CallStaticIntMethodV(env, clazz, methodID, list);
    va_end(list);
    return result;
}

jint jniCallStaticIntMethodV(jclass clazz, jmethodID methodID, va_list args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallStaticIntMethodV(env, clazz, methodID, args);
}

jint jniCallStaticIntMethodA(jclass clazz, jmethodID methodID, const jvalue* args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallStaticIntMethodA(env, clazz, methodID, args);
}

jlong jniCallStaticLongMethod(jclass clazz, jmethodID methodID, ...) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    va_list list;
    va_start(list, methodID);
    jlong result = env->functions->CallStaticLongMethodV(env, clazz, methodID, list);
    va_end(list);
    return result;
}

jlong jniCallStaticLongMethodV(jclass clazz, jmethodID methodID, va_list args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallStaticLongMethodV(env, clazz, methodID, args);
}

jlong jniCallStaticLongMethodA(jclass clazz, jmethodID methodID, const jvalue* args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallStaticLongMethodA(env, clazz, methodID, args);
}

jfloat jniCallStaticFloatMethod(jclass clazz, jmethodID methodID, ...) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    va_list list;
    va_start(list, methodID);
    jfloat result = env->functions->CallStaticFloatMethodV(env, clazz, methodID, list);
    va_end(list);
    return result;
}

jfloat jniCallStaticFloatMethodV(jclass clazz, jmethodID methodID, va_list args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallStaticFloatMethodV(env, clazz, methodID, args);
}

jfloat jniCallStaticFloatMethodA(jclass clazz, jmethodID methodID, const jvalue* args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallStaticFloatMethodA(env, clazz, methodID, args);
}

jdouble jniCallStaticDoubleMethod(jclass clazz, jmethodID methodID, ...) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    va_list list;
    va_start(list, methodID);
    jdouble result = env->functions->CallStaticDoubleMethodV(env, clazz, methodID, list);
    va_end(list);
    return result;
}

jdouble jniCallStaticDoubleMethodV(jclass clazz, jmethodID methodID, va_list args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallStaticDoubleMethodV(env, clazz, methodID, args);
}

jdouble jniCallStaticDoubleMethodA(jclass clazz, jmethodID methodID, const jvalue* args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->CallStaticDoubleMethodA(env, clazz, methodID, args);
}

void jniCallStaticVoidMethod(jclass cls, jmethodID methodID, ...) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    va_list list;
    va_start(list, methodID);
    env->functions->CallStaticVoidMethodV(env, cls, methodID, list);
    va_end(list);
}

void jniCallStaticVoidMethodV(jclass cls, jmethodID methodID, va_list args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->CallStaticVoidMethodV(env, cls, methodID, args);
}

void jniCallStaticVoidMethodA(jclass cls, jmethodID methodID, const jvalue* args) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->CallStaticVoidMethodA(env, cls, methodID, args);
}

jfieldID jniGetStaticFieldID(jclass clazz, const char* name, const char* sig) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->GetStaticFieldID(env, clazz, name, sig);
}

jobject jniGetStaticObjectField(jclass clazz, jfieldID fieldID) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->GetStaticObjectField(env, clazz, fieldID);
}

jboolean jniGetStaticBooleanField(jclass clazz, jfieldID fieldID) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->GetStaticBooleanField(env, clazz, fieldID);
}

jbyte jniGetStaticByteField(jclass clazz, jfieldID fieldID) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->GetStaticByteField(env, clazz, fieldID);
}

jchar jniGetStaticCharField(jclass clazz, jfieldID fieldID) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->GetStaticCharField(env, clazz, fieldID);
}

jshort jniGetStaticShortField(jclass clazz, jfieldID fieldID) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->GetStaticShortField(env, clazz, fieldID);
}

jint jniGetStaticIntField(jclass clazz, jfieldID fieldID) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->GetStaticIntField(env, clazz, fieldID);
}

jlong jniGetStaticLongField(jclass clazz, jfieldID fieldID) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->GetStaticLongField(env, clazz, fieldID);
}

jfloat jniGetStaticFloatField(jclass clazz, jfieldID fieldID) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->GetStaticFloatField(env, clazz, fieldID);
}

jdouble jniGetStaticDoubleField(jclass clazz, jfieldID fieldID) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->GetStaticDoubleField(env, clazz, fieldID);
}

void jniSetStaticObjectField(jclass clazz, jfieldID fieldID, jobject value) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->SetStaticObjectField(env, clazz, fieldID, value);
}

void jniSetStaticBooleanField(jclass clazz, jfieldID fieldID, jboolean value) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->SetStaticBooleanField(env, clazz, fieldID, value);
}

void jniSetStaticByteField(jclass clazz, jfieldID fieldID, jbyte value) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->SetStaticByteField(env, clazz, fieldID, value);
}

void jniSetStaticCharField(jclass clazz, jfieldID fieldID, jchar value) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->SetStaticCharField(env, clazz, fieldID, value);
}

void jniSetStaticShortField(jclass clazz, jfieldID fieldID, jshort value) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->SetStaticShortField(env, clazz, fieldID, value);
}

void jniSetStaticIntField(jclass clazz, jfieldID fieldID, jint value) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->SetStaticIntField(env, clazz, fieldID, value);
}

void jniSetStaticLongField(jclass clazz, jfieldID fieldID, jlong value) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->SetStaticLongField(env, clazz, fieldID, value);
}

void jniSetStaticFloatField(jclass clazz, jfieldID fieldID, jfloat value) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->SetStaticFloatField(env, clazz, fieldID, value);
}

void jniSetStaticDoubleField(jclass clazz, jfieldID fieldID, jdouble value) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->SetStaticDoubleField(env, clazz, fieldID, value);
}

jstring jniNewString(const jchar* unicode, jsize len) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->NewString(env, unicode, len);
}

jsize jniGetStringLength(jstring str) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->GetStringLength(env, str);
}

const jchar* jniGetStringChars(jstring str, jboolean* isCopy) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->GetStringChars(env, str, isCopy);
}

void jniReleaseStringChars(jstring str, const jchar* chars) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->ReleaseStringChars(env, str, chars);
}

jstring jniNewStringUTF(const char* utf) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->NewStringUTF(env, utf);
}

jsize jniGetStringUTFLength(jstring str) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->GetStringUTFLength(env, str);
}

const char* jniGetStringUTFChars(jstring str, jboolean* isCopy) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->GetStringUTFChars(env, str, isCopy);
}

void jniReleaseStringUTFChars(jstring str, const char* chars) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->ReleaseStringUTFChars(env, str, chars);
}

jsize jniGetArrayLength(jarray array) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->GetArrayLength(env, array);
}

jobjectArray jniNewObjectArray(jsize len, jclass clazz, jobject init) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->NewObjectArray(env, len, clazz, init);
}

jobject jniGetObjectArrayElement(jobjectArray array, jsize index) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->GetObjectArrayElement(env, array, index);
}

void jniSetObjectArrayElement(jobjectArray array, jsize index, jobject val) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->SetObjectArrayElement(env, array, index, val);
}

jbooleanArray jniNewBooleanArray(jsize len) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->NewBooleanArray(env, len);
}

jbyteArray jniNewByteArray(jsize len) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->NewByteArray(env, len);
}

jcharArray jniNewCharArray(jsize len) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->NewCharArray(env, len);
}

jshortArray jniNewShortArray(jsize len) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->NewShortArray(env, len);
}

jintArray jniNewIntArray(jsize len) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->NewIntArray(env, len);
}

jlongArray jniNewLongArray(jsize len) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->NewLongArray(env, len);
}

jfloatArray jniNewFloatArray(jsize len) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->NewFloatArray(env, len);
}

jdoubleArray jniNewDoubleArray(jsize len) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->NewDoubleArray(env, len);
}

jboolean* jniGetBooleanArrayElements(jbooleanArray array, jboolean* isCopy) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->GetBooleanArrayElements(env, array, isCopy);
}

jbyte* jniGetByteArrayElements(jbyteArray array, jboolean* isCopy) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->GetByteArrayElements(env, array, isCopy);
}

jchar* jniGetCharArrayElements(jcharArray array, jboolean* isCopy) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->GetCharArrayElements(env, array, isCopy);
}

jshort* jniGetShortArrayElements(jshortArray array, jboolean* isCopy) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->GetShortArrayElements(env, array, isCopy);
}

jint* jniGetIntArrayElements(jintArray array, jboolean* isCopy) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->GetIntArrayElements(env, array, isCopy);
}

jlong* jniGetLongArrayElements(jlongArray array, jboolean* isCopy) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->GetLongArrayElements(env, array, isCopy);
}

jfloat* jniGetFloatArrayElements(jfloatArray array, jboolean* isCopy) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->GetFloatArrayElements(env, array, isCopy);
}

jdouble* jniGetDoubleArrayElements(jdoubleArray array, jboolean* isCopy) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->GetDoubleArrayElements(env, array, isCopy);
}

void jniReleaseBooleanArrayElements(jbooleanArray array, jboolean* elems, jint mode) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->ReleaseBooleanArrayElements(env, array, elems, mode);
}

void jniReleaseByteArrayElements(jbyteArray array, jbyte* elems, jint mode) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->ReleaseByteArrayElements(env, array, elems, mode);
}

void jniReleaseCharArrayElements(jcharArray array, jchar* elems, jint mode) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->ReleaseCharArrayElements(env, array, elems, mode);
}

void jniReleaseShortArrayElements(jshortArray array, jshort* elems, jint mode) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->ReleaseShortArrayElements(env, array, elems, mode);
}

void jniReleaseIntArrayElements(jintArray array, jint* elems, jint mode) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->ReleaseIntArrayElements(env, array, elems, mode);
}

void jniReleaseLongArrayElements(jlongArray array, jlong* elems, jint mode) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->ReleaseLongArrayElements(env, array, elems, mode);
}

void jniReleaseFloatArrayElements(jfloatArray array, jfloat* elems, jint mode) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->ReleaseFloatArrayElements(env, array, elems, mode);
}

void jniReleaseDoubleArrayElements(jdoubleArray array, jdouble* elems, jint mode) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->ReleaseDoubleArrayElements(env, array, elems, mode);
}

void jniGetBooleanArrayRegion(jbooleanArray array, jsize start, jsize l, jboolean* buf) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->GetBooleanArrayRegion(env, array, start, l, buf);
}

void jniGetByteArrayRegion(jbyteArray array, jsize start, jsize len, jbyte* buf) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->GetByteArrayRegion(env, array, start, len, buf);
}

void jniGetCharArrayRegion(jcharArray array, jsize start, jsize len, jchar* buf) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->GetCharArrayRegion(env, array, start, len, buf);
}

void jniGetShortArrayRegion(jshortArray array, jsize start, jsize len, jshort* buf) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->GetShortArrayRegion(env, array, start, len, buf);
}

void jniGetIntArrayRegion(jintArray array, jsize start, jsize len, jint* buf) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->GetIntArrayRegion(env, array, start, len, buf);
}

void jniGetLongArrayRegion(jlongArray array, jsize start, jsize len, jlong* buf) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->GetLongArrayRegion(env, array, start, len, buf);
}

void jniGetFloatArrayRegion(jfloatArray array, jsize start, jsize len, jfloat* buf) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->GetFloatArrayRegion(env, array, start, len, buf);
}

void jniGetDoubleArrayRegion(jdoubleArray array, jsize start, jsize len, jdouble* buf) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->GetDoubleArrayRegion(env, array, start, len, buf);
}

void jniSetBooleanArrayRegion(jbooleanArray array, jsize start, jsize l, const jboolean* buf) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->SetBooleanArrayRegion(env, array, start, l, buf);
}

void jniSetByteArrayRegion(jbyteArray array, jsize start, jsize len, const jbyte* buf) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->SetByteArrayRegion(env, array, start, len, buf);
}

void jniSetCharArrayRegion(jcharArray array, jsize start, jsize len, const jchar* buf) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->SetCharArrayRegion(env, array, start, len, buf);
}

void jniSetShortArrayRegion(jshortArray array, jsize start, jsize len, const jshort* buf) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->SetShortArrayRegion(env, array, start, len, buf);
}

void jniSetIntArrayRegion(jintArray array, jsize start, jsize len, const jint* buf) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->SetIntArrayRegion(env, array, start, len, buf);
}

void jniSetLongArrayRegion(jlongArray array, jsize start, jsize len, const jlong* buf) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->SetLongArrayRegion(env, array, start, len, buf);
}

void jniSetFloatArrayRegion(jfloatArray array, jsize start, jsize len, const jfloat* buf) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->SetFloatArrayRegion(env, array, start, len, buf);
}

void jniSetDoubleArrayRegion(jdoubleArray array, jsize start, jsize len, const jdouble* buf) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->SetDoubleArrayRegion(env, array, start, len, buf);
}

jint jniRegisterNatives(jclass clazz, const JNINativeMethod* methods, jint nMethods) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->RegisterNatives(env, clazz, methods, nMethods);
}

jint jniUnregisterNatives(jclass clazz) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->UnregisterNatives(env, clazz);
}

jint jniMonitorEnter(jobject obj) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->MonitorEnter(env, obj);
}

jint jniMonitorExit(jobject obj) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->MonitorExit(env, obj);
}

jint jniGetJavaVM(JavaVM** vm) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->GetJavaVM(env, vm);
}

void jniGetStringRegion(jstring str, jsize start, jsize len, jchar* buf) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->GetStringRegion(env, str, start, len, buf);
}

void jniGetStringUTFRegion(jstring str, jsize start, jsize len, char* buf) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->GetStringUTFRegion(env, str, start, len, buf);
}

void* jniGetPrimitiveArrayCritical(jarray array, jboolean* isCopy) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->GetPrimitiveArrayCritical(env, array, isCopy);
}

void jniReleasePrimitiveArrayCritical(jarray array, void* carray, jint mode) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->ReleasePrimitiveArrayCritical(env, array, carray, mode);
}

const jchar* jniGetStringCritical(jstring string, jboolean* isCopy) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->GetStringCritical(env, string, isCopy);
}

void jniReleaseStringCritical(jstring string, const jchar* cstring) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->ReleaseStringCritical(env, string, cstring);
}

jweak jniNewWeakGlobalRef(jobject obj) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return nullptr;
    }
    return env->functions->NewWeakGlobalRef(env, obj);
}

void jniDeleteWeakGlobalRef(jweak ref) {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return;
    }
    env->functions->DeleteWeakGlobalRef(env, ref);
}

jboolean jniExceptionCheck() {
    JNIEnv* env = CurrentThreadEnv();
    if (env == nullptr) {
        return 0;
    }
    return env->functions->ExceptionCheck(env);
}

// ---- Method-call table ----

namespace {

template <class Function>
JniCallEntry Entry(Function function) {
    return reinterpret_cast<JniCallEntry>(function);
}

template <class Result>
Result Call(JniCallEntry entry, JNIEnv* env, jobject object, jmethodID method,
            const jvalue* arguments) {
    using Function = Result(JNICALL*)(JNIEnv*, jobject, jmethodID, const jvalue*);
    return reinterpret_cast<Function>(entry)(env, object, method, arguments);
}

template <class Result>
Result CallStatic(JniCallEntry entry, JNIEnv* env, jobject object, jmethodID method,
                  const jvalue* arguments) {
    using Function = Result(JNICALL*)(JNIEnv*, jclass, jmethodID, const jvalue*);
    return reinterpret_cast<Function>(entry)(env, static_cast<jclass>(object), method, arguments);
}

}  // namespace

JniCallTable CopyCallTable(JNIEnv* env, JniCallTable oldTable) {
    FreeCallTable(oldTable);
    if (env == nullptr) {
        return nullptr;
    }
    auto* table = static_cast<JniCallTable>(std::calloc(kCallTableSize, sizeof(JniCallEntry)));
    if (table == nullptr) {
        return nullptr;
    }
    const JNINativeInterface_* f = env->functions;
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

jvalue CallFromTable(JniCallTable table, int entry, JNIEnv* env, jobject object, jmethodID method,
                     const jvalue* arguments) {
    jvalue result{};
    if (table == nullptr || env == nullptr || entry < 0 || entry >= kCallTableSize) {
        return result;
    }
    JniCallEntry call = table[entry];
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
        default:
            CallStatic<void>(call, env, object, method, arguments);
            break;
    }
    return result;
}

}  // namespace beanlink
