#pragma once
// comlink's handler object: one COM automation object (an IDispatch pointer) as the studio sees
// it. It creates or attaches the object, keeps its identity, loads its type description into a
// method cache and answers the contract's questions about methods, parameters and the object.

#include <memory>
#include <string>
#include <vector>

#include "handlers/comlink/com_identity.h"
#include "handlers/common/method_cache.h"
#include "metaobj/handler.h"
#include "platform/com/com_interfaces.h"

// What the class-object activation passes to COM: the class contexts and, for a remote host,
// the server record naming it. The record carries no authentication data: an account's password
// is never handed on.
struct ActivationRequest {
    DWORD contexts = 0;
    std::u16string host;
    COSERVERINFO serverInfo{};

    // The record to pass, null when there is no remote host.
    COSERVERINFO* ServerInfo();
};

// The request for a class of the identity; the creation data may be null.
ActivationRequest MakeActivationRequest(const CCOMIdentity& identity,
                                        const MetaObj::CObjectContext* creationData,
                                        bool dcomEnabled);

// The kind of a method identifier ("Get:Name" is 1; no ":" is a method name) and, when asked,
// its member name.
uint32_t SplitMethodId(const CWideString& methodId, CWideString* name);

class CCOMMethodInvoke;

class CMetaObjectCOMHandler : public MetaObj::CMetaObjectHandler {
public:
    CMetaObjectCOMHandler();
    ~CMetaObjectCOMHandler() override;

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

    // Stores the pointer as given (no reference is added) and the identity of the text (cleared
    // for null); 4 for a null pointer.
    virtual uint32_t AttachNativeObject(IDispatch* object, const char* identity);
    // Gives the pointer up (not released); the identity and the method cache are emptied.
    virtual IDispatch* DetachNativeObject();

    const CCOMIdentity& GetIdentity() const { return m_identity; }
    bool IsTypeLoaded() const { return m_typeLoaded; }
    // The first cache entry of the identifier's kind and member name; null when none.
    const CMethodCacheEntry* FindMethod(const CWideString& methodId) const;
    // Stores the calling thread's error text for this handler.
    void SetErrorText(const CWideString& text);
    // The calling thread's open call and enumerator of this handler; null when none.
    CCOMMethodInvoke* OpenCall() const;
    IEnumVARIANT* OpenEnumerator() const;

private:
    IDispatch* CreateByClassObject(const CLSID& clsid, const CCOMIdentity& identity,
                                   const MetaObj::CObjectContext* creationData);
    uint32_t BuildMethodCache(const std::vector<ITypeInfo*>& types);
    void AddFunction(ITypeInfo* info, const FUNCDESC* function);
    void AddVariable(ITypeInfo* info, const VARDESC* variable);
    // Appends the entry unless an equal one is cached.
    void AddEntry(std::unique_ptr<CMethodCacheEntry> entry);
    void ClearCache();

    CCOMIdentity m_identity;
    std::vector<std::unique_ptr<CMethodCacheEntry>> m_methodCache;
    bool m_typeLoaded = false;
    bool m_dcomEnabled = false;
    IDispatch* m_native = nullptr;
};
