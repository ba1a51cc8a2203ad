/*
 * Presents a Java bean as a meta-object: it creates the object, describes its methods and opens
 * calls on it. Introspection and class loading are done by a Java helper object, made by
 * MakeBeanHandler() and called through the ids of ResolveBeanHandlerMethods(). LoadType() fills
 * m_methodCache, from which the list, info and id methods answer; a method id carries its entry's
 * position there, so ids belong to one load. m_object is a global reference that is also entered
 * in the list of issued references. JNI work needs EnsureEnvironment() first, because m_env is
 * tied to a thread. A call runs from BeginInvoke() to EndInvoke().
 */
#include "handlers/beanlink/bean_handler.h"

#include <cstdio>
#include <new>

#include "handlers/beanlink/bean_collection.h"
#include "handlers/beanlink/bean_handler_info.h"
#include "handlers/beanlink/bean_handler_methods.h"
#include "handlers/beanlink/bean_invoke.h"
#include "handlers/beanlink/bean_registry.h"
#include "handlers/beanlink/bean_types.h"
#include "handlers/beanlink/beanlink_module.h"
#include "handlers/beanlink/beanlink_resources.h"
#include "handlers/beanlink/beanlink_text.h"
#include "metaobj/security.h"

using namespace MetaObj;

namespace beanlink {

// The ids stand in the order of kBeanHandlerMethods, which is what lets the kBeanHandler...
// constants index the vector. One missing method empties it, so callers get the full set or false.
bool ResolveBeanHandlerMethods(std::vector<jmethodID>& methods) {
    methods.clear();
    jclass handlerClass = jniFindClass(kBeanHandlerClass);
    if (JavaExceptionPending() || handlerClass == nullptr) {
        return false;
    }
    for (const JavaMethodName& method : kBeanHandlerMethods) {
        jmethodID id = jniGetMethodID(handlerClass, method.name, method.signature);
        if (JavaExceptionPending() || id == nullptr) {
            methods.clear();
            break;
        }
        methods.push_back(id);
    }
    jniDeleteLocalRef(handlerClass);
    return !methods.empty();
}

jobject MakeBeanHandler(const std::vector<jmethodID>& methods, const std::string& name,
                        bool initialise) {
    // Guards the indexing below against a vector that was not fully resolved.
    if (methods.size() != kBeanHandlerMethodCount) {
        return nullptr;
    }
    jclass handlerClass = jniFindClass(kBeanHandlerClass);
    if (JavaExceptionPending() || handlerClass == nullptr) {
        return nullptr;
    }
    // A name the registry does not know is itself used as the path. The path is built even when
    // `initialise` is false, and failing to build it yields no handler.
    const std::string archive = BeanRegistry().FindArchive(name);
    jstring path = NewJavaPath(archive.empty() ? name : archive);
    jobject handler = nullptr;
    if (!JavaExceptionPending() && path != nullptr) {
        handler = jniNewObject(handlerClass, methods[kBeanHandlerInit]);
        if (JavaExceptionPending()) {
            handler = nullptr;
        }
        if (handler != nullptr && initialise) {
            // Neither the result nor an exception of this call changes what is returned.
            // LoadType() learns of an unknown bean later, from the index -1.
            jniCallBooleanMethod(handler, methods[kBeanHandlerInitialize], path);
            JavaExceptionPending();
        }
    }
    if (path != nullptr) {
        jniDeleteLocalRef(path);
    }
    jniDeleteLocalRef(handlerClass);
    return handler;
}

}  // namespace beanlink

using namespace beanlink;

namespace {

// Changes only a first letter from a to z: "time" becomes "Time", while "URL", "_id" and names
// starting with an accented letter stay as they are.
CWideString Capitalised(const CWideString& name) {
    std::u16string text = U16(name);
    if (!text.empty() && text[0] >= u'a' && text[0] <= u'z') {
        text[0] = static_cast<char16_t>(text[0] - u'a' + u'A');
    }
    return CWideString(text.c_str());
}

CWideString Concat(const char16_t* word, const CWideString& name) {
    std::u16string text = word;
    text += U16(name);
    return CWideString(text.c_str());
}

CWideString Concat(const std::string& word, const CWideString& name) {
    return Concat(CWideString(word.c_str()).GetStringOrEmpty(), name);
}

CWideString ModuleText(UINT id) {
    return CWideString(LoadModuleText(id).c_str());
}

// A Java string array's element as text ("" for null).
CWideString ElementText(jobjectArray array, jsize index) {
    auto element = static_cast<jstring>(jniGetObjectArrayElement(array, index));
    if (JavaExceptionPending() || element == nullptr) {
        return CWideString();
    }
    CWideString text = WideOfJavaString(element);
    // Callers read whole arrays in a loop, so each element's reference is dropped at once instead
    // of piling up in their local frame.
    jniDeleteLocalRef(element);
    return text;
}

// The elements start as null, which ElementText() reads as "". Java refuses a negative length with
// an exception, and the callers here ask only for positive counts.
jobjectArray NewStringArray(jint count) {
    jclass stringClass = jniFindClass("java/lang/String");
    if (JavaExceptionPending() || stringClass == nullptr) {
        return nullptr;
    }
    auto array = jniNewObjectArray(count, stringClass, nullptr);
    jniDeleteLocalRef(stringClass);
    return JavaExceptionPending() ? nullptr : array;
}

std::unique_ptr<CParamCacheEntry> NewParam(const CWideString& name, const CTypeDesc& type,
                                           uint32_t direction) {
    auto param = std::make_unique<CParamCacheEntry>();
    param->m_name = name;
    param->m_type = type;
    param->m_direction = direction;
    return param;
}

}  // namespace

CMetaObjectBeanHandler::CMetaObjectBeanHandler() = default;

CMetaObjectBeanHandler::~CMetaObjectBeanHandler() {
    // After ReleaseObject() the object is already gone and m_object is null, so nothing is deleted
    // twice.
    if (m_object != nullptr) {
        DropObject();
    }
    ClearCache();
    m_enumerator.reset();
    FreeCallTable(m_callTable);
}

// A JNIEnv is valid only on its own thread. When the handler is called on another thread than last
// time, the two pointers differ and both m_env and the call table move to the current thread. The
// result is null when the thread cannot be attached, so callers test m_env before relying on it.
JNIEnv* CMetaObjectBeanHandler::EnsureEnvironment() {
    JNIEnv* current = CurrentThreadEnv();
    if (current == nullptr || current != m_env) {
        current = AttachCurrentThreadEnv();
        if (current != m_env || m_callTable == nullptr) {
            m_callTable = current != nullptr ? CopyCallTable(current, m_callTable) : nullptr;
        }
        m_env = current;
        if (current == nullptr) {
            FreeCallTable(m_callTable);
            m_callTable = nullptr;
        }
    }
    return m_env;
}

// The flag goes with the entries, so m_typeLoaded is never true over a cache that was emptied
// here.
void CMetaObjectBeanHandler::ClearCache() {
    m_methodCache.clear();
    m_typeLoaded = false;
}

// The enumerator goes first because it borrows m_object, and the reference leaves the issued list
// before it is deleted, so the list holds no dead handle. Setting m_env to null makes the next
// EnsureEnvironment() attach and copy the call table again. The method cache stays, so a loaded
// type outlives its object.
void CMetaObjectBeanHandler::DropObject() {
    m_enumerator.reset();
    if (m_object != nullptr) {
        EnsureEnvironment();
        RemoveIssuedReference(m_object);
        jniDeleteGlobalRef(m_object);
        m_object = nullptr;
    }
    m_env = nullptr;
    FreeCallTable(m_callTable);
    m_callTable = nullptr;
    m_identity.Clear();
}

// ---- References ----

uint32_t CMetaObjectBeanHandler::AddRef() {
    ++m_refCount;
    return kMetaObjOk;
}

uint32_t CMetaObjectBeanHandler::Release() {
    int32_t count = m_refCount.load();
    // Lowers the count only while it is positive, so extra releases never take it below zero. A
    // failed exchange reloads `count`, which after the loop holds the value before the decrement:
    // 2 leaves one reference and the object stays, while 1 and 0 both drop the object and report
    // the last release.
    while (count > 0 && !m_refCount.compare_exchange_weak(count, count - 1)) {
    }
    if (count > 1) {
        return kMetaObjOk;
    }
    DropObject();
    return kMetaObjLastReleased;
}

uint32_t CMetaObjectBeanHandler::ReleaseObject() {
    if (Release() != kMetaObjLastReleased) {
        return kMetaObjOk;
    }
    // The handler leaves the shared list before it deletes itself, so the list keeps no dangling
    // pointer. After kMetaObjLastReleased the caller must not touch the handler again.
    HandlerInfo().RemoveHandler(this);
    DetachNativeObject();
    delete this;
    return kMetaObjLastReleased;
}

void* CMetaObjectBeanHandler::GetNativeObject() {
    return m_object;
}

// Takes over the reference: it is later deleted with DeleteGlobalRef, so it must be a global one
// and the caller must not delete it. Attaching the object already held only renews the identity,
// without entering the reference a second time.
uint32_t CMetaObjectBeanHandler::AttachNativeObject(jobject object, const char* identity) {
    if (object == nullptr) {
        return kMetaObjNullArgument;
    }
    if (m_object != nullptr && m_object != object) {
        EnsureEnvironment();
        RemoveIssuedReference(m_object);
        jniDeleteGlobalRef(m_object);
    }
    if (m_object != object) {
        EnterIssuedReference(object);
    }
    m_object = object;
    if (identity != nullptr) {
        m_identity.AssignText(identity);
    } else {
        m_identity.Clear();
    }
    return kMetaObjOk;
}

// Hands the reference back without deleting it, so from here on freeing it is the caller's duty.
// Identity, cache and enumerator belonged to that object and go too. The reference count is
// untouched.
jobject CMetaObjectBeanHandler::DetachNativeObject() {
    jobject object = m_object;
    if (object != nullptr) {
        RemoveIssuedReference(object);
    }
    m_enumerator.reset();
    m_object = nullptr;
    ClearCache();
    m_identity.Clear();
    return object;
}

// ---- Freeing ----

void CMetaObjectBeanHandler::FreeObjectInfo(CObjectInfo* info) {
    delete info;
}
void CMetaObjectBeanHandler::FreeObjectInfoList(CObjectInfoList* list) {
    delete list;
}
void CMetaObjectBeanHandler::FreeMethodInfo(CMethodInfo* info) {
    delete info;
}
void CMetaObjectBeanHandler::FreeMethodInfoList(CMethodInfoList* list) {
    delete list;
}
void CMetaObjectBeanHandler::FreeParamInfo(CParamInfo* info) {
    delete info;
}
void CMetaObjectBeanHandler::FreeParamInfoList(CParamInfoList* list) {
    delete list;
}
void CMetaObjectBeanHandler::FreeItem(CMetaObjectItem* item) {
    delete item;
}
void CMetaObjectBeanHandler::FreeTextList(CWideStringList* list) {
    if (list == nullptr) {
        return;
    }
    // The list holds plain pointers made with new in GetMethodList(), so the texts are deleted one
    // by one before the list.
    for (CWideString* text : *list) {
        delete text;
    }
    delete list;
}

// ---- Objects ----

jclass CMetaObjectBeanHandler::LoadBeanClass() {
    const std::string className = m_identity.GetObjectName();
    std::vector<jmethodID> methods;
    if (!ResolveBeanHandlerMethods(methods)) {
        return nullptr;
    }
    jobject handler = MakeBeanHandler(methods, className, false);
    jclass classClass = jniFindClass("java/lang/Class");
    if (JavaExceptionPending() || handler == nullptr || classClass == nullptr) {
        return nullptr;
    }
    // Java has no output parameters, so loadClass puts the class into this one-element array.
    jobjectArray found = jniNewObjectArray(1, classClass, nullptr);
    jstring name = NewJavaText(className);
    if (JavaExceptionPending() || found == nullptr || name == nullptr) {
        return nullptr;
    }
    // The first try passes the class name as the path as well. Only if that fails does the second
    // try use the archive the registry knows for the class, or else the whole bean path list.
    jboolean loaded =
        jniCallBooleanMethod(handler, methods[kBeanHandlerLoadClass], name, name, found);
    if (JavaExceptionPending()) {
        loaded = JNI_FALSE;
    }
    if (loaded != JNI_TRUE) {
        std::string archives = BeanRegistry().FindArchive(className);
        if (archives.empty()) {
            ReadBeanPathList(archives);
        }
        jstring list = NewJavaPath(archives);
        if (!JavaExceptionPending() && list != nullptr) {
            loaded =
                jniCallBooleanMethod(handler, methods[kBeanHandlerLoadClass], name, list, found);
            if (JavaExceptionPending()) {
                loaded = JNI_FALSE;
            }
        }
    }
    jclass result = nullptr;
    if (loaded == JNI_TRUE) {
        // This is a local reference; CreateObject() uses it inside the frame it has opened.
        result = static_cast<jclass>(jniGetObjectArrayElement(found, 0));
        if (JavaExceptionPending()) {
            result = nullptr;
        }
    }
    return result;
}

uint32_t CMetaObjectBeanHandler::CreateObject(const char* identity, void* /*creationData*/) {
    // The order matters: dropping an old object sets m_env to null, so the environment is fetched
    // after Release(). AddRef() comes before the checks, so a failed creation still leaves a
    // reference that the caller has to release.
    Release();
    EnsureEnvironment();
    AddRef();
    if (m_env == nullptr) {
        return kMetaObjRuntimeMissing;
    }
    CObjectIdentity parsed(identity != nullptr ? identity : "");
    MetaObj::CMetaObjectEnvironment* block = Environment();
    // The callback is asked before any bean class is looked up or constructed, as both can run the
    // bean's code. It sees the class name, and a zero answer ends the creation; without a callback
    // nothing is asked.
    if (block != nullptr && block->m_securityCallback != nullptr) {
        const CMetaObjectSecurityInfo info(kHandlerKey, parsed.GetObjectName().c_str());
        if (!block->m_securityCallback(&info)) {
            return kMetaObjCreationRefused;
        }
    }
    if (!parsed.IsValid()) {
        return kMetaObjCountMismatch;
    }
    m_identity = parsed;
    LocalFrame frame(16);
    if (!frame.IsOpen()) {
        return kMetaObjRuntimeMissing;
    }
    std::string path = m_identity.GetObjectName();
    // FindClass expects slashes: "java.util.Date" is looked up as "java/util/Date".
    for (char& c : path) {
        if (c == '.') {
            c = '/';
        }
    }
    // The class is sought in three steps: through the virtual machine's own lookup, through
    // LoadBeanClass(), and once more through LoadBeanClass() after the registry, which it consults
    // for the archive, has been prepared.
    jclass beanClass = jniFindClass(path.c_str());
    if (JavaExceptionPending()) {
        beanClass = nullptr;
    }
    if (beanClass == nullptr) {
        beanClass = LoadBeanClass();
    }
    if (beanClass == nullptr) {
        PrepareBeanRegistry();
        beanClass = LoadBeanClass();
    }
    if (beanClass == nullptr) {
        return kMetaObjClassNotFound;
    }
    // A bean needs a constructor without arguments; a class lacking one ends in
    // kMetaObjRuntimeMissing, not kMetaObjClassNotFound.
    jmethodID constructor = jniGetMethodID(beanClass, "<init>", "()V");
    if (JavaExceptionPending() || constructor == nullptr) {
        return kMetaObjRuntimeMissing;
    }
    jobject object = jniNewObject(beanClass, constructor);
    if (JavaExceptionPending() || object == nullptr) {
        return kMetaObjRuntimeMissing;
    }
    // The new object's local reference does not outlast this call, so m_object gets a global one,
    // the kind DropObject() deletes.
    jobject global = jniNewGlobalRef(object);
    if (global == nullptr) {
        return kMetaObjRuntimeMissing;
    }
    m_object = global;
    EnterIssuedReference(global);
    return kMetaObjOk;
}

// ---- Types ----

bool CMetaObjectBeanHandler::IsTypeAvailable(const char* identity) {
    std::string path;
    return FindArchiveForIdentity(identity, path) == 1;
}

uint32_t CMetaObjectBeanHandler::LoadTypeFrom(const char*, uint32_t) {
    // Refuses whatever is passed; bean types come in through LoadType().
    return kMetaObjNotLoadable;
}

// Turns one property into a cache entry for each accessor bit: 1 get, 2 set, 4 is, and 8, 16 and
// 32 for the same three with an index. A property "size" with accessors 3 gives a getter without
// parameters and a setter that takes "size" and returns void. With 9 it gives two getters of the
// same name, told apart by the index parameter.
void CMetaObjectBeanHandler::AddAccessorEntries(const CWideString& name, const CWideString& type,
                                                jint accessors) {
    const CWideString upper = Capitalised(name);
    const CTypeDesc propertyType = TypeFromJava(type);
    const CTypeDesc intType = TypeFromJava(u"int");
    for (jint bit : {1, 2, 4, 8, 16, 32}) {
        if ((accessors & bit) == 0) {
            continue;
        }
        auto entry = std::make_unique<CMethodCacheEntry>();
        const bool indexed = bit >= 8;
        const bool setter = bit == 2 || bit == 16;
        const UINT word = setter ? kIdsSet : (bit == 4 || bit == 32) ? kIdsIs : kIdsGet;
        entry->m_displayName = Concat(LoadModuleText(word), upper);
        entry->m_memberName = entry->m_displayName;
        entry->m_kind = setter ? kMethodKindSet : kMethodKindGet;
        entry->m_returnType = setter ? CTypeDesc(kTypeVoid, 0, false) : propertyType;
        // A plain getter keeps m_params null, so code that walks the parameters must check the
        // count first.
        if (indexed || setter) {
            entry->m_params = std::make_unique<CParamCacheList>();
            // The index goes before the value, the order in which an indexed Java setter takes
            // them.
            if (indexed) {
                entry->m_params->push_back(NewParam(ModuleText(kIdsIndex), intType, kInBound));
            }
            if (setter) {
                entry->m_params->push_back(NewParam(name, propertyType, kInBound));
            }
        }
        m_methodCache.push_back(std::move(entry));
    }
}

uint32_t CMetaObjectBeanHandler::LoadProperties(jobject beanHandler,
                                                const std::vector<jmethodID>& methods,
                                                jint beanIndex) {
    const jint count =
        jniCallIntMethod(beanHandler, methods[kBeanHandlerGetPropertyCount], beanIndex);
    if (JavaExceptionPending()) {
        return kMetaObjNoTypeInfo;
    }
    // A bean without properties is no error; its methods may still be loaded.
    if (count <= 0) {
        return kMetaObjOk;
    }
    // These arrays are not deleted here; they stay until the local frame opened by LoadType()
    // ends.
    jobjectArray types = NewStringArray(count);
    jobjectArray names = NewStringArray(count);
    jintArray accessors = jniNewIntArray(count);
    if (JavaExceptionPending() || types == nullptr || names == nullptr || accessors == nullptr) {
        return kMetaObjNoTypeInfo;
    }
    const jint filled = jniCallIntMethod(beanHandler, methods[kBeanHandlerGetPropertyInfo],
                                         beanIndex, count, types, names, accessors);
    if (JavaExceptionPending()) {
        return kMetaObjNoTypeInfo;
    }
    std::vector<jint> bits(static_cast<size_t>(count));
    jniGetIntArrayRegion(accessors, 0, count, bits.data());
    if (JavaExceptionPending()) {
        return kMetaObjNoTypeInfo;
    }
    // Both bounds are needed: `filled` says how many entries Java wrote, and `count` is the size
    // of the arrays. With a count of 5 and 3 filled, the last two are ignored.
    for (jint i = 0; i < filled && i < count; ++i) {
        const CWideString name = ElementText(names, i);
        const CWideString type = ElementText(types, i);
        if (JavaExceptionPending()) {
            return kMetaObjNoTypeInfo;
        }
        AddAccessorEntries(name, type, bits[static_cast<size_t>(i)]);
    }
    return kMetaObjOk;
}

uint32_t CMetaObjectBeanHandler::LoadMethods(jobject beanHandler,
                                             const std::vector<jmethodID>& methods,
                                             jint beanIndex) {
    const jint count =
        jniCallIntMethod(beanHandler, methods[kBeanHandlerGetMethodCount], beanIndex);
    if (JavaExceptionPending()) {
        return kMetaObjNoTypeInfo;
    }
    if (count <= 0) {
        return kMetaObjOk;
    }
    jobjectArray names = NewStringArray(count);
    jobjectArray types = NewStringArray(count);
    jintArray indexes = jniNewIntArray(count);
    if (JavaExceptionPending() || types == nullptr || names == nullptr || indexes == nullptr) {
        return kMetaObjNoTypeInfo;
    }
    const jint filled = jniCallIntMethod(beanHandler, methods[kBeanHandlerGetMethodInfo], beanIndex,
                                         count, names, types, indexes);
    if (JavaExceptionPending()) {
        return kMetaObjNoTypeInfo;
    }
    std::vector<jint> positions(static_cast<size_t>(count));
    jniGetIntArrayRegion(indexes, 0, count, positions.data());
    if (JavaExceptionPending()) {
        return kMetaObjNoTypeInfo;
    }
    // Parameters are asked for by Java's own method index, which need not equal the row. If the
    // positions are 0 and 3, the second row asks for the parameters of method 3.
    for (jint i = 0; i < filled && i < count; ++i) {
        auto entry = std::make_unique<CMethodCacheEntry>();
        entry->m_displayName = ElementText(names, i);
        entry->m_memberName = entry->m_displayName;
        entry->m_returnType = TypeFromJava(ElementText(types, i));
        entry->m_kind = kMethodKindInvoke;
        const jint method = positions[static_cast<size_t>(i)];
        const jint paramCount = jniCallIntMethod(
            beanHandler, methods[kBeanHandlerGetParameterCount], beanIndex, method);
        if (JavaExceptionPending()) {
            return kMetaObjNoTypeInfo;
        }
        if (paramCount > 0) {
            jobjectArray paramNames = NewStringArray(paramCount);
            jobjectArray paramTypes = NewStringArray(paramCount);
            if (paramNames == nullptr || paramTypes == nullptr) {
                return kMetaObjNoTypeInfo;
            }
            jniCallIntMethod(beanHandler, methods[kBeanHandlerGetParameterInfo], beanIndex, method,
                             paramCount, paramNames, paramTypes);
            if (JavaExceptionPending()) {
                return kMetaObjNoTypeInfo;
            }
            entry->m_params = std::make_unique<CParamCacheList>();
            for (jint j = 0; j < paramCount; ++j) {
                CWideString name = ElementText(paramNames, j);
                // A parameter without a name gets the module's word and its number counted from 1,
                // so the third one (j = 2) ends in 3.
                if (name.IsEmpty()) {
                    name = Concat(LoadModuleText(kIdsParam) + std::to_string(j + 1), CWideString());
                }
                const CTypeDesc type = TypeFromJava(ElementText(paramTypes, j));
                // A Java method can change an array or object it is given, so the caller may want
                // it back afterwards; such parameters are marked in-out, plain values in only.
                const bool byReference =
                    type.GetKind() == kTypeObject || type.IsArray() || type.GetByReference() != 0;
                entry->m_params->push_back(
                    NewParam(name, type, byReference ? kInOutBound : kInBound));
            }
            // Freed within the loop, since a bean with many methods would otherwise fill the local
            // frame with two arrays per method.
            jniDeleteLocalRef(paramNames);
            jniDeleteLocalRef(paramTypes);
        }
        m_methodCache.push_back(std::move(entry));
    }
    return kMetaObjOk;
}

uint32_t CMetaObjectBeanHandler::LoadType(const char* identity) {
    EnsureEnvironment();
    // A null identity loads the type of the identity already held.
    if (identity != nullptr) {
        m_identity.AssignText(identity);
    }
    if (!m_identity.IsValid()) {
        return kMetaObjCountMismatch;
    }
    if (m_env == nullptr) {
        return kMetaObjNoTypeInfo;
    }
    // Emptied before the work starts, so a failed load cannot leave the previous type's methods on
    // offer.
    ClearCache();
    LocalFrame frame(32);
    std::vector<jmethodID> methods;
    if (!frame.IsOpen() || !ResolveBeanHandlerMethods(methods)) {
        return kMetaObjNoTypeInfo;
    }
    const std::string className = m_identity.GetObjectName();
    // Unlike the handlers made for loading a class or naming one, this one is initialised, because
    // the index and the counts below are asked of it.
    jobject beanHandler = MakeBeanHandler(methods, className, true);
    jstring name = NewJavaText(className);
    if (beanHandler == nullptr || name == nullptr || JavaExceptionPending()) {
        return kMetaObjNoTypeInfo;
    }
    const jint index = jniCallIntMethod(beanHandler, methods[kBeanHandlerGetBeanIndex], name);
    if (JavaExceptionPending() || index == -1) {
        return kMetaObjNoTypeInfo;
    }
    // Properties go in before methods, which fixes the positions that the method ids carry:
    // accessors first, then regular methods.
    uint32_t code = LoadProperties(beanHandler, methods, index);
    if (code == kMetaObjOk) {
        code = LoadMethods(beanHandler, methods, index);
    }
    // A load that broke off midway may have left some entries, so they are removed; the cache
    // holds a whole type or nothing.
    if (code != kMetaObjOk) {
        ClearCache();
        return code;
    }
    m_typeLoaded = true;
    return kMetaObjOk;
}

uint32_t CMetaObjectBeanHandler::UnloadType() {
    ClearCache();
    return kMetaObjOk;
}

uint32_t CMetaObjectBeanHandler::GetMethodList(CWideStringList** list) {
    // A loaded type without a single method is reported like one that is not loaded.
    if (list == nullptr || !m_typeLoaded || m_methodCache.empty()) {
        return kMetaObjNoTypeInfo;
    }
    auto* texts = new (std::nothrow) CWideStringList;
    if (texts == nullptr) {
        return kMetaObjNoTypeInfo;
    }
    uint32_t position = 0;
    // The position makes equal names distinct: a plain and an indexed getter of one property share
    // their name but get different ids. The caller frees the result with FreeTextList().
    for (const auto& entry : m_methodCache) {
        texts->push_back(
            new CWideString(MethodIdentifier(entry->m_kind, entry->m_memberName, position++)));
    }
    *list = texts;
    return kMetaObjOk;
}

uint32_t CMetaObjectBeanHandler::GetMethodCount() {
    return static_cast<uint32_t>(m_methodCache.size());
}

// Only the position in the id is used; the name is not compared, so the id must come from the
// present load. The returned entry belongs to the cache and is gone after ClearCache().
const CMethodCacheEntry* CMetaObjectBeanHandler::FindMethod(const CWideString& methodId) const {
    uint32_t position = 0;
    if (!MethodIdentifierPosition(methodId, position) || position >= m_methodCache.size()) {
        return nullptr;
    }
    return m_methodCache[position].get();
}

uint32_t CMetaObjectBeanHandler::GetMethodInfo(const CWideString& methodId, uint32_t mask,
                                               CMethodInfo** info, uint32_t userData) {
    const CMethodCacheEntry* entry = m_typeLoaded ? FindMethod(methodId) : nullptr;
    if (entry == nullptr || info == nullptr) {
        return kMetaObjNoTypeInfo;
    }
    auto* result = new (std::nothrow) CMethodInfo;
    if (result == nullptr) {
        return kMetaObjNoTypeInfo;
    }
    // User data and id are filled in regardless of the mask; fields that were not asked for keep
    // their defaults. The caller frees the result with FreeMethodInfo().
    result->m_userData = userData;
    result->m_methodId = methodId;
    if (mask & kMethodInfoName) {
        result->m_name = entry->m_displayName;
    }
    if (mask & kMethodInfoReturnType) {
        result->m_returnType = entry->m_returnType;
    }
    if (mask & kMethodInfoParamCount) {
        result->m_paramCount = entry->GetParamCount();
    }
    if (mask & kMethodInfoFlags) {
        result->m_flags = entry->m_kind;
    }
    if (mask & kMethodInfoDescription) {
        result->m_description = entry->m_documentation;
    }
    *info = result;
    return kMetaObjOk;
}

uint32_t CMetaObjectBeanHandler::GetParamInfo(const CWideString& methodId, uint32_t index,
                                              uint32_t mask, CParamInfo** info, uint32_t userData) {
    const CMethodCacheEntry* entry = m_typeLoaded ? FindMethod(methodId) : nullptr;
    if (entry == nullptr || info == nullptr) {
        return kMetaObjNoTypeInfo;
    }
    // This check also covers entries whose m_params is null, which the next line would
    // dereference. A bad index has its own code, apart from that of an unknown method.
    if (index >= entry->GetParamCount()) {
        return kMetaObjCountMismatch;
    }
    const CParamCacheEntry& param = *(*entry->m_params)[index];
    auto* result = new (std::nothrow) CParamInfo;
    if (result == nullptr) {
        return kMetaObjNoTypeInfo;
    }
    result->m_userData = userData;
    result->m_methodId = methodId;
    result->m_index = index;
    if (mask & kParamInfoType) {
        result->m_type = param.m_type;
    }
    if (mask & kParamInfoName) {
        result->m_name = param.m_name;
    }
    if (mask & kParamInfoDirection) {
        result->m_direction = param.m_direction;
    }
    if (mask & kParamInfoOptional) {
        result->m_optional = param.m_optional;
    }
    if (mask & kParamInfoVariant) {
        result->m_variant = param.m_variant;
    }
    *info = result;
    return kMetaObjOk;
}

uint32_t CMetaObjectBeanHandler::GetObjectInfo(CObjectInfo** info, const char* identity,
                                               bool withProperties) {
    if (info == nullptr) {
        return kMetaObjOutOfMemory;
    }
    auto* result = new (std::nothrow) CObjectInfo;
    if (result == nullptr) {
        return kMetaObjOutOfMemory;
    }
    // Both objects live until the end of the method, so the reference can point to either one: the
    // given identity, or the handler's own when none is given.
    const CObjectIdentity given(identity != nullptr ? identity : "");
    const CObjectIdentity& used = identity != nullptr ? given : m_identity;
    char text[1024] = "";
    // The module text serves as the format and must take exactly one string. A result longer than
    // 1023 characters is cut off.
    std::snprintf(text, sizeof text, LoadModuleText(kIdsInClassPath).c_str(),
                  used.GetObjectName().c_str());
    result->m_firstText = CWideString(text);
    result->m_kind = 1;
    result->m_firstFlag = 1;
    if (withProperties) {
        int32_t accessors = 0;
        int32_t regular = 0;
        // The figures come from the method cache and are zero when no type is loaded. A property
        // that can be read and written counts as two accessors.
        for (const auto& entry : m_methodCache) {
            if (entry->m_kind == kMethodKindGet || entry->m_kind == kMethodKindSet) {
                ++accessors;
            } else if (entry->m_kind == kMethodKindInvoke) {
                ++regular;
            }
        }
        result->AddProperty(CObjectProperty(ModuleText(kIdsAttributeMethods),
                                            CWideString(std::to_string(accessors).c_str()), 1));
        result->AddProperty(
            CObjectProperty(u"Regular Methods", CWideString(std::to_string(regular).c_str()), 1));
    }
    *info = result;
    return kMetaObjOk;
}

uint32_t CMetaObjectBeanHandler::ParseMethodId(const CWideString& methodId, CWideString& name,
                                               uint32_t* kind, uint32_t /*flag*/) {
    // Stands at 0 in case splitting sets no kind; the call reports success either way.
    uint32_t parsedKind = 0;
    SplitMethodIdentifier(methodId, name, parsedKind);
    if (kind != nullptr) {
        *kind = parsedKind;
    }
    return kMetaObjOk;
}

uint32_t CMetaObjectBeanHandler::MakeMethodId(CWideString& methodId, const CWideString& name,
                                              uint32_t kind, const CTypeDescList* argumentTypes,
                                              uint32_t /*reserved*/) {
    // A name that already carries the accessor word before an upper-case letter ("getTime") is
    // kept; a bare property name ("Time") gets the word in front.
    CWideString adjusted = name;
    if (kind == kMethodKindGet || kind == kMethodKindSet) {
        const char16_t* word = kind == kMethodKindGet ? u"get" : u"set";
        const std::u16string text = U16(name);
        // The length test comes first so that text[3] exists. "getTime" and "GETTime" are kept,
        // while "get" becomes "getget" and "getaway" becomes "getgetaway".
        const bool carries = text.size() > 3 &&
                             CWideString(text.substr(0, 3).c_str()).CompareNoCase(word) == 0 &&
                             text[3] >= u'A' && text[3] <= u'Z';
        if (!carries) {
            adjusted = Concat(word, name);
        }
    }
    const bool noArguments = argumentTypes == nullptr || argumentTypes->empty();
    uint32_t position = 0;
    for (const auto& entry : m_methodCache) {
        // Counted before the name is compared, so skipped entries count too and the position
        // agrees with the ids of GetMethodList().
        const uint32_t here = position++;
        if (!(entry->m_memberName == adjusted)) {
            continue;
        }
        const uint32_t paramCount = entry->GetParamCount();
        bool match = false;
        if (paramCount == 0 && noArguments) {
            match = true;
        } else if (!noArguments && argumentTypes->size() <= paramCount) {
            match = true;
            for (uint32_t n = 0; n < paramCount && match; ++n) {
                const CParamCacheEntry& param = *(*entry->m_params)[n];
                if (n < argumentTypes->size()) {
                    const CTypeDesc* argument = (*argumentTypes)[n];
                    match = argument != nullptr && SameTypeDesc(*argument, param.m_type);
                } else {
                    match = param.m_optional != 0;
                }
            }
        } else if (argumentTypes == nullptr) {
            // Only entries with parameters get here, as those without matched above, so m_params
            // is set. A null argument list fits fully when each parameter is optional.
            match = true;
            for (const auto& param : *entry->m_params) {
                match = match && param->m_optional != 0;
            }
        }
        // Without arguments, an entry that merely has the right name serves as a stopgap until a
        // full match ends the search. With f(int) at position 4 and f() at 7, the id is first set
        // to 4 and then to 7.
        if (match || noArguments) {
            methodId = MethodIdentifier(entry->m_kind, adjusted, here);
        }
        if (match) {
            break;
        }
    }
    // Success is reported even if nothing fitted; methodId then keeps the value the caller passed
    // in.
    return kMetaObjOk;
}

uint32_t CMetaObjectBeanHandler::MapNativeType(const CWideString& keyword, CWideString& nativeName,
                                               uint32_t /*byReference*/) {
    return NativeTypeOfKeyword(keyword, nativeName) ? kMetaObjOk : kMetaObjBadType;
}

// ---- Calls ----

uint32_t CMetaObjectBeanHandler::BeginInvoke(const CWideString& methodId) {
    // The call object is given m_env, so the environment must be that of the current thread before
    // it is made.
    EnsureEnvironment();
    auto* call = new (std::nothrow) CBeanMethodInvoke(methodId, m_env, m_object);
    if (call == nullptr) {
        return kMetaObjOutOfMemory;
    }
    // The argument, invoke and result methods below take no call handle; they find the call
    // through OpenCall() and answer kMetaObjNotFound when none is open.
    EnterOpenCall(call);
    return kMetaObjOk;
}

uint32_t CMetaObjectBeanHandler::SetArguments(CItemList* arguments) {
    CBeanMethodInvoke* call = OpenCall();
    return call != nullptr ? call->SetArguments(arguments) : kMetaObjNotFound;
}

uint32_t CMetaObjectBeanHandler::SetReturnType(const CTypeDesc& type) {
    CBeanMethodInvoke* call = OpenCall();
    return call != nullptr ? call->SetReturnType(type) : kMetaObjNotFound;
}

uint32_t CMetaObjectBeanHandler::Invoke(CMethodInvokeStatus* status, CMetaObjectItem** result) {
    CBeanMethodInvoke* call = OpenCall();
    return call != nullptr ? call->Invoke(status, result) : kMetaObjNotFound;
}

uint32_t CMetaObjectBeanHandler::GetOutArgument(uint32_t index, CMetaObjectItem** item) {
    CBeanMethodInvoke* call = OpenCall();
    return call != nullptr ? call->GetOutArgument(index, item) : kMetaObjNotFound;
}

uint32_t CMetaObjectBeanHandler::GetOutArguments(CItemList** list) {
    CBeanMethodInvoke* call = OpenCall();
    return call != nullptr ? call->GetOutArguments(list) : kMetaObjNotFound;
}

uint32_t CMetaObjectBeanHandler::EndInvoke() {
    // Ends the call that BeginInvoke() entered, so what is still wanted from it has to be fetched
    // before this.
    return EndOpenCall() ? kMetaObjOk : kMetaObjNotFound;
}

const CWideString* CMetaObjectBeanHandler::GetLastErrorText() {
    // Points into the handler, so the caller must not free it or keep it longer than the handler
    // lives.
    return &m_lastError;
}

CMetaObjectHandlerInfo* CMetaObjectBeanHandler::GetHandlerInfo() {
    // This is the same shared object from which ReleaseObject() removes the handler; the caller
    // does not own it.
    return &HandlerInfo();
}
