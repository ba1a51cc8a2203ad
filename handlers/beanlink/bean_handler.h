#pragma once
// beanlink's handler object: one JavaBean as the studio sees it. It loads the bean's properties
// and methods from the Java side into a method cache, describes them as method identifiers and
// method, parameter and object descriptions, creates or adopts the Java instance (a global
// reference), and hands calls and enumerations to their own classes.
//
// Thread-safety: a handler is used by one thread at a time; it follows the thread that used it
// last (its Java environment and call table are that thread's). The reference count is atomic.

#include <jni.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "handlers/beanlink/jni_layer.h"
#include "handlers/common/method_cache.h"
#include "metaobj/handler.h"
#include "metaobj/identity.h"

namespace beanlink {
class JCollection;
}

class CMetaObjectBeanHandler : public MetaObj::CMetaObjectHandler {
public:
    CMetaObjectBeanHandler();
    ~CMetaObjectBeanHandler() override;

    uint32_t CreateObject(const char* identity, void* creationData) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    void* GetNativeObject() override;
    void FreeObjectInfo(MetaObj::CObjectInfo* info) override;
    void FreeObjectInfoList(MetaObj::CObjectInfoList* list) override;
    void FreeMethodInfo(MetaObj::CMethodInfo* info) override;
    void FreeMethodInfoList(MetaObj::CMethodInfoList* list) override;
    void FreeParamInfo(MetaObj::CParamInfo* info) override;
    void FreeParamInfoList(MetaObj::CParamInfoList* list) override;
    void FreeItem(MetaObj::CMetaObjectItem* item) override;
    void FreeTextList(MetaObj::CWideStringList* list) override;
    uint32_t ReleaseObject() override;
    bool IsTypeAvailable(const char* identity) override;
    uint32_t LoadTypeFrom(const char* identity, uint32_t source) override;
    uint32_t LoadType(const char* identity) override;
    uint32_t UnloadType() override;
    uint32_t GetMethodList(MetaObj::CWideStringList** list) override;
    uint32_t GetMethodCount() override;
    uint32_t GetMethodInfo(const CWideString& methodId, uint32_t mask, MetaObj::CMethodInfo** info,
                           uint32_t userData) override;
    uint32_t GetParamInfo(const CWideString& methodId, uint32_t index, uint32_t mask,
                          MetaObj::CParamInfo** info, uint32_t userData) override;
    uint32_t GetObjectInfo(MetaObj::CObjectInfo** info, const char* identity,
                           bool withProperties) override;
    uint32_t ParseMethodId(const CWideString& methodId, CWideString& name, uint32_t* kind,
                           uint32_t flag) override;
    uint32_t MakeMethodId(CWideString& methodId, const CWideString& name, uint32_t kind,
                          const MetaObj::CTypeDescList* argumentTypes, uint32_t reserved) override;
    uint32_t MapNativeType(const CWideString& keyword, CWideString& nativeName,
                           uint32_t byReference) override;
    uint32_t BeginInvoke(const CWideString& methodId) override;
    uint32_t SetArguments(MetaObj::CItemList* arguments) override;
    uint32_t SetReturnType(const MetaObj::CTypeDesc& type) override;
    uint32_t Invoke(MetaObj::CMethodInvokeStatus* status,
                    MetaObj::CMetaObjectItem** result) override;
    uint32_t GetOutArgument(uint32_t index, MetaObj::CMetaObjectItem** item) override;
    uint32_t GetOutArguments(MetaObj::CItemList** list) override;
    uint32_t EndInvoke() override;
    bool IsCollection() override;
    uint32_t BeginEnumeration() override;
    uint32_t ResetEnumeration() override;
    uint32_t NextElement(MetaObj::CItemList* items, uint32_t count, uint32_t* delivered) override;
    uint32_t SkipElements(uint32_t count) override;
    uint32_t GetElementCount(uint32_t* count) override;
    uint32_t EndEnumeration() override;
    const CWideString* GetLastErrorText() override;
    MetaObj::CMetaObjectHandlerInfo* GetHandlerInfo() override;

    // Keeps the global reference (adopted: released with the handler's object) and the identity
    // of the text (cleared for null); 4 for a null object.
    virtual uint32_t AttachNativeObject(jobject object, const char* identity);
    // Gives the reference up (not released); the identity and the method cache are emptied.
    virtual jobject DetachNativeObject();

    // The calling thread's environment, attached when needed; a new environment brings a fresh
    // call table. Null without a machine.
    JNIEnv* EnsureEnvironment();
    JNIEnv* GetEnvironment() const { return m_env; }
    beanlink::JniCallTable GetCallTable() const { return m_callTable; }
    const CObjectIdentity& GetIdentity() const { return m_identity; }
    bool IsTypeLoaded() const { return m_typeLoaded; }
    // The cache entry an identifier names by its position, or null.
    const CMethodCacheEntry* FindMethod(const CWideString& methodId) const;

private:
    uint32_t LoadProperties(jobject beanHandler, const std::vector<jmethodID>& methods,
                            jint beanIndex);
    uint32_t LoadMethods(jobject beanHandler, const std::vector<jmethodID>& methods,
                         jint beanIndex);
    void AddAccessorEntries(const CWideString& name, const CWideString& type, jint accessors);
    // Drops the Java object's reference and the thread's state.
    void DropObject();
    jclass LoadBeanClass();
    void ClearCache();

    std::vector<std::unique_ptr<CMethodCacheEntry>> m_methodCache;
    bool m_typeLoaded = false;
    JNIEnv* m_env = nullptr;
    jobject m_object = nullptr;
    std::unique_ptr<beanlink::JCollection> m_enumerator;
    CObjectIdentity m_identity;
    CWideString m_lastError;
    beanlink::JniCallTable m_callTable = nullptr;
    std::atomic<int32_t> m_refCount{0};
};

namespace beanlink {

// The 15 methods of the Java class BeanHandler in table order; false (and the table emptied)
// when the class or one method cannot be had.
bool ResolveBeanHandlerMethods(std::vector<jmethodID>& methods);
// A new BeanHandler (local reference) for the bean or archive name: the name's archive from the
// registry when it has one, else the name itself; Initialize is called with it when asked. Null
// when the class, the text or the object cannot be made.
jobject MakeBeanHandler(const std::vector<jmethodID>& methods, const std::string& name,
                        bool initialise);

}  // namespace beanlink
