#pragma once
// The client side of the handler interface. Clients never load handlers themselves: they hold a
// CMetaObject (usually on the stack), which loads the handler named in an object identity on
// demand, forwards to it and releases what it loaded for one call. CMetaProxy is its base and the
// part of an Object value item that holds the referenced object's handler. Both are compiled into
// the plug-ins too, so the order of their virtual operations is part of the module contract.
//
// No operation throws to the client; failures are result codes (kMetaObjNotLoadable when the
// handler could not be loaded, the handler's own codes otherwise). A proxy is used by one thread
// at a time.

#include <cstdint>

#include "metaobj/handler.h"
#include "metaobj/items.h"
#include "metaobj/type_desc.h"
#include "metaobj/wide_string.h"

namespace MetaObj {

// Holds one reference on a handler object and the identity text of the object it stands for.
class CMetaProxy {
public:
    CMetaProxy() = default;
    CMetaProxy(const CMetaProxy&) = delete;
    CMetaProxy& operator=(const CMetaProxy&) = delete;
    // ReleaseHandler.
    virtual ~CMetaProxy();

    // Attaches the handler as it is: no reference is added and a handler already attached is not
    // released (callers attach only to an empty proxy). 1 for null, else 0.
    virtual uint32_t SetHandler(CMetaObjectHandler* handler);
    // Loads the handler named by the identity and lets it create the native object; the handler
    // stays attached. 1 for a null identity, kMetaObjNotLoadable when no handler serves it.
    virtual uint32_t CreateObject(const char* identity, void* creationData);
    // Takes the other's handler with an added reference and its handler text.
    // kMetaObjNotLoadable when the other holds no handler (this proxy is then empty).
    virtual uint32_t CopyFrom(const CMetaProxy& other);
    // ReleaseHandler.
    virtual void Reset();
    // Replaces the attached handler by a new one for the key: a plug-in first, then a built-in
    // registration. A null key changes nothing and gives 0; kMetaObjNotLoadable when no handler
    // serves the key.
    virtual uint32_t LoadHandler(const char* key);
    // ReleaseObject of the attached handler; what the handler throws is dropped, and only a normal
    // return clears the pointer.
    virtual void ReleaseHandler();
    virtual void SetHandlerName(const CWideString& text);
    virtual const CWideString* GetHandlerName() const;

    CMetaObjectHandler* GetHandler() const { return m_handler; }

protected:
    CMetaObjectHandler* m_handler = nullptr;
    CWideString m_handlerText;
};

// The facade through which every client calls a handler. Typical use (the engine's Call Method
// action): LoadType; GetMethodInfo / GetParamInfo; BeginInvoke; SetArguments; SetReturnType;
// Invoke; GetOutArgument per out argument; EndInvoke; free every returned record and item
// through the facade; destroy the facade, which releases the handler.
class CMetaObject : public CMetaProxy {
public:
    CMetaObject() = default;
    ~CMetaObject() override;

    // "Microsoft Windows": the platform name the handlers and stored files know.
    virtual const char* GetPlatformName(uint32_t ignored);

    // Load for the call: with a handler attached the call goes to it; otherwise the handler named
    // by the identity is loaded for the call and released after.
    virtual bool IsTypeAvailable(const char* identity);
    // Load and keep: the handler named by the identity is loaded (unless one is attached) and
    // stays attached. A null identity with a handler attached uses the handler text.
    virtual uint32_t LoadTypeFrom(const char* identity, uint32_t source);
    virtual uint32_t LoadType(const char* identity);
    virtual uint32_t UnloadType();

    virtual uint32_t GetMethodList(CWideStringList** list);
    virtual uint32_t GetMethodCount();
    virtual uint32_t GetMethodInfo(const CWideString& methodId, uint32_t mask, CMethodInfo** info,
                                   uint32_t userData);
    virtual uint32_t GetParamInfo(const CWideString& methodId, uint32_t index, uint32_t mask,
                                  CParamInfo** info, uint32_t userData);
    // Always asks for the description with properties. 1 with neither identity nor handler.
    virtual uint32_t GetObjectInfo(CObjectInfo** info, const char* identity, uint32_t reserved);
    virtual uint32_t ParseMethodId(const char* identity, const CWideString& methodId,
                                   CWideString& name, uint32_t* kind, uint32_t flag);
    virtual uint32_t MakeMethodId(const char* identity, CWideString& methodId,
                                  const CWideString& name, uint32_t kind,
                                  const CTypeDescList* argumentTypes, uint32_t reserved);
    virtual uint32_t MapNativeType(const char* identity, const CWideString& keyword,
                                   CWideString& nativeName, uint32_t byReference);

    // Adds a reference to the handler, then opens the call.
    virtual uint32_t BeginInvoke(const CWideString& methodId);
    virtual uint32_t SetArguments(CItemList* arguments);
    virtual uint32_t SetReturnType(const CTypeDesc& type);
    // Clears *result first.
    virtual uint32_t Invoke(CMethodInvokeStatus* status, CMetaObjectItem** result);
    virtual uint32_t GetOutArgument(uint32_t index, CMetaObjectItem** item);
    virtual uint32_t GetOutArguments(CItemList** list);
    // Closes the call, then releases the reference BeginInvoke added; answers the code of that
    // release (kMetaObjLastReleased when the handler went, which leaves the facade empty).
    virtual uint32_t EndInvoke();

    virtual bool IsCollection();
    // Adds a reference to the handler, then opens the enumeration.
    virtual uint32_t BeginEnumeration();
    virtual uint32_t ResetEnumeration();
    virtual uint32_t NextElement(CItemList* items, uint32_t count, uint32_t* delivered);
    virtual uint32_t SkipElements(uint32_t count);
    virtual uint32_t GetElementCount(uint32_t* count);
    // Closes the enumeration, then releases the reference BeginEnumeration added; answers the
    // handler's result of closing.
    virtual uint32_t EndEnumeration();

    // The free operations hand a returned record, list or item back to its handler. With a key
    // and no handler attached, the keyed handler is loaded for the purpose and released after;
    // when it cannot be loaded nothing is freed.
    virtual void FreeObjectInfo(const char* key, CObjectInfo* info);
    virtual void FreeObjectInfoList(const char* key, CObjectInfoList* list);
    virtual void FreeMethodInfo(const char* key, CMethodInfo* info);
    virtual void FreeMethodInfoList(const char* key, CMethodInfoList* list);
    virtual void FreeParamInfo(const char* key, CParamInfo* info);
    virtual void FreeParamInfoList(const char* key, CParamInfoList* list);
    virtual void FreeItem(const char* key, CMetaObjectItem* item);
    virtual void FreeTextList(const char* key, CWideStringList* list);

    // The handler's last error text; a shared empty text without a handler.
    virtual const CWideString* GetLastErrorText();
    // The information object of a handler kind (a plug-in first, then a built-in registration);
    // a null key means the attached handler's own kind. May be null. The caller releases it.
    virtual CMetaObjectHandlerInfo* GetHandlerInfo(const char* key);
    // A new value item for a type description, or null (unknown kind, allocation failure).
    virtual CMetaObjectItem* CreateItem(const CTypeDesc& type);

private:
    // Attaches the handler named by an identity for one call. False when it cannot be loaded.
    bool LoadFromIdentity(const char* identity);
    template <class Call>
    void FreeThroughHandler(const char* key, Call call);
};

}  // namespace MetaObj
