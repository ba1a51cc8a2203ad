#pragma once
// Calls of bean methods and the conversions between Java values and the studio's items. A thread
// has at most one open call across all handlers of the plug-in, kept in a module-wide map by
// thread id; Invoke turns the argument items into Java values and a JNI signature, calls the
// method through the call table and turns the result (and array arguments) back into items.
//
// Object items carry the decimal text of a global reference owned by a new bean handler; only a
// reference that such a handler still holds is taken back as an argument.
//
// Thread-safety: the open-call map holds its own lock while an entry is looked up, entered or
// taken out; a call object is used only by its thread.

#include <jni.h>

#include <cstdint>
#include <string>
#include <vector>

#include "handlers/beanlink/jni_layer.h"
#include "metaobj/array_item.h"
#include "metaobj/handler.h"

namespace beanlink {

// The index into the call table of each result type.
enum CallKind : int {
    kCallObject = 0,
    kCallBoolean,
    kCallByte,
    kCallChar,
    kCallShort,
    kCallInt,
    kCallLong,
    kCallFloat,
    kCallDouble,
    kCallVoid,
};

class CBeanMethodInvoke {
public:
    CBeanMethodInvoke(const CWideString& methodId, JNIEnv* env, jobject object);
    CBeanMethodInvoke(const CBeanMethodInvoke&) = delete;
    CBeanMethodInvoke& operator=(const CBeanMethodInvoke&) = delete;
    virtual ~CBeanMethodInvoke();

    // Appends the items (they stay the caller's); 0.
    virtual uint32_t SetArguments(MetaObj::CItemList* arguments);
    virtual uint32_t SetReturnType(const MetaObj::CTypeDesc& type);
    // 0 and status 1 on success; 7 and status 0xFFFF on failure.
    virtual uint32_t Invoke(MetaObj::CMethodInvokeStatus* status,
                            MetaObj::CMetaObjectItem** result);
    // 1 without that argument; 0xFFF0 (and a null item) for an InBound one.
    virtual uint32_t GetOutArgument(uint32_t index, MetaObj::CMetaObjectItem** item);
    virtual uint32_t GetOutArguments(MetaObj::CItemList** list);

    // The result of a Java value of the call kind as a new item (null for void, a null object or
    // a failure); `ok` false when the conversion failed (a long outside the Int range, a Java
    // exception). The declared type decides objects and arrays.
    MetaObj::CMetaObjectItem* ResultToItem(const jvalue& value, int callKind, bool& ok);

private:
    bool EnsureThreadState();
    bool BuildCall(std::vector<jvalue>& values, std::string& signature, int& callKind,
                   std::vector<jobject>& arrays);

    MetaObj::CItemList m_arguments;
    MetaObj::CTypeDesc m_returnType;
    CWideString m_methodName;
    JNIEnv* m_env = nullptr;
    jobject m_object = nullptr;
    JniCallTable m_callTable = nullptr;
};

// ---- Open calls of the threads ----

// Ends the thread's open call and enters the new one (taking ownership).
void EnterOpenCall(CBeanMethodInvoke* call);
// The thread's open call, or null.
CBeanMethodInvoke* OpenCall();
// Takes the thread's open call out and deletes it; false when there was none.
bool EndOpenCall();

// ---- Conversions ----

// The Java object for a type name and a value text: wrappers and String made from the text, any
// other class only as a reference this plug-in handed out and still holds. Null on failure. The
// result is a new local reference unless `issued` is set (then it is the held reference).
jobject ObjectFromText(const std::string& typeName, const CWideString& value, bool& issued);

// A new item for a Java object of the declared type: wrappers and String by their text, anything
// else as an Object item whose new handler owns a new global reference. Null on failure.
MetaObj::CMetaObjectItem* ObjectToItem(const CWideString& declaredType, jobject object);

// A new item of the type's kind holding the text; an Object item gets a new handler that adopts
// the reference the text names (a global reference made by the caller, given in `reference`).
MetaObj::CMetaObjectItem* NewItemForType(const MetaObj::CTypeDesc& type, const CWideString& text,
                                         jobject reference = nullptr);

// A Java array as a new array item, or read into `target` (an array item); null or false on a
// failure or an empty array. Two dimensions become arrays of arrays.
MetaObj::CMetaObjectItem* JavaArrayToItem(jarray array, const CWideString& elementType,
                                          int32_t dimensions, MetaObj::CMetaObjectItem* target,
                                          bool& ok);

}  // namespace beanlink
