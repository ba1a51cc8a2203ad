/*
 * Forwards client calls to a handler object that is found by name and shared through reference
 * counts. When a handler is attached, calls go to it; several operations that carry an identity
 * can load one first, and the plain queries among them release it again before returning. The
 * attached pointer is the shared state, and it stands for one reference that the proxy gives back
 * when it is reset or destroyed. A method call or an enumeration takes a second reference when it
 * opens and returns it when it closes, so each successful opening needs its matching end call.
 */
#include "metaobj/meta_object.h"

#include <string>

#include "metaobj/handler_loader.h"
#include "metaobj/identity.h"

namespace MetaObj {

// ---- CMetaProxy ----

CMetaProxy::~CMetaProxy() {
    ReleaseHandler();
}

// Takes over the reference that came with the pointer: ReleaseHandler later gives that one back.
uint32_t CMetaProxy::SetHandler(CMetaObjectHandler* handler) {
    if (handler == nullptr) {
        return 1;
    }
    m_handler = handler;
    return kMetaObjOk;
}

// Only the handler name parsed from the identity selects the handler, while the whole identity is
// passed on to it. The new handler stays attached even when its CreateObject fails.
uint32_t CMetaProxy::CreateObject(const char* identity, void* creationData) {
    if (identity == nullptr) {
        return 1;
    }
    CObjectIdentity parsed(identity);
    // LoadHandler also reports success for a null key, without attaching anything, so the pointer
    // is tested as well as the code.
    if (LoadHandler(parsed.GetHandlerName().c_str()) != kMetaObjOk || m_handler == nullptr) {
        return kMetaObjNotLoadable;
    }
    return m_handler->CreateObject(identity, creationData);
}

uint32_t CMetaProxy::CopyFrom(const CMetaProxy& other) {
    // Copying from itself must stop here, because Reset would drop the very handler that is to be
    // copied.
    if (this == &other) {
        return m_handler != nullptr ? kMetaObjOk : kMetaObjNotLoadable;
    }
    // If both proxies share one handler, the reference held by the other keeps it alive across
    // this step.
    Reset();
    if (other.m_handler == nullptr) {
        return kMetaObjNotLoadable;
    }
    uint32_t code = other.m_handler->AddRef();
    if (code != kMetaObjOk) {
        return code;
    }
    // Stored only once AddRef has succeeded, so ReleaseHandler does not give back a reference that
    // was not taken.
    m_handler = other.m_handler;
    m_handlerText = other.m_handlerText;
    return kMetaObjOk;
}

void CMetaProxy::Reset() {
    ReleaseHandler();
}

uint32_t CMetaProxy::LoadHandler(const char* key) {
    if (key == nullptr) {
        return kMetaObjOk;
    }
    // The release comes before the lookup, so when the new key cannot be resolved the earlier
    // handler is gone too and the proxy is left empty.
    ReleaseHandler();
    m_handler = ResolveHandlerObject(key);
    return m_handler != nullptr ? kMetaObjOk : kMetaObjNotLoadable;
}

void CMetaProxy::ReleaseHandler() {
    if (m_handler == nullptr) {
        return;
    }
    // The destructor runs this as well, and an exception leaving a destructor would terminate the
    // process.
    try {
        m_handler->ReleaseObject();
        m_handler = nullptr;
    } catch (...) {
        // A handler that throws while letting go keeps its pointer; nothing may escape to the
        // client.
    }
}

void CMetaProxy::SetHandlerName(const CWideString& text) {
    m_handlerText = text;
}

const CWideString* CMetaProxy::GetHandlerName() const {
    return &m_handlerText;
}

// ---- CMetaObject ----

namespace {

// The local static is built on first use and lives until the program ends, so GetLastErrorText can
// hand out its address without anyone owning it.
const CWideString& SharedEmptyText() {
    static const CWideString empty;
    return empty;
}

}  // namespace

CMetaObject::~CMetaObject() = default;

const char* CMetaObject::GetPlatformName(uint32_t /*ignored*/) {
    return "Microsoft Windows";
}

// The callers in this class come here only while nothing is attached, because LoadHandler would
// release an attached handler. Each caller then decides whether to keep the new handler or to call
// ReleaseHandler.
bool CMetaObject::LoadFromIdentity(const char* identity) {
    if (identity == nullptr) {
        return false;
    }
    CObjectIdentity parsed(identity);
    return LoadHandler(parsed.GetHandlerName().c_str()) == kMetaObjOk && m_handler != nullptr;
}

bool CMetaObject::IsTypeAvailable(const char* identity) {
    if (identity == nullptr) {
        return false;
    }
    if (m_handler != nullptr) {
        return m_handler->IsTypeAvailable(identity);
    }
    if (!LoadFromIdentity(identity)) {
        return false;
    }
    // The answer is saved before the release, since the handler may be gone afterwards.
    bool available = m_handler->IsTypeAvailable(identity);
    ReleaseHandler();
    return available;
}

uint32_t CMetaObject::LoadTypeFrom(const char* identity, uint32_t source) {
    // An attached handler is used whatever handler name the identity carries. A null identity is
    // replaced by the stored text; if that is empty too, null is passed on.
    if (m_handler != nullptr) {
        if (identity == nullptr && !m_handlerText.IsEmpty()) {
            identity = m_handlerText.GetNarrow();
        }
        return m_handler->LoadTypeFrom(identity, source);
    }
    if (!LoadFromIdentity(identity)) {
        return kMetaObjNotLoadable;
    }
    // The handler loaded here is kept whatever this call returns, because GetMethodInfo,
    // BeginInvoke and their companions work only on an attached handler.
    return m_handler->LoadTypeFrom(identity, source);
}

uint32_t CMetaObject::LoadType(const char* identity) {
    if (m_handler != nullptr) {
        if (identity == nullptr && !m_handlerText.IsEmpty()) {
            identity = m_handlerText.GetNarrow();
        }
        return m_handler->LoadType(identity);
    }
    if (!LoadFromIdentity(identity)) {
        return kMetaObjNotLoadable;
    }
    return m_handler->LoadType(identity);
}

uint32_t CMetaObject::UnloadType() {
    return m_handler != nullptr ? m_handler->UnloadType() : kMetaObjNotLoadable;
}

uint32_t CMetaObject::GetMethodList(CWideStringList** list) {
    return m_handler != nullptr ? m_handler->GetMethodList(list) : kMetaObjNoObject;
}

// Without a handler the result code takes the place of the count, so a caller must know that a
// handler is attached before reading the value as a number.
uint32_t CMetaObject::GetMethodCount() {
    return m_handler != nullptr ? m_handler->GetMethodCount() : kMetaObjNoObject;
}

uint32_t CMetaObject::GetMethodInfo(const CWideString& methodId, uint32_t mask, CMethodInfo** info,
                                    uint32_t userData) {
    if (m_handler == nullptr) {
        return kMetaObjNoObject;
    }
    return m_handler->GetMethodInfo(methodId, mask, info, userData);
}

uint32_t CMetaObject::GetParamInfo(const CWideString& methodId, uint32_t index, uint32_t mask,
                                   CParamInfo** info, uint32_t userData) {
    if (m_handler == nullptr) {
        return kMetaObjNoObject;
    }
    return m_handler->GetParamInfo(methodId, index, mask, info, userData);
}

uint32_t CMetaObject::GetObjectInfo(CObjectInfo** info, const char* identity,
                                    uint32_t /*reserved*/) {
    if (m_handler != nullptr) {
        return m_handler->GetObjectInfo(info, identity, true);
    }
    if (identity == nullptr) {
        return 1;
    }
    if (!LoadFromIdentity(identity)) {
        return kMetaObjNotLoadable;
    }
    uint32_t code = m_handler->GetObjectInfo(info, identity, true);
    // The facade is empty again after this, so FreeObjectInfo needs a key to give the record back,
    // unless another handler has been attached by then.
    ReleaseHandler();
    return code;
}

// The identity serves only to find a handler when none is attached and is not passed on. With
// neither, LoadFromIdentity fails on the null identity and the outputs stay untouched.
uint32_t CMetaObject::ParseMethodId(const char* identity, const CWideString& methodId,
                                    CWideString& name, uint32_t* kind, uint32_t flag) {
    if (m_handler != nullptr) {
        return m_handler->ParseMethodId(methodId, name, kind, flag);
    }
    if (!LoadFromIdentity(identity)) {
        return kMetaObjNotLoadable;
    }
    uint32_t code = m_handler->ParseMethodId(methodId, name, kind, flag);
    ReleaseHandler();
    return code;
}

uint32_t CMetaObject::MakeMethodId(const char* identity, CWideString& methodId,
                                   const CWideString& name, uint32_t kind,
                                   const CTypeDescList* argumentTypes, uint32_t reserved) {
    if (m_handler != nullptr) {
        return m_handler->MakeMethodId(methodId, name, kind, argumentTypes, reserved);
    }
    if (!LoadFromIdentity(identity)) {
        return kMetaObjNotLoadable;
    }
    uint32_t code = m_handler->MakeMethodId(methodId, name, kind, argumentTypes, reserved);
    ReleaseHandler();
    return code;
}

uint32_t CMetaObject::MapNativeType(const char* identity, const CWideString& keyword,
                                    CWideString& nativeName, uint32_t byReference) {
    if (m_handler != nullptr) {
        return m_handler->MapNativeType(keyword, nativeName, byReference);
    }
    if (!LoadFromIdentity(identity)) {
        return kMetaObjNotLoadable;
    }
    uint32_t code = m_handler->MapNativeType(keyword, nativeName, byReference);
    ReleaseHandler();
    return code;
}

uint32_t CMetaObject::BeginInvoke(const CWideString& methodId) {
    if (m_handler == nullptr) {
        return kMetaObjNotFound;
    }
    // Taken before the call opens, so that the pending call has a reference of its own. If the
    // proxy holds the only one, the count goes from 1 to 2 here and back to 1 in EndInvoke, which
    // leaves the handler attached for the next call.
    uint32_t code = m_handler->AddRef();
    if (code != kMetaObjOk) {
        return code;
    }
    code = m_handler->BeginInvoke(methodId);
    if (code != kMetaObjOk) {
        // No EndInvoke follows a call that did not open: give the reference back, or the native
        // object could never be released. The proxy still holds its own, so this is not the last.
        m_handler->Release();
    }
    return code;
}

uint32_t CMetaObject::SetArguments(CItemList* arguments) {
    return m_handler != nullptr ? m_handler->SetArguments(arguments) : kMetaObjNotFound;
}

uint32_t CMetaObject::SetReturnType(const CTypeDesc& type) {
    return m_handler != nullptr ? m_handler->SetReturnType(type) : kMetaObjNotFound;
}

uint32_t CMetaObject::Invoke(CMethodInvokeStatus* status, CMetaObjectItem** result) {
    // Cleared before the handler check, so the caller finds null here even when no handler is
    // attached.
    if (result != nullptr) {
        *result = nullptr;
    }
    return m_handler != nullptr ? m_handler->Invoke(status, result) : kMetaObjNotFound;
}

uint32_t CMetaObject::GetOutArgument(uint32_t index, CMetaObjectItem** item) {
    return m_handler != nullptr ? m_handler->GetOutArgument(index, item) : kMetaObjNotFound;
}

uint32_t CMetaObject::GetOutArguments(CItemList** list) {
    return m_handler != nullptr ? m_handler->GetOutArguments(list) : kMetaObjNotFound;
}

// Must pair with a BeginInvoke that succeeded; otherwise the release below would give back the
// proxy's own reference.
uint32_t CMetaObject::EndInvoke() {
    if (m_handler == nullptr) {
        return kMetaObjNotFound;
    }
    // The handler closes the call while the reference from BeginInvoke still holds it; after
    // ReleaseObject it may no longer exist.
    m_handler->EndInvoke();
    uint32_t code = m_handler->ReleaseObject();
    if (code == kMetaObjLastReleased) {
        m_handler = nullptr;
    }
    return code;
}

bool CMetaObject::IsCollection() {
    return m_handler != nullptr && m_handler->IsCollection();
}

uint32_t CMetaObject::BeginEnumeration() {
    if (m_handler == nullptr) {
        return kMetaObjNotLoadable;
    }
    // Same pairing as for a method call: EndEnumeration gives this reference back.
    uint32_t code = m_handler->AddRef();
    if (code != kMetaObjOk) {
        return code;
    }
    code = m_handler->BeginEnumeration();
    if (code != kMetaObjOk) {
        // As in BeginInvoke: no EndEnumeration follows, so the reference goes back now.
        m_handler->Release();
    }
    return code;
}

uint32_t CMetaObject::ResetEnumeration() {
    return m_handler != nullptr ? m_handler->ResetEnumeration() : kMetaObjNotLoadable;
}

uint32_t CMetaObject::NextElement(CItemList* items, uint32_t count, uint32_t* delivered) {
    if (m_handler == nullptr) {
        return kMetaObjNotLoadable;
    }
    return m_handler->NextElement(items, count, delivered);
}

uint32_t CMetaObject::SkipElements(uint32_t count) {
    return m_handler != nullptr ? m_handler->SkipElements(count) : kMetaObjNotLoadable;
}

uint32_t CMetaObject::GetElementCount(uint32_t* count) {
    return m_handler != nullptr ? m_handler->GetElementCount(count) : kMetaObjNotLoadable;
}

uint32_t CMetaObject::EndEnumeration() {
    if (m_handler == nullptr) {
        return kMetaObjNotLoadable;
    }
    // The result of closing is kept because the release below has a code of its own, which only
    // tells whether the pointer must be cleared. EndInvoke does the reverse and returns the
    // release code.
    uint32_t code = m_handler->EndEnumeration();
    if (m_handler->ReleaseObject() == kMetaObjLastReleased) {
        m_handler = nullptr;
    }
    return code;
}

// An attached handler is used and the key ignored; otherwise the key loads one for this call. A
// null key with nothing attached frees nothing, so the callable never receives a null handler.
template <class Call>
void CMetaObject::FreeThroughHandler(const char* key, Call call) {
    bool loadedHere = false;
    if (key != nullptr && m_handler == nullptr) {
        if (LoadHandler(key) != kMetaObjOk) {
            return;
        }
        // Remembered so that only a handler loaded here is released; one attached by the client
        // must survive the call.
        loadedHere = true;
    }
    if (m_handler == nullptr) {
        return;
    }
    call(m_handler);
    if (loadedHere) {
        ReleaseHandler();
    }
}

void CMetaObject::FreeObjectInfo(const char* key, CObjectInfo* info) {
    FreeThroughHandler(key, [info](CMetaObjectHandler* h) { h->FreeObjectInfo(info); });
}

void CMetaObject::FreeObjectInfoList(const char* key, CObjectInfoList* list) {
    FreeThroughHandler(key, [list](CMetaObjectHandler* h) { h->FreeObjectInfoList(list); });
}

void CMetaObject::FreeMethodInfo(const char* key, CMethodInfo* info) {
    FreeThroughHandler(key, [info](CMetaObjectHandler* h) { h->FreeMethodInfo(info); });
}

void CMetaObject::FreeMethodInfoList(const char* key, CMethodInfoList* list) {
    FreeThroughHandler(key, [list](CMetaObjectHandler* h) { h->FreeMethodInfoList(list); });
}

void CMetaObject::FreeParamInfo(const char* key, CParamInfo* info) {
    FreeThroughHandler(key, [info](CMetaObjectHandler* h) { h->FreeParamInfo(info); });
}

void CMetaObject::FreeParamInfoList(const char* key, CParamInfoList* list) {
    FreeThroughHandler(key, [list](CMetaObjectHandler* h) { h->FreeParamInfoList(list); });
}

void CMetaObject::FreeItem(const char* key, CMetaObjectItem* item) {
    FreeThroughHandler(key, [item](CMetaObjectHandler* h) { h->FreeItem(item); });
}

void CMetaObject::FreeTextList(const char* key, CWideStringList* list) {
    FreeThroughHandler(key, [list](CMetaObjectHandler* h) { h->FreeTextList(list); });
}

// After an operation that released its own handler, such as GetObjectInfo on an empty facade, this
// gives the empty text, because the error text is reached only through an attached handler.
const CWideString* CMetaObject::GetLastErrorText() {
    if (m_handler == nullptr) {
        return &SharedEmptyText();
    }
    return m_handler->GetLastErrorText();
}

CMetaObjectHandlerInfo* CMetaObject::GetHandlerInfo(const char* key) {
    // Declared outside the block because key may point into it until ResolveHandlerInfo has run.
    std::string ownKind;
    if (key == nullptr && m_handler != nullptr) {
        CMetaObjectHandlerInfo* kind = m_handler->GetHandlerInfo();
        const char* shortName = kind != nullptr ? kind->GetShortName() : nullptr;
        if (shortName != nullptr) {
            ownKind = shortName;
            key = ownKind.c_str();
        }
    }
    // The key is still null when no handler is attached or the attached one gives no short name.
    return ResolveHandlerInfo(key);
}

CMetaObjectItem* CMetaObject::CreateItem(const CTypeDesc& type) {
    return CreateItemForType(type);
}

}  // namespace MetaObj
