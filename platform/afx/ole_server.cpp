/*
 * Serves COM objects from a loadable module. A client's class request goes through
 * COleServerModule to the COleObjectFactory with that class id, which creates a COleCmdTarget;
 * interface and dispatch maps, walked from the derived class to its bases, then answer
 * QueryInterface, GetIDsOfNames and Invoke. Invoke converts the caller's arguments in a
 * COleDispatchCall before it runs a member's handler. Factories add themselves to the module's
 * list, which its mutex guards and which also drives registration, removal and the unload check.
 * The type library functions at the end work on the registry alone.
 */
#include "platform/afx/ole_server.h"

#include <dlfcn.h>

#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/com/com.h"
#include "platform/com/internal/classes_keys.h"
#include "platform/registry/registry.h"

IMPLEMENT_DYNAMIC(COleCmdTarget, CCmdTarget)

namespace {

// Folds only A to Z, so other letters must match exactly. The loop stops at the shorter name's
// end, and the last comparison then tells "Open" from "OpenAll": one side is NUL, the other 'A'.
bool SameName(const char16_t* a, const char16_t* b) {
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c; };
    for (; *a != 0 && *b != 0; ++a, ++b) {
        if (lower(*a) != lower(*b)) {
            return false;
        }
    }
    return *a == *b;
}

std::string GuidText(REFGUID id) {
    // The braced text has 38 characters; with the NUL it takes 39 of the 40 bytes.
    char text[40];
    std::snprintf(text, sizeof(text), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  id.Data1, id.Data2, id.Data3, id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3],
                  id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
    return text;
}

// File names are bytes (UTF-8 here); the runtime's texts are UTF-16.
std::u16string WidePath(const std::string& path) {
    return QString::fromUtf8(path.c_str()).toStdU16String();
}

bool SetText(const std::string& key, const char* name, const std::string& value) {
    return corvane::com::internal::WriteClassesText(key, name, value);
}

bool KeyExists(const std::string& key) {
    return corvane::com::internal::ClassKeyExists(key);
}

// A key that is already gone counts as deleted, so unregistering twice still succeeds.
bool DeleteKey(const std::string& key) {
    const LONG error = RegDeleteKeyA(HKEY_CLASSES_ROOT, key.c_str());
    return error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND;
}

std::vector<std::string> SubkeyNames(const std::string& key) {
    return corvane::com::internal::ClassesSubkeyNames(key);
}

bool IsNamed(const std::string& name, const char* other) {
    return QString::fromLatin1(name.c_str()).compare(QLatin1String(other), Qt::CaseInsensitive) ==
           0;
}

// "1.0" of a version key, in hexadecimal.
bool ParseVersion(const std::string& text, WORD* major, WORD* minor) {
    // Both parts are read as hexadecimal: "1.a" gives major 1 and minor 10. On text without two
    // parts the outputs keep their old values.
    unsigned high = 0;
    unsigned low = 0;
    if (std::sscanf(text.c_str(), "%x.%x", &high, &low) != 2) {
        return false;
    }
    *major = static_cast<WORD>(high);
    *minor = static_cast<WORD>(low);
    return true;
}

}  // namespace

// ---- COleDispatchCall ----

COleDispatchCall::COleDispatchCall(const AFX_DISPMAP_ENTRY& entry, DISPPARAMS* params)
    : entry_(entry), params_(params) {}

// Frees what the conversions allocated, such as strings. Slots of by-reference parameters stay
// VT_EMPTY, so the caller's own variables are not cleared here.
COleDispatchCall::~COleDispatchCall() {
    for (VARIANT& value : values_) {
        VariantClear(&value);
    }
}

// Checks and converts the arguments before the handler runs; the accessors rely on its success.
// The declared parameters end at the first VT_EMPTY of the entry, or at the end of the list when
// there is none.
HRESULT COleDispatchCall::Prepare(UINT* argumentError) {
    const auto count =
        static_cast<UINT>(std::find(entry_.params.begin(), entry_.params.end(), VARTYPE{VT_EMPTY}) -
                          entry_.params.begin());
    const UINT given = params_ != nullptr ? params_->cArgs : 0;
    // The count must match exactly: optional parameters are not supported. Null params count as no
    // arguments, so past this check params_ is null only when the loop below has nothing to do.
    if (given != count) {
        return DISP_E_BADPARAMCOUNT;
    }
    values_.resize(count);
    texts_.resize(count);
    for (UINT i = 0; i < count; ++i) {
        VariantInit(&values_[i]);
        // DISPPARAMS holds the arguments last first. With three arguments, parameter 0 is at
        // rgvarg[2] and parameter 2 at rgvarg[0].
        const UINT position = count - 1 - i;
        const VARIANT& given = params_->rgvarg[position];
        const VARTYPE wanted = entry_.params[i];
        HRESULT result = S_OK;
        if ((wanted & VT_BYREF) != 0) {
            // The handler writes through this pointer into the caller's variable, so the type must
            // be the declared one exactly; a converted copy would lose the written value.
            result = given.vt == wanted && given.byref != nullptr ? S_OK : DISP_E_TYPEMISMATCH;
        } else {
            // A caller may pass a reference where a plain value is declared. VariantCopyInd first
            // fetches the value behind it, then VariantChangeType converts that, so a by-reference
            // short can serve a VT_I4 parameter.
            VARIANT plain;
            VariantInit(&plain);
            result = VariantCopyInd(&plain, &given);
            if (SUCCEEDED(result)) {
                result = VariantChangeType(&values_[i], &plain, 0, wanted);
            }
            VariantClear(&plain);
            // Handlers take narrow text, so a copy is kept beside the BSTR for Text() to point
            // into. A null BSTR is a valid empty string.
            if (SUCCEEDED(result) && wanted == VT_BSTR) {
                texts_[i] = values_[i].bstrVal != nullptr
                                ? corvane::com::NarrowFromWide(values_[i].bstrVal)
                                : std::string();
            }
        }
        if (FAILED(result)) {
            // The reported index is the one in rgvarg, counted from the last argument, not the
            // parameter's place in the declaration.
            if (argumentError != nullptr) {
                *argumentError = position;
            }
            // Every conversion failure is answered as a type mismatch, an overflow included.
            return DISP_E_TYPEMISMATCH;
        }
    }
    return S_OK;
}

// The caller's argument, unconverted, by its place in the declaration. The index must be below the
// argument count; nothing checks it here.
const VARIANT& COleDispatchCall::Argument(UINT index) const {
    return params_->rgvarg[params_->cArgs - 1 - index];
}

// Reads the converted value without looking at its type, so the entry must declare this parameter
// as VT_I4.
LONG COleDispatchCall::Long(UINT index) const {
    return values_[index].lVal;
}

// VARIANT_TRUE is -1; it becomes TRUE (1) here, so handlers can compare with TRUE.
BOOL COleDispatchCall::Bool(UINT index) const {
    return values_[index].boolVal != VARIANT_FALSE ? TRUE : FALSE;
}

// The pointer lives as long as this call object, so a handler that keeps the text must copy it.
// Parameters not declared VT_BSTR give an empty string.
const char* COleDispatchCall::Text(UINT index) const {
    return texts_[index].c_str();
}

// By-reference arguments are not copied into values_, so this reads the caller's variant. Prepare
// has checked its type and that the pointer is not null, provided the entry declares VT_BYREF |
// VT_I4.
LONG* COleDispatchCall::LongRef(UINT index) const {
    return Argument(index).plVal;
}

VARIANT_BOOL* COleDispatchCall::BoolRef(UINT index) const {
    return Argument(index).pboolVal;
}

BSTR* COleDispatchCall::TextRef(UINT index) const {
    return Argument(index).pbstrVal;
}

// ---- COleCmdTarget ----

COleCmdTarget::COleCmdTarget() = default;

// Gives back the library that GetTypeInfo cached, if it was ever asked for.
COleCmdTarget::~COleCmdTarget() {
    if (typeLib_ != nullptr) {
        typeLib_->Release();
    }
}

const AFX_INTERFACEMAP* COleCmdTarget::GetInterfaceMap() const {
    return GetThisInterfaceMap();
}

// End of the chain for derived classes: a null piid ends the entries and a null pfnGetBaseMap ends
// the walk. The dispatch map below ends the same way, with a null name.
const AFX_INTERFACEMAP* COleCmdTarget::GetThisInterfaceMap() {
    static const AFX_INTERFACEMAP_ENTRY entries[] = {{nullptr, nullptr}};
    static const AFX_INTERFACEMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_DISPMAP* COleCmdTarget::GetDispatchMap() const {
    return GetThisDispatchMap();
}

const AFX_DISPMAP* COleCmdTarget::GetThisDispatchMap() {
    static const AFX_DISPMAP_ENTRY entries[] = {{nullptr, 0, 0, 0, {}, nullptr}};
    static const AFX_DISPMAP map = {nullptr, &entries[0]};
    return &map;
}

// Finds the part for an interface without adding a reference; InternalQueryInterface does that.
// Derived maps come first, so a derived class's entry hides a base's entry for the same id.
IUnknown* COleCmdTarget::FindInterface(REFIID riid) {
    const IID* dispatchIid = GetDispatchIID();
    if (automation_ &&
        (riid == IID_IDispatch || (dispatchIid != nullptr && riid == *dispatchIid))) {
        return &dispatch_;
    }
    const AFX_INTERFACEMAP_ENTRY* first = nullptr;
    for (const AFX_INTERFACEMAP* map = GetInterfaceMap(); map != nullptr;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_INTERFACEMAP_ENTRY* e = map->pEntries; e->piid != nullptr; ++e) {
            if (*e->piid == riid) {
                return e->pfnGetPart(this);
            }
            // Remembers the first entry met, from the most derived map that has one. It stands for
            // the object's identity when there is no automation.
            if (first == nullptr) {
                first = e;
            }
        }
    }
    // The identity of the object: the same pointer whichever interface is asked for it.
    if (riid == IID_IUnknown) {
        if (automation_) {
            return &dispatch_;
        }
        return first != nullptr ? first->pfnGetPart(this) : nullptr;
    }
    return nullptr;
}

// On success the caller owns one reference; on an unknown interface the output is set to null.
HRESULT COleCmdTarget::InternalQueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    IUnknown* part = FindInterface(riid);
    *object = part;
    if (part == nullptr) {
        return E_NOINTERFACE;
    }
    InternalAddRef();
    return S_OK;
}

ULONG COleCmdTarget::InternalAddRef() {
    return static_cast<ULONG>(++references_);
}

ULONG COleCmdTarget::InternalRelease() {
    // The count is kept in a local because OnFinalRelease may delete the object, after which
    // references_ can't be read.
    const LONG left = --references_;
    if (left == 0) {
        OnFinalRelease();
    }
    return static_cast<ULONG>(left);
}

// Adds no reference: a caller that keeps the pointer must add its own.
IDispatch* COleCmdTarget::GetIDispatch() {
    return automation_ ? &dispatch_ : nullptr;
}

// Needs an object made with new; a class with another lifetime must override this.
void COleCmdTarget::OnFinalRelease() {
    delete this;
}

// The default for classes without a type library; GetTypeInfo passes this error on to its caller.
HRESULT COleCmdTarget::GetTypeLib(LCID, ITypeLib** library) {
    *library = nullptr;
    return TYPE_E_CANTLOADLIBRARY;
}

// The nearest class wins: a derived entry with the same id is met before the base's.
const AFX_DISPMAP_ENTRY* COleCmdTarget::FindDispatchEntry(DISPID id) const {
    for (const AFX_DISPMAP* map = GetDispatchMap(); map != nullptr;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_DISPMAP_ENTRY* e = map->pEntries; e->name != nullptr; ++e) {
            if (e->id == id) {
                return e;
            }
        }
    }
    return nullptr;
}

HRESULT COleCmdTarget::XDispatch::GetTypeInfoCount(UINT* count) {
    if (count == nullptr) {
        return E_POINTER;
    }
    *count = OwnerAs<COleCmdTarget>()->GetTypeInfoCount();
    return S_OK;
}

HRESULT COleCmdTarget::XDispatch::GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) {
    if (info == nullptr) {
        return E_POINTER;
    }
    *info = nullptr;
    COleCmdTarget* self = OwnerAs<COleCmdTarget>();
    // There is one type description at most, so only index 0 is valid, and it is looked up by the
    // dispatch interface id.
    if (index != 0 || self->GetTypeInfoCount() == 0 || self->GetDispatchIID() == nullptr) {
        return DISP_E_BADINDEX;
    }
    // The library is loaded on first use and kept until the object is destroyed. After a failure
    // the pointer is reset, so the next call tries again and the destructor has nothing to
    // release.
    if (self->typeLib_ == nullptr) {
        const HRESULT loaded = self->GetTypeLib(lcid, &self->typeLib_);
        if (FAILED(loaded)) {
            self->typeLib_ = nullptr;
            return loaded;
        }
    }
    return self->typeLib_->GetTypeInfoOfGuid(*self->GetDispatchIID(), info);
}

HRESULT COleCmdTarget::XDispatch::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID,
                                                DISPID* ids) {
    if (riid != GUID_NULL) {
        return DISP_E_UNKNOWNINTERFACE;
    }
    if (names == nullptr || ids == nullptr || count == 0) {
        return E_INVALIDARG;
    }
    // All ids are marked unknown first, so on failure the caller can see which names were not
    // resolved.
    for (UINT i = 0; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
    }
    for (const AFX_DISPMAP* map = OwnerAs<COleCmdTarget>()->GetDispatchMap(); map != nullptr;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_DISPMAP_ENTRY* e = map->pEntries; e->name != nullptr; ++e) {
            if (names[0] != nullptr && SameName(e->name, names[0])) {
                // Stored even when more names follow: the call then fails, but the member's id is
                // valid and only the parameter names stay unknown.
                ids[0] = e->id;
                // Members are called by position: their parameters have no names here.
                return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
            }
        }
    }
    return DISP_E_UNKNOWNNAME;
}

HRESULT COleCmdTarget::XDispatch::Invoke(DISPID member, REFIID riid, LCID, WORD flags,
                                         DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                         UINT* argumentError) {
    if (riid != GUID_NULL) {
        return DISP_E_UNKNOWNINTERFACE;
    }
    COleCmdTarget* self = OwnerAs<COleCmdTarget>();
    const AFX_DISPMAP_ENTRY* entry = self->FindDispatchEntry(member);
    // Every member here is a method or a read-only property: nothing can be set.
    if (entry == nullptr || (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) == 0 ||
        (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0) {
        return DISP_E_MEMBERNOTFOUND;
    }
    if (params != nullptr && params->cNamedArgs != 0) {
        return DISP_E_NONAMEDARGS;
    }
    // Must outlive the handler, which reads its converted values and texts; they are freed when
    // Invoke returns.
    COleDispatchCall call(*entry, params);
    const HRESULT prepared = call.Prepare(argumentError);
    if (FAILED(prepared)) {
        return prepared;
    }
    // Handlers answer a single LONG. The entry's resultType decides how the caller reads it, so
    // that type must fit in a LONG; S_OK here says only that the handler ran.
    const LONG value = entry->pfn(self, call);
    if (result != nullptr) {
        // The result is initialised and not cleared, since the caller may pass memory that holds
        // no valid variant yet.
        VariantInit(result);
        result->vt = entry->resultType;
        if (entry->resultType == VT_ERROR) {
            result->scode = value;
        } else {
            result->lVal = value;
        }
    }
    return S_OK;
}

// ---- COleServerModule ----

COleServerModule::COleServerModule(const void* addressInModule) {
    // Finds the loaded library that contains the address. If that fails the path stays empty, and
    // RegisterServer then reports failure.
    Dl_info info{};
    if (dladdr(addressInModule, &info) != 0) {
        instance_ = static_cast<HINSTANCE>(info.dli_fbase);
        if (info.dli_fname != nullptr) {
            // The loader may know the library by a relative path, which would be useless in the
            // registry. When realpath fails the loader's name is used; free accepts the null.
            char* absolute = realpath(info.dli_fname, nullptr);
            path_ = absolute != nullptr ? absolute : info.dli_fname;
            free(absolute);
        }
    }
}

// Keeps a plain pointer: the factory stays its owner's, and its destructor takes it off the list.
void COleServerModule::Add(COleObjectFactory* factory) {
    std::lock_guard<std::mutex> guard(lock_);
    factories_.push_back(factory);
}

void COleServerModule::Remove(COleObjectFactory* factory) {
    std::lock_guard<std::mutex> guard(lock_);
    factories_.erase(std::remove(factories_.begin(), factories_.end(), factory), factories_.end());
}

HRESULT COleServerModule::GetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    std::lock_guard<std::mutex> guard(lock_);
    for (COleObjectFactory* factory : factories_) {
        if (factory->ClassId() == clsid) {
            return factory->QueryInterface(riid, object);
        }
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT COleServerModule::CanUnloadNow() {
    if (locks_ != 0) {
        return S_FALSE;
    }
    std::lock_guard<std::mutex> guard(lock_);
    for (COleObjectFactory* factory : factories_) {
        // The module's own reference makes 1 the idle count, so 2 or more means a client still
        // holds the factory.
        if (factory->References() > 1) {
            return S_FALSE;
        }
    }
    return S_OK;
}

HRESULT COleServerModule::RegisterServer() {
    // Held while the factories write their keys. The mutex is not recursive, so nothing called
    // from here may create or destroy a factory of this module.
    std::lock_guard<std::mutex> guard(lock_);
    bool registered = !path_.empty();
    for (COleObjectFactory* factory : factories_) {
        // Stops writing at the first failure; keys written before it stay.
        registered = registered && factory->Register(path_);
    }
    return registered ? S_OK : SELFREG_E_CLASS;
}

bool COleServerModule::UnregisterClasses() {
    std::lock_guard<std::mutex> guard(lock_);
    bool removed = true;
    for (COleObjectFactory* factory : factories_) {
        // Unregister stands before && so that it runs for every factory, even after one has
        // failed.
        removed = factory->Unregister() && removed;
    }
    return removed;
}

// ---- COleObjectFactory ----

COleObjectFactory::COleObjectFactory(COleServerModule& module, REFCLSID clsid, CreateFn create,
                                     const char* progId, const char* threadingModel)
    : module_(module),
      clsid_(clsid),
      create_(create),
      progId_(progId != nullptr ? progId : ""),
      threadingModel_(threadingModel != nullptr ? threadingModel : "") {
    // The module must be constructed before its factories and outlive them, because the destructor
    // uses it again.
    module_.Add(this);
}

COleObjectFactory::~COleObjectFactory() {
    module_.Remove(this);
}

HRESULT COleObjectFactory::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (riid != IID_IUnknown && riid != IID_IClassFactory) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

// The module holds the first reference for the factory's whole life: it is never deleted
// through Release.
ULONG COleObjectFactory::AddRef() {
    return static_cast<ULONG>(++references_);
}

ULONG COleObjectFactory::Release() {
    return static_cast<ULONG>(--references_);
}

HRESULT COleObjectFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    COleCmdTarget* target = create_ != nullptr ? create_() : nullptr;
    if (target == nullptr) {
        return E_OUTOFMEMORY;
    }
    // create_ hands over one reference. On success the query makes it two and the release leaves
    // the caller's one; on failure the release drops the last, which destroys the object.
    const HRESULT result = target->InternalQueryInterface(riid, object);
    target->InternalRelease();
    return result;
}

HRESULT COleObjectFactory::LockServer(BOOL lock) {
    if (lock) {
        module_.Lock();
    } else {
        module_.Unlock();
    }
    return S_OK;
}

// Writes the class key with its server path and threading model, then, given a ProgID, the links
// both ways: CLSID\{id}\ProgID names the ProgID and ProgID\CLSID names the class. The first failed
// write stops the rest.
bool COleObjectFactory::Register(const std::string& modulePath) const {
    const std::string clsid = GuidText(clsid_);
    const std::string classKey = "CLSID\\" + clsid;
    bool written = SetText(classKey, nullptr, progId_) &&
                   SetText(classKey + "\\InprocServer32", nullptr, modulePath) &&
                   SetText(classKey + "\\InprocServer32", "ThreadingModel", threadingModel_);
    if (!progId_.empty()) {
        written = written && SetText(classKey + "\\ProgID", nullptr, progId_) &&
                  SetText(progId_, nullptr, progId_) &&
                  SetText(progId_ + "\\CLSID", nullptr, clsid);
    }
    return written;
}

bool COleObjectFactory::Unregister() const {
    const std::string classKey = "CLSID\\" + GuidText(clsid_);
    // InProcServer is the key of a 16-bit server of the same class. While it exists, only the
    // 32-bit subkeys are removed and the class key and ProgID stay.
    if (KeyExists(classKey + "\\InProcServer")) {
        const bool server = DeleteKey(classKey + "\\InProcServer32");
        return DeleteKey(classKey + "\\ToolboxBitmap32") && server;
    }
    const bool removed = DeleteKey(classKey);
    return (progId_.empty() || DeleteKey(progId_)) && removed;
}

// ---- Type libraries ----

void AfxOleRegisterTypeLibOnce(REFGUID libraryId, WORD major, WORD minor,
                               const std::string& modulePath) {
    // A library that loads through the registry is already registered, and nothing is written
    // then. Otherwise it is loaded from the module's file and registered; failures on this path
    // are not reported.
    ITypeLib* library = nullptr;
    if (SUCCEEDED(LoadRegTypeLib(libraryId, major, minor, 0, &library))) {
        library->Release();
        return;
    }
    const std::u16string path = WidePath(modulePath);
    if (SUCCEEDED(LoadTypeLib(path.c_str(), &library))) {
        RegisterTypeLib(library, path.c_str(), nullptr);
        library->Release();
    }
}

// Walks TypeLib\{id}\version\locale and deletes from the leaves up, keeping each level that a
// 16-bit registration still needs. Returns true when nothing was registered; after a failed
// deletion it goes on and returns false at the end.
bool AfxOleUnregisterTypeLib(REFGUID libraryId) {
    const std::string libraryKey = "TypeLib\\" + GuidText(libraryId);
    if (!KeyExists(libraryKey)) {
        return true;
    }
    bool removed = true;
    bool any16 = false;
    for (const std::string& version : SubkeyNames(libraryKey)) {
        const std::string versionKey = libraryKey + "\\" + version;
        WORD major = 0;
        WORD minor = 0;
        const bool parsed = ParseVersion(version, &major, &minor);
        bool version16 = false;
        for (const std::string& locale : SubkeyNames(versionKey)) {
            // These two sit beside the locale keys under a version but are not locales; they go
            // with the version key.
            if (IsNamed(locale, "HELPDIR") || IsNamed(locale, "FLAGS")) {
                continue;
            }
            const std::string localeKey = versionKey + "\\" + locale;
            // A 16-bit library shares this locale: only the win32 entry goes, and the flag keeps
            // the version key and the library key above it.
            if (KeyExists(localeKey + "\\win16")) {
                version16 = true;
                removed = DeleteKey(localeKey + "\\win32") && removed;
                continue;
            }
            // The runtime also drops the interface keys it wrote for this version.
            unsigned lcid = 0;
            // Locale keys are hexadecimal: "409" is read as 0x409, which is 1033. The result is
            // ignored, since the DeleteKey below decides, and it accepts a key the runtime has
            // already removed.
            if (parsed && std::sscanf(locale.c_str(), "%x", &lcid) == 1) {
                UnRegisterTypeLib(libraryId, major, minor, lcid, SYS_WIN32);
            }
            removed = DeleteKey(localeKey) && removed;
        }
        if (!version16) {
            removed = DeleteKey(versionKey) && removed;
        }
        any16 = any16 || version16;
    }
    // One version kept for 16-bit use is enough to keep the library key.
    if (!any16) {
        removed = DeleteKey(libraryKey) && removed;
    }
    return removed;
}
