/*
 * Walks a Java object through its iterator() over JNI and hands the elements to the meta-object
 * layer as items. JCollection does the Java side; the CMetaObjectBeanHandler methods at the end
 * own one as m_enumerator, which exists only between BeginEnumeration() and EndEnumeration().
 * NextElement() and SkipElements() move the same iterator, so each goes on where the other
 * stopped, and ResetEnumeration() starts again. FetchNext() passes elements on as global
 * references with their class names, and NextElement() converts them and deletes the references.
 */
#include "handlers/beanlink/bean_collection.h"

#include <memory>
#include <new>

#include "handlers/beanlink/bean_handler.h"
#include "handlers/beanlink/bean_handler_methods.h"
#include "handlers/beanlink/bean_invoke.h"
#include "handlers/beanlink/bean_types.h"
#include "handlers/beanlink/beanlink_module.h"
#include "handlers/beanlink/jni_layer.h"

using namespace MetaObj;

namespace beanlink {

namespace {

// Asks the object's runtime class, so a method counts whichever class or interface declares it.
// GetMethodID raises a Java exception for a missing method, hence the check before the id is used.
// The id does not depend on the local class reference deleted here.
jmethodID MethodOf(jobject object, const char* name, const char* signature) {
    jclass objectClass = jniGetObjectClass(object);
    if (JavaExceptionPending() || objectClass == nullptr) {
        return nullptr;
    }
    jmethodID method = jniGetMethodID(objectClass, name, signature);
    if (JavaExceptionPending()) {
        method = nullptr;
    }
    jniDeleteLocalRef(objectClass);
    return method;
}

// Primitives come as one-letter codes, void as a word: "J" gives kCallLong, while
// "java.lang.Long", "int" or an empty name fall through to kCallObject.
int CallKindOfClassName(const CWideString& className) {
    static const struct {
        const char16_t* name;
        int kind;
    } kKinds[] = {{u"I", kCallInt},   {u"Z", kCallBoolean}, {u"B", kCallByte},
                  {u"C", kCallChar},  {u"S", kCallShort},   {u"J", kCallLong},
                  {u"F", kCallFloat}, {u"D", kCallDouble},  {u"void", kCallVoid}};
    for (const auto& row : kKinds) {
        if (className.Compare(row.name) == 0) {
            return row.kind;
        }
    }
    return kCallObject;
}

}  // namespace

JCollection::~JCollection() {
    ReleaseIterator();
}

// Clearing the pointer lets Reset() and the destructor both call this without deleting a reference
// twice.
void JCollection::ReleaseIterator() {
    if (m_iterator != nullptr) {
        jniDeleteGlobalRef(m_iterator);
        m_iterator = nullptr;
    }
}

void JCollection::Attach(jobject object, JNIEnv* env, CMetaObjectBeanHandler* handler) {
    if (object != nullptr && env != nullptr) {
        m_object = object;
        m_env = env;
        m_handler = handler;
    }
    // The remembered answer belonged to the object held before, so it is asked anew.
    m_hasIterator = false;
}

bool JCollection::IsCollection() {
    if (m_object == nullptr || m_env == nullptr) {
        return false;
    }
    // Only a yes is remembered; after a no, the next call looks the method up again.
    if (!m_hasIterator) {
        m_hasIterator = MethodOf(m_object, "iterator", "()Ljava/util/Iterator;") != nullptr;
    }
    return m_hasIterator;
}

bool JCollection::Reset() {
    // The old iterator goes first, so a failed reset leaves none and FetchNext() then delivers
    // nothing.
    ReleaseIterator();
    if (m_object == nullptr || m_env == nullptr) {
        return false;
    }
    jmethodID iterator = MethodOf(m_object, "iterator", "()Ljava/util/Iterator;");
    if (iterator == nullptr) {
        return false;
    }
    jobject local = jniCallObjectMethod(m_object, iterator);
    if (JavaExceptionPending() || local == nullptr) {
        return false;
    }
    // The iterator has to last from one NextElement() call to the next, which a local reference
    // does not promise.
    m_iterator = jniNewGlobalRef(local);
    jniDeleteLocalRef(local);
    return m_iterator != nullptr;
}

bool JCollection::FetchNext(uint32_t count, Fetched& fetched) {
    fetched.objects.clear();
    fetched.classNames.clear();
    fetched.broken = false;
    // Without an iterator the result is an empty batch and true, not a failure.
    if (m_object == nullptr || m_env == nullptr || m_iterator == nullptr || m_handler == nullptr) {
        return true;
    }
    jmethodID hasNext = MethodOf(m_iterator, "hasNext", "()Z");
    jmethodID next = MethodOf(m_iterator, "next", "()Ljava/lang/Object;");
    if (hasNext == nullptr || next == nullptr) {
        return true;
    }
    jboolean more = jniCallBooleanMethod(m_iterator, hasNext);
    if (JavaExceptionPending()) {
        fetched.broken = true;
        return true;
    }
    std::vector<jmethodID> methods;
    if (!ResolveBeanHandlerMethods(methods)) {
        return false;
    }
    // This BeanHandler is only asked for class names, so it gets no archive name and is not
    // initialised.
    jobject beanHandler = MakeBeanHandler(methods, "", false);
    if (beanHandler == nullptr) {
        return false;
    }
    // `more` is always asked one element ahead. With three elements and a count of 5 the loop runs
    // three rounds and stops on hasNext(), leaving `broken` false.
    for (uint32_t round = 0; round < count && more == JNI_TRUE; ++round) {
        jobject element = jniCallObjectMethod(m_iterator, next);
        if (JavaExceptionPending()) {
            fetched.broken = true;
            break;
        }
        if (element == nullptr) {
            break;
        }
        jobject global = jniNewGlobalRef(element);
        if (global == nullptr) {
            jniDeleteLocalRef(element);
            fetched.broken = true;
            break;
        }
        auto name = static_cast<jstring>(
            jniCallObjectMethod(beanHandler, methods[kBeanHandlerClassName], element));
        jniDeleteLocalRef(element);
        if (JavaExceptionPending()) {
            // The reference is not in the list yet, so the caller could not free it.
            jniDeleteGlobalRef(global);
            fetched.broken = true;
            break;
        }
        const CWideString className = WideOfJavaString(name);
        if (name != nullptr) {
            jniDeleteLocalRef(name);
        }
        // Asked before the element is stored, yet an exception here only ends the loop: the
        // element already fetched is still delivered, with `broken` set.
        more = jniCallBooleanMethod(m_iterator, hasNext);
        if (JavaExceptionPending()) {
            more = JNI_FALSE;
            fetched.broken = true;
        }
        // An element without a class name is dropped but has used up its round, so a batch can be
        // shorter than `count` before the end. Both lists grow together and share their indexes.
        if (className.IsEmpty()) {
            jniDeleteGlobalRef(global);
        } else {
            fetched.objects.push_back(global);
            fetched.classNames.push_back(className);
        }
    }
    jniDeleteLocalRef(beanHandler);
    return true;
}

bool JCollection::Skip(uint32_t count) {
    if (m_iterator == nullptr) {
        return true;
    }
    jmethodID hasNext = MethodOf(m_iterator, "hasNext", "()Z");
    jmethodID next = MethodOf(m_iterator, "next", "()Ljava/lang/Object;");
    if (hasNext == nullptr || next == nullptr) {
        return true;
    }
    jboolean more = jniCallBooleanMethod(m_iterator, hasNext);
    // The exception check stands before `more`, because the result of a call that threw means
    // nothing.
    for (uint32_t n = 0; n < count && !JavaExceptionPending() && more == JNI_TRUE; ++n) {
        jobject element = jniCallObjectMethod(m_iterator, next);
        if (JavaExceptionPending()) {
            break;
        }
        if (element != nullptr) {
            jniDeleteLocalRef(element);
        }
        more = jniCallBooleanMethod(m_iterator, hasNext);
    }
    return true;
}

int32_t JCollection::Count() {
    if (m_object == nullptr || m_env == nullptr) {
        return 0;
    }
    jmethodID size = MethodOf(m_object, "size", "()I");
    if (size == nullptr) {
        return 0;
    }
    const jint count = jniCallIntMethod(m_object, size);
    return JavaExceptionPending() ? 0 : count;
}

}  // namespace beanlink

using namespace beanlink;

bool CMetaObjectBeanHandler::IsCollection() {
    if (m_enumerator != nullptr) {
        return m_enumerator->IsCollection();
    }
    // With no walk open, one is opened just for the question and closed again, so the handler's
    // state is as before. An object whose iterator() throws or returns null answers false.
    if (BeginEnumeration() != kMetaObjOk) {
        return false;
    }
    const bool collection = m_enumerator->IsCollection();
    EndEnumeration();
    return collection;
}

uint32_t CMetaObjectBeanHandler::BeginEnumeration() {
    // A second begin keeps the running walk at its place; ResetEnumeration() is the way back to
    // the start.
    if (m_enumerator != nullptr) {
        return kMetaObjOk;
    }
    EnsureEnvironment();
    auto enumerator = std::unique_ptr<JCollection>(new (std::nothrow) JCollection);
    if (enumerator == nullptr) {
        return kMetaObjNotSupported;
    }
    // The enumerator borrows m_object and m_env, so it must be gone before the object's reference
    // is deleted.
    enumerator->Attach(m_object, m_env, this);
    if (!enumerator->Reset()) {
        return kMetaObjNotSupported;
    }
    m_enumerator = std::move(enumerator);
    return kMetaObjOk;
}

uint32_t CMetaObjectBeanHandler::ResetEnumeration() {
    if (m_enumerator == nullptr) {
        return kMetaObjNotSupported;
    }
    EnsureEnvironment();
    return m_enumerator->Reset() ? kMetaObjOk : kMetaObjNotSupported;
}

uint32_t CMetaObjectBeanHandler::NextElement(CItemList* items, uint32_t count,
                                             uint32_t* delivered) {
    if (delivered != nullptr) {
        *delivered = 0;
    }
    JCollection::Fetched fetched;
    if (m_enumerator == nullptr || items == nullptr) {
        return kMetaObjNotSupported;
    }
    EnsureEnvironment();
    if (!m_enumerator->FetchNext(count, fetched)) {
        return kMetaObjNotSupported;
    }
    // After one failed conversion the loop goes on only to free references. If the second of four
    // elements fails, one item is delivered, all four references are deleted and the call reports
    // failure.
    bool converted = true;
    for (size_t n = 0; n < fetched.objects.size(); ++n) {
        if (converted) {
            const CWideString& className = fetched.classNames[n];
            // No method is invoked here; the call object, with an empty method id, serves only to
            // turn a Java value into an item.
            CBeanMethodInvoke call(CWideString(), m_env, m_object);
            call.SetReturnType(TypeFromJava(className));
            jvalue value{};
            value.l = fetched.objects[n];
            bool ok = true;
            CMetaObjectItem* item = call.ResultToItem(value, CallKindOfClassName(className), ok);
            if (!ok || item == nullptr) {
                delete item;
                converted = false;
            } else {
                item->SetAuxFlag(1);
                if (item->GetAuxText().IsEmpty()) {
                    std::u16string identity = u"JAVABEAN://";
                    identity += U16(className);
                    item->SetAuxText(CWideString(identity.c_str()));
                }
                items->push_back(item);
                if (delivered != nullptr) {
                    ++*delivered;
                }
            }
        }
        jniDeleteGlobalRef(fetched.objects[n]);
    }
    // A Java exception in the walk is no end of the collection: the caller hears of it.
    return converted && !fetched.broken ? kMetaObjOk : kMetaObjNotSupported;
}

uint32_t CMetaObjectBeanHandler::SkipElements(uint32_t count) {
    if (m_enumerator == nullptr) {
        return kMetaObjNotSupported;
    }
    EnsureEnvironment();
    // Success does not say how many elements were passed over; the collection may have ended
    // sooner.
    m_enumerator->Skip(count);
    return kMetaObjOk;
}

uint32_t CMetaObjectBeanHandler::GetElementCount(uint32_t* count) {
    // The call succeeds even with no open enumeration, giving 0. A negative size also becomes 0,
    // since the cast would turn -1 into 4294967295.
    if (count != nullptr) {
        *count = 0;
        if (m_enumerator != nullptr) {
            EnsureEnvironment();
            const int32_t size = m_enumerator->Count();
            *count = size > 0 ? static_cast<uint32_t>(size) : 0;
        }
    }
    return kMetaObjOk;
}

uint32_t CMetaObjectBeanHandler::EndEnumeration() {
    if (m_enumerator == nullptr) {
        return kMetaObjNotSupported;
    }
    m_enumerator.reset();
    return kMetaObjOk;
}
