/*
 * Creates or attaches to a COM object, keeps its IDispatch pointer in m_native and describes its
 * class from the identity text. CreateObject asks the security callback, then takes one of three
 * routes (moniker, running instance, class factory), and all of them end in AttachNativeObject.
 * ReleaseObject is the way back and deletes the handler with the last reference. Error texts, open
 * calls and open enumerations are kept per thread under the handler's address, so the destructor
 * has to remove them.
 */
#include "handlers/comlink/com_handler.h"

#include <new>

#include "handlers/comlink/com_handler_info.h"
#include "handlers/comlink/com_method_invoke.h"
#include "handlers/comlink/comlink_module.h"
#include "handlers/comlink/comlink_resources.h"
#include "metaobj/handler_loader.h"
#include "metaobj/security.h"
#include "platform/com/com.h"

namespace {

// Used whenever no host is named; MakeActivationRequest narrows it for a remote one.
constexpr DWORD kAllContexts =
    CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

// Attributes an identity may carry for remote activation that must never be kept or handed back.
constexpr const char* kCredentialAttributes[] = {"Username", "Password"};

// Gives GetLastErrorText something to point at when there is no text, so its callers need no null
// check.
const CWideString kEmptyText;

// The identity's own attribute wins, and the fallback counts only when that is empty: with Host
// "a" in the identity and "b" as the fallback, the result is "a".
std::string AttributeOr(const CCOMIdentity& identity, const char* name,
                        const CWideString* fallback) {
    const std::string& value = identity.GetAttribute(name);
    if (!value.empty() || fallback == nullptr || fallback->IsEmpty()) {
        return value;
    }
    const char* narrow = fallback->GetNarrow();
    // Building a std::string from a null pointer is undefined, so a missing narrow text becomes an
    // empty one.
    return narrow != nullptr ? narrow : std::string();
}

IDispatch* BindMoniker(const CWideString& displayName) {
    // COM reads the structure's size from its first field; the last zero means that binding has no
    // deadline.
    BIND_OPTS options{sizeof(BIND_OPTS), 0, STGM_READWRITE, 0};
    void* object = nullptr;
    // An exception thrown while binding counts as a failed bind, so the caller has only null to
    // handle.
    try {
        if (FAILED(CoGetObject(displayName.GetString(), &options, IID_IDispatch, &object))) {
            return nullptr;
        }
    } catch (...) {
        return nullptr;
    }
    return static_cast<IDispatch*>(object);
}

// Finds an instance already registered as running and never starts one. The caller owns the
// reference it gets.
IDispatch* AttachRunning(const CLSID& clsid) {
    IUnknown* running = nullptr;
    if (FAILED(GetActiveObject(clsid, nullptr, &running)) || running == nullptr) {
        return nullptr;
    }
    void* object = nullptr;
    // The result code can be ignored because object stays null when the instance has no IDispatch.
    running->QueryInterface(IID_IDispatch, &object);
    // Gives up the IUnknown reference only; the one from QueryInterface keeps the object in use.
    running->Release();
    return static_cast<IDispatch*>(object);
}

// The counterpart of SplitMethodId: each prefix made here is read back there as the same kind.
CWideString MethodIdPrefix(uint32_t kind) {
    switch (kind) {
        case kMethodKindGet:
            return CWideString(u"Get:");
        case kMethodKindSet:
            return CWideString(u"Set:");
        case kMethodKindSetRef:
            return CWideString(u"Setref:");
        default:
            return CWideString(u"Invoke:");
    }
}

}  // namespace

// "Get:Visible" gives kMethodKindGet and "Visible"; "Quit", without a colon, gives
// kMethodKindInvoke and the whole text. An unknown prefix also counts as an invoke, but is still
// cut off the name. name may be null when only the kind is wanted.
uint32_t SplitMethodId(const CWideString& methodId, CWideString* name) {
    const int32_t colon = methodId.Find(u":");
    if (colon < 0) {
        if (name != nullptr) {
            *name = methodId;
        }
        return kMethodKindInvoke;
    }
    const CWideString prefix = methodId.Mid(0, colon);
    if (name != nullptr) {
        *name = methodId.Mid(colon + 1);
    }
    // The whole prefix is compared, without regard to case, so "Setref" is not taken for "Set".
    if (prefix.CompareNoCase(u"get") == 0) {
        return kMethodKindGet;
    }
    if (prefix.CompareNoCase(u"set") == 0) {
        return kMethodKindSet;
    }
    if (prefix.CompareNoCase(u"setref") == 0) {
        return kMethodKindSetRef;
    }
    return kMethodKindInvoke;
}

// Null asks COM for activation without a named host. Otherwise the result points into this request
// and its host buffer, so the request must stay alive and unmoved until the COM call returns.
COSERVERINFO* ActivationRequest::ServerInfo() {
    if (host.empty()) {
        return nullptr;
    }
    serverInfo.pwszName = host.data();
    return &serverInfo;
}

ActivationRequest MakeActivationRequest(const CCOMIdentity& identity,
                                        const MetaObj::CObjectContext* creationData,
                                        bool dcomEnabled) {
    ActivationRequest request;
    request.contexts = kAllContexts;
    // With DCOM off, a host in the identity or the creation data is ignored and the request names
    // no server.
    if (!dcomEnabled) {
        return request;
    }
    const std::string host =
        AttributeOr(identity, "Host", creationData != nullptr ? &creationData->m_host : nullptr);
    if (!host.empty()) {
        // Only the remote context remains, so a class registered on this machine cannot be
        // activated in place of the one on the host.
        request.contexts = CLSCTX_REMOTE_SERVER;
        request.host = corvane::com::WideFromNarrow(host.c_str());
    }
    return request;
}

// The DCOM setting is read once here; a later change does not reach handlers that already exist.
CMetaObjectCOMHandler::CMetaObjectCOMHandler() : m_dcomEnabled(IsDcomEnabled()) {}

CMetaObjectCOMHandler::~CMetaObjectCOMHandler() {
    if (ComThreadState* state = comlink::GetThreadState()) {
        // The maps use the handler's address as key, and a later handler may get the same address;
        // a leftover entry would then pass for its own.
        state->errorTexts.erase(this);
        // What this thread left open on the handler goes with it; another thread's open call
        // or enumeration is that thread's to end.
        const auto call = state->openCalls.find(this);
        if (call != state->openCalls.end()) {
            delete call->second;
            state->openCalls.erase(call);
        }
        const auto enumeration = state->openEnumerations.find(this);
        if (enumeration != state->openEnumerations.end()) {
            if (enumeration->second != nullptr) {
                enumeration->second->Release();
            }
            state->openEnumerations.erase(enumeration);
        }
    }
}

// Without thread state the text is dropped silently.
void CMetaObjectCOMHandler::SetErrorText(const CWideString& text) {
    if (ComThreadState* state = comlink::GetThreadState()) {
        state->errorTexts[this] = text;
    }
}

// Sees only texts set on the calling thread. The pointer leads into that thread's map, so its text
// changes with the next SetErrorText and it must not be used after the handler is gone.
const CWideString* CMetaObjectCOMHandler::GetLastErrorText() {
    ComThreadState* state = comlink::GetThreadState();
    if (state == nullptr) {
        return &kEmptyText;
    }
    const auto found = state->errorTexts.find(this);
    return found != state->errorTexts.end() ? &found->second : &kEmptyText;
}

// The former object is given up before any check, so a refused or failed creation leaves the
// handler empty and not on its old object.
uint32_t CMetaObjectCOMHandler::CreateObject(const char* identityText, void* creationData) {
    SetErrorText(CWideString());
    comlink::EnsureThreadCom();
    if (m_native != nullptr) {
        // The reference is given up whatever Release answers, so a failed creation must not
        // leave the old pointer behind.
        Release();
        m_native = nullptr;
    }
    const auto* context = static_cast<const MetaObj::CObjectContext*>(creationData);
    const CCOMIdentity identity(identityText);
    MetaObj::CMetaObjectEnvironment* environment = comlink::Environment();
    // Asked before anything is bound, attached or activated, so a refusal starts no COM server.
    // Without an environment or a callback the question is skipped.
    if (environment != nullptr && environment->m_securityCallback != nullptr) {
        std::string progId;
        identity.GetProgID(progId);
        const MetaObj::CMetaObjectSecurityInfo info(comlink::kHandlerKey, progId.c_str());
        if (!environment->m_securityCallback(&info)) {
            return MetaObj::kMetaObjCreationRefused;
        }
    }
    if (!identity.IsValid()) {
        return MetaObj::kMetaObjCountMismatch;
    }
    IDispatch* object = nullptr;
    CLSID clsid{};
    // An init string takes precedence: the object is then bound by that moniker, and the
    // identity's class ID is not looked up.
    if (context != nullptr && !context->m_initString.IsEmpty()) {
        object = BindMoniker(context->m_initString);
    } else if (!identity.GetClassId(&clsid)) {
        // An unknown ProgID names no class to attach to or activate.
        return MetaObj::kMetaObjCountMismatch;
    } else if (context != nullptr && context->m_connectToExisting != 0) {
        // When no instance is running the creation fails; there is no fallback to starting a new
        // one.
        object = AttachRunning(clsid);
    } else {
        object = CreateByClassObject(clsid, identity, context);
    }
    if (object == nullptr) {
        return MetaObj::kMetaObjRuntimeMissing;
    }
    // Hands over the reference obtained above, so there is no Release here.
    return AttachNativeObject(object, identityText);
}

// Asks for the class factory first, because that call takes the contexts and the server, then
// makes a single object from it. The caller owns the returned reference; null stands for any
// failure.
IDispatch* CMetaObjectCOMHandler::CreateByClassObject(const CLSID& clsid,
                                                      const CCOMIdentity& identity,
                                                      const MetaObj::CObjectContext* creationData) {
    // Kept in a local variable because ServerInfo returns a pointer into it that CoGetClassObject
    // reads.
    ActivationRequest request = MakeActivationRequest(identity, creationData, m_dcomEnabled);
    void* factory = nullptr;
    if (FAILED(CoGetClassObject(clsid, request.contexts, request.ServerInfo(), IID_IClassFactory,
                                &factory)) ||
        factory == nullptr) {
        return nullptr;
    }
    void* object = nullptr;
    auto* classFactory = static_cast<IClassFactory*>(factory);
    if (FAILED(classFactory->CreateInstance(nullptr, IID_IDispatch, &object))) {
        // Discards whatever a failing server may have left in the out pointer.
        object = nullptr;
    }
    classFactory->Release();
    return static_cast<IDispatch*>(object);
}

// Takes over the caller's reference without an AddRef. A pointer already held would be
// overwritten, so m_native has to be empty first, as CreateObject makes sure.
uint32_t CMetaObjectCOMHandler::AttachNativeObject(IDispatch* object, const char* identity) {
    if (object == nullptr) {
        return MetaObj::kMetaObjNullArgument;
    }
    m_native = object;
    m_identity.AssignText(identity);
    // Activation is over at this point, so the attributes are no longer needed. GetObjectInfo
    // later reads the stored identity's full text, which must not contain them.
    for (const char* attribute : kCredentialAttributes) {
        m_identity.RemoveAttribute(attribute);
    }
    return MetaObj::kMetaObjOk;
}

// Passes the reference to the caller without releasing it. The identity and the cached methods go
// too, since they described that object.
IDispatch* CMetaObjectCOMHandler::DetachNativeObject() {
    IDispatch* object = m_native;
    m_native = nullptr;
    m_identity.Clear();
    ClearCache();
    return object;
}

uint32_t CMetaObjectCOMHandler::AddRef() {
    comlink::EnsureThreadCom();
    if (m_native == nullptr) {
        return MetaObj::kMetaObjNoObject;
    }
    m_native->AddRef();
    return MetaObj::kMetaObjOk;
}

// A handler without an object also answers kMetaObjLastReleased, which lets ReleaseObject delete
// one whose creation failed.
uint32_t CMetaObjectCOMHandler::Release() {
    comlink::EnsureThreadCom();
    SetErrorText(CWideString());
    if (m_native == nullptr) {
        return MetaObj::kMetaObjLastReleased;
    }
    if (m_native->Release() == 0) {
        // The object is gone; keeping its address would invite a call on freed memory.
        m_native = nullptr;
        return MetaObj::kMetaObjLastReleased;
    }
    return MetaObj::kMetaObjOk;
}

// After kMetaObjLastReleased the handler no longer exists and must not be touched. The count is
// the COM object's own: if nobody else holds it, CreateObject and one AddRef need two calls, the
// first returning kMetaObjOk.
uint32_t CMetaObjectCOMHandler::ReleaseObject() {
    if (Release() != MetaObj::kMetaObjLastReleased) {
        return MetaObj::kMetaObjOk;
    }
    // Must come before the delete, or the handler info would keep a pointer to freed memory.
    comlink::HandlerInfo().RemoveHandler(this);
    // Release has already emptied m_native, so the returned pointer is null and nothing is lost by
    // ignoring it. The call is made to clear the identity and the cache.
    DetachNativeObject();
    delete this;
    return MetaObj::kMetaObjLastReleased;
}

// The pointer is borrowed: no reference is added for the caller.
void* CMetaObjectCOMHandler::GetNativeObject() {
    return m_native;
}

void CMetaObjectCOMHandler::FreeObjectInfo(MetaObj::CObjectInfo* info) {
    delete info;
}

void CMetaObjectCOMHandler::FreeObjectInfoList(MetaObj::CObjectInfoList* list) {
    delete list;
}

void CMetaObjectCOMHandler::FreeMethodInfo(MetaObj::CMethodInfo* info) {
    delete info;
}

void CMetaObjectCOMHandler::FreeMethodInfoList(MetaObj::CMethodInfoList* list) {
    delete list;
}

void CMetaObjectCOMHandler::FreeParamInfo(MetaObj::CParamInfo* info) {
    delete info;
}

void CMetaObjectCOMHandler::FreeParamInfoList(MetaObj::CParamInfoList* list) {
    delete list;
}

void CMetaObjectCOMHandler::FreeItem(MetaObj::CMetaObjectItem* item) {
    delete item;
}

void CMetaObjectCOMHandler::FreeTextList(MetaObj::CWideStringList* list) {
    if (list == nullptr) {
        return;
    }
    // The list holds plain pointers, so deleting it alone would leak the texts.
    for (CWideString* text : *list) {
        delete text;
    }
    delete list;
}

uint32_t CMetaObjectCOMHandler::GetObjectInfo(MetaObj::CObjectInfo** info, const char* identity,
                                              bool /*withProperties*/) {
    // A given identity is described without any object having been created; null means the
    // identity of the attached object.
    const CCOMIdentity objectIdentity(identity != nullptr ? identity
                                                          : m_identity.GetFullText().c_str());
    if (objectIdentity.GetFullText().empty()) {
        return MetaObj::kMetaObjInvalidIdentity;
    }
    auto* description = new (std::nothrow) MetaObj::CObjectInfo;
    if (description == nullptr) {
        return MetaObj::kMetaObjOutOfMemory;
    }
    *info = description;
    std::string classId;
    if (!objectIdentity.GetClassIdText(classId, true)) {
        return MetaObj::kMetaObjInvalidIdentity;
    }
    description->m_kind = 1;
    description->m_firstFlag = objectIdentity.IsRegistered() ? 1 : 0;
    std::string server;
    uint32_t serverKind = kServerNone;
    const bool hasServer = objectIdentity.GetServer(server, &serverKind);
    // A registered class shows its server, an unregistered one the path of its type library, if it
    // has one.
    if (description->m_firstFlag != 0) {
        description->m_firstText = CWideString(server.c_str());
    } else {
        std::string libraryName;
        std::string libraryPath;
        if (objectIdentity.GetTypeLibInfo(0, libraryName, libraryPath)) {
            description->m_firstText = CWideString(libraryPath.c_str());
        }
    }
    // An empty value adds no row, so the list holds only what the identity could supply.
    const auto add = [description](UINT caption, const std::string& value) {
        if (!value.empty()) {
            description->AddProperty(MetaObj::CObjectProperty(comlink::LoadText(caption),
                                                              CWideString(value.c_str()), 1));
        }
    };
    add(comlink::kIdsClassId, classId);
    std::string text;
    if (objectIdentity.GetProgID(text)) {
        add(comlink::kIdsProgId, text);
    }
    // The buffer is shared by the lookups, so it is emptied to keep one value from showing up
    // under the next caption.
    text.clear();
    if (objectIdentity.GetClassVersion(text)) {
        add(comlink::kIdsVersion, text);
    }
    text.clear();
    if (objectIdentity.GetTypeLibId(text, true, false)) {
        add(comlink::kIdsTypeLibrary, text);
    }
    if (hasServer) {
        // A kind outside these three gets the general location caption.
        const UINT caption = serverKind == kServerInproc   ? comlink::kIdsInprocServer
                             : serverKind == kServerLocal  ? comlink::kIdsLocalServer
                             : serverKind == kServerRemote ? comlink::kIdsRemoteServer
                                                           : comlink::kIdsServerLocation;
        add(caption, server);
    }
    text.clear();
    if (objectIdentity.GetThreadingModel(text)) {
        add(comlink::kIdsThreadingModel, text);
    }
    return MetaObj::kMetaObjOk;
}

// For an ID without a colon the caller's name stays untouched and the kind is an invoke. Get and
// Set names are then turned into accessor names, while Setref and Invoke names stay as they were
// split.
uint32_t CMetaObjectCOMHandler::ParseMethodId(const CWideString& methodId, CWideString& name,
                                              uint32_t* kind, uint32_t flag) {
    const bool hasColon = methodId.Find(u":") >= 0;
    const uint32_t parsed = SplitMethodId(methodId, hasColon ? &name : nullptr);
    if (kind != nullptr) {
        *kind = parsed;
    }
    if (parsed == kMethodKindGet || parsed == kMethodKindSet) {
        name = AccessorName(name, parsed, flag != 0, comlink::LoadAccessorWords());
    }
    return MetaObj::kMetaObjOk;
}

// Joins prefix and name, so a get of "Visible" becomes "Get:Visible". The type list is not used,
// so overloads of one name share an ID.
uint32_t CMetaObjectCOMHandler::MakeMethodId(CWideString& methodId, const CWideString& name,
                                             uint32_t kind, const MetaObj::CTypeDescList*,
                                             uint32_t) {
    methodId = MethodIdPrefix(kind);
    methodId.Append(name.GetString());
    return MetaObj::kMetaObjOk;
}

// The keyword is matched without regard to case: "int" by reference gives "VT_I4|VT_BYREF". For an
// unknown keyword nativeName is left unchanged.
uint32_t CMetaObjectCOMHandler::MapNativeType(const CWideString& keyword, CWideString& nativeName,
                                              uint32_t byReference) {
    static const struct {
        const char16_t* keyword;
        const char16_t* native;
    } kNativeTypes[] = {
        {u"INT", u"VT_I4"},       {u"FLOAT", u"VT_REAL"}, {u"TEXT", u"VT_BSTR"},
        {u"BOOL", u"VT_BOOL"},    {u"CHAR", u"VT_UI1"},   {u"STRUCTURE", u"VT_USERDEFINED"},
        {u"CURRENCY", u"VT_CY"},  {u"DATE", u"VT_DATE"},  {u"ENUMERATION", u"VT_USERDEFINED"},
        {u"OBJECT", u"VT_BYREF"},
    };
    for (const auto& entry : kNativeTypes) {
        if (keyword.CompareNoCase(entry.keyword) == 0) {
            nativeName = CWideString(entry.native);
            if (byReference != 0) {
                nativeName.Append(u"|VT_BYREF");
            }
            return MetaObj::kMetaObjOk;
        }
    }
    return MetaObj::kMetaObjBadType;
}

// Kind and name must both match, so the getter and the setter of one property are separate
// entries. It only searches and loads nothing: null means not cached. The entry stays owned by the
// cache and must not be kept once that is cleared.
const CMethodCacheEntry* CMetaObjectCOMHandler::FindMethod(const CWideString& methodId) const {
    CWideString name;
    const uint32_t kind = SplitMethodId(methodId, &name);
    for (const auto& entry : m_methodCache) {
        if (entry->m_kind == kind && entry->m_memberName == name) {
            return entry.get();
        }
    }
    return nullptr;
}

MetaObj::CMetaObjectHandlerInfo* CMetaObjectCOMHandler::GetHandlerInfo() {
    return &comlink::HandlerInfo();
}
