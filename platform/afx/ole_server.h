#pragma once
// In-process servers on the class library: command targets that are COM objects (a reference
// count, an interface map of nested interface parts, automation through a dispatch map), the
// object factories of a server module, the module's count of live objects and locks that
// DllCanUnloadNow reads, and the registration of factories and type libraries.
//
// A server module owns one COleServerModule and one COleObjectFactory per creatable class; its
// exports hand over to the module (GetClassObject, CanUnloadNow, RegisterServer,
// UnregisterClasses). Everything a server module defines here must stay inside the module:
// tables and thunks are plain statics of its functions, nothing registers itself with the
// process, so the module can be unloaded once CanUnloadNow allows it.
//
// Objects and factories are used on the thread that made them; the lock count may change on
// any thread.

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/afx/cmd_target.h"
#include "platform/com/com_interfaces.h"

// DllRegisterServer's answer when a class could not be registered.
constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);

class COleCmdTarget;
class COleDispatchCall;

// ---- Interface maps ----

// An interface of an object as a member of it: its IUnknown members act on the whole object.
template <typename Interface>
class COleInterfacePart : public Interface {
public:
    explicit COleInterfacePart(COleCmdTarget* owner) : owner_(owner) {}
    COleInterfacePart(const COleInterfacePart&) = delete;
    COleInterfacePart& operator=(const COleInterfacePart&) = delete;

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

protected:
    template <typename Owner>
    Owner* OwnerAs() const {
        return static_cast<Owner*>(owner_);
    }

private:
    COleCmdTarget* owner_;
};

struct AFX_INTERFACEMAP_ENTRY {
    const IID* piid;  // null ends the map
    IUnknown* (*pfnGetPart)(COleCmdTarget* target);
};

struct AFX_INTERFACEMAP {
    const AFX_INTERFACEMAP* (*pfnGetBaseMap)();
    const AFX_INTERFACEMAP_ENTRY* pEntries;
};

#define DECLARE_INTERFACE_MAP()                           \
protected:                                                \
    static const AFX_INTERFACEMAP* GetThisInterfaceMap(); \
    const AFX_INTERFACEMAP* GetInterfaceMap() const override;

#define BEGIN_INTERFACE_MAP(theClass, baseClass)                \
    const AFX_INTERFACEMAP* theClass::GetInterfaceMap() const { \
        return GetThisInterfaceMap();                           \
    }                                                           \
    const AFX_INTERFACEMAP* theClass::GetThisInterfaceMap() {   \
        using ThisClass [[maybe_unused]] = theClass;            \
        using TheBaseClass = baseClass;                         \
        static const AFX_INTERFACEMAP_ENTRY _interfaceEntries[] = {
// `part` is a member of the class derived from COleInterfacePart<interface of iid>.
#define INTERFACE_PART(iid, part)                                           \
    {&(iid), [](COleCmdTarget* _t) -> IUnknown* {                           \
         return static_cast<IUnknown*>(&static_cast<ThisClass*>(_t)->part); \
     }},
#define END_INTERFACE_MAP()                                                           \
    { nullptr, nullptr }                                                              \
    }                                                                                 \
    ;                                                                                 \
    static const AFX_INTERFACEMAP interfaceMap = {&TheBaseClass::GetThisInterfaceMap, \
                                                  &_interfaceEntries[0]};             \
    return &interfaceMap;                                                             \
    }

// ---- Dispatch maps ----

// A member's handler reads its arguments from the call and returns its value: the SCODE of a
// method (VT_ERROR) or the value of a long property (VT_I4).
using AFX_DISPFN = LONG (*)(COleCmdTarget* target, COleDispatchCall& call);

// Parameter types are the types on the wire, first parameter first, ended by VT_EMPTY:
// VT_I4, VT_BOOL and VT_BSTR by value (coerced), VT_I4 | VT_BYREF, VT_BOOL | VT_BYREF and
// VT_BSTR | VT_BYREF exactly.
struct AFX_DISPMAP_ENTRY {
    const char16_t* name;  // null ends the map
    DISPID id;
    WORD kind;  // DISPATCH_METHOD or DISPATCH_PROPERTYGET (read-only)
    VARTYPE resultType;
    std::array<VARTYPE, 8> params;
    AFX_DISPFN pfn;
};

struct AFX_DISPMAP {
    const AFX_DISPMAP* (*pfnGetBaseMap)();
    const AFX_DISPMAP_ENTRY* pEntries;
};

#define DECLARE_DISPATCH_MAP()                      \
protected:                                          \
    static const AFX_DISPMAP* GetThisDispatchMap(); \
    const AFX_DISPMAP* GetDispatchMap() const override;

#define BEGIN_DISPATCH_MAP(theClass, baseClass)           \
    const AFX_DISPMAP* theClass::GetDispatchMap() const { \
        return GetThisDispatchMap();                      \
    }                                                     \
    const AFX_DISPMAP* theClass::GetThisDispatchMap() {   \
        using ThisClass [[maybe_unused]] = theClass;      \
        using TheBaseClass = baseClass;                   \
        static const AFX_DISPMAP_ENTRY _dispatchEntries[] = {
// memberFxn: LONG (ThisClass::*)(COleDispatchCall&).
#define CORVANE_DISP_THUNK(memberFxn)                           \
    [](COleCmdTarget* _t, COleDispatchCall& _c) -> LONG {       \
        return (static_cast<ThisClass*>(_t)->*(memberFxn))(_c); \
    }
#define DISP_FUNCTION_ID(id, name, memberFxn, ...) \
    {name, id, DISPATCH_METHOD, VT_ERROR, {__VA_ARGS__}, CORVANE_DISP_THUNK(memberFxn)},
#define DISP_PROPERTY_GET_ID(id, name, memberFxn) \
    {name, id, DISPATCH_PROPERTYGET, VT_I4, {}, CORVANE_DISP_THUNK(memberFxn)},
#define END_DISPATCH_MAP()                                                     \
    { nullptr, 0, 0, 0, {}, nullptr }                                          \
    }                                                                          \
    ;                                                                          \
    static const AFX_DISPMAP dispatchMap = {&TheBaseClass::GetThisDispatchMap, \
                                            &_dispatchEntries[0]};             \
    return &dispatchMap;                                                       \
    }

// The arguments of one automation call, first parameter first, in the member's types.
class COleDispatchCall {
public:
    COleDispatchCall(const AFX_DISPMAP_ENTRY& entry, DISPPARAMS* params);
    ~COleDispatchCall();
    COleDispatchCall(const COleDispatchCall&) = delete;
    COleDispatchCall& operator=(const COleDispatchCall&) = delete;

    // S_OK, or DISP_E_BADPARAMCOUNT / DISP_E_TYPEMISMATCH (with *argumentError, the index in
    // rgvarg) when the arguments do not fit the member.
    HRESULT Prepare(UINT* argumentError);

    LONG Long(UINT index) const;
    BOOL Bool(UINT index) const;
    // A text argument as the studio's 8-bit text.
    const char* Text(UINT index) const;
    LONG* LongRef(UINT index) const;
    VARIANT_BOOL* BoolRef(UINT index) const;
    BSTR* TextRef(UINT index) const;

private:
    const VARIANT& Argument(UINT index) const;

    const AFX_DISPMAP_ENTRY& entry_;
    DISPPARAMS* params_;
    std::vector<VARIANT> values_;  // the coerced by-value arguments
    std::vector<std::string> texts_;
};

// ---- Command targets that are COM objects ----

class COleCmdTarget : public CCmdTarget {
    DECLARE_DYNAMIC(COleCmdTarget)
public:
    // One reference, the creator's.
    COleCmdTarget();
    ~COleCmdTarget() override;

    // Answers IDispatch (and the dispatch interface identifier) through the dispatch map.
    void EnableAutomation() { automation_ = true; }

    HRESULT InternalQueryInterface(REFIID riid, void** object);
    ULONG InternalAddRef();
    ULONG InternalRelease();
    HRESULT ExternalQueryInterface(REFIID riid, void** object) {
        return InternalQueryInterface(riid, object);
    }
    ULONG ExternalAddRef() { return InternalAddRef(); }
    ULONG ExternalRelease() { return InternalRelease(); }
    // The IDispatch of the object (no reference added); null without automation.
    IDispatch* GetIDispatch();

    // The last reference went; deletes the object.
    virtual void OnFinalRelease();

    // Automation's type information: the dispatch interface identifier (null: none), the
    // number of type informations (0 or 1) and the library that holds it.
    virtual const IID* GetDispatchIID() { return nullptr; }
    virtual UINT GetTypeInfoCount() { return 0; }
    virtual HRESULT GetTypeLib(LCID lcid, ITypeLib** library);

    virtual const AFX_INTERFACEMAP* GetInterfaceMap() const;
    virtual const AFX_DISPMAP* GetDispatchMap() const;

protected:
    static const AFX_INTERFACEMAP* GetThisInterfaceMap();
    static const AFX_DISPMAP* GetThisDispatchMap();

private:
    class XDispatch : public COleInterfacePart<IDispatch> {
    public:
        using COleInterfacePart::COleInterfacePart;
        HRESULT GetTypeInfoCount(UINT* count) override;
        HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
        HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                              DISPID* ids) override;
        HRESULT Invoke(DISPID member, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                       VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override;
    };

    const AFX_DISPMAP_ENTRY* FindDispatchEntry(DISPID id) const;
    IUnknown* FindInterface(REFIID riid);

    std::atomic<LONG> references_{1};
    bool automation_ = false;
    ITypeLib* typeLib_ = nullptr;  // kept after the first GetTypeInfo
    XDispatch dispatch_{this};
};

template <typename Interface>
HRESULT COleInterfacePart<Interface>::QueryInterface(REFIID riid, void** object) {
    return owner_->ExternalQueryInterface(riid, object);
}
template <typename Interface>
ULONG COleInterfacePart<Interface>::AddRef() {
    return owner_->ExternalAddRef();
}
template <typename Interface>
ULONG COleInterfacePart<Interface>::Release() {
    return owner_->ExternalRelease();
}

// ---- Server modules and their factories ----

class COleObjectFactory;

// A server module's factories and its count of live objects and locks.
class COleServerModule {
public:
    // `addressInModule`: a function of the module, to find its file and load address.
    explicit COleServerModule(const void* addressInModule);
    COleServerModule(const COleServerModule&) = delete;
    COleServerModule& operator=(const COleServerModule&) = delete;

    // The module's load address (its resource handle) and absolute path.
    HINSTANCE Instance() const { return instance_; }
    const std::string& Path() const { return path_; }

    void Lock() { ++locks_; }
    void Unlock() { --locks_; }
    LONG LockCount() const { return locks_; }

    // The factory of the class asked for the interface; CLASS_E_CLASSNOTAVAILABLE without one.
    HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** object);
    // S_FALSE while objects or locks live or a factory is held by anyone but the module.
    HRESULT CanUnloadNow();
    // Registers every factory under the module's path; SELFREG_E_CLASS when any fails.
    HRESULT RegisterServer();
    // Removes every factory's registration; false when a key could not be deleted.
    bool UnregisterClasses();

private:
    friend class COleObjectFactory;
    void Add(COleObjectFactory* factory);
    void Remove(COleObjectFactory* factory);

    HINSTANCE instance_ = nullptr;
    std::string path_;
    std::atomic<LONG> locks_{0};
    std::mutex lock_;
    std::vector<COleObjectFactory*> factories_;
};

// The class factory of one creatable class. Lives as long as its module (the module holds its
// one reference); registers itself with the module when made.
class COleObjectFactory : public IClassFactory {
public:
    // A new object with one reference, or null.
    using CreateFn = COleCmdTarget* (*)();

    COleObjectFactory(COleServerModule& module, REFCLSID clsid, CreateFn create, const char* progId,
                      const char* threadingModel = "Apartment");
    virtual ~COleObjectFactory();
    COleObjectFactory(const COleObjectFactory&) = delete;
    COleObjectFactory& operator=(const COleObjectFactory&) = delete;

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
    HRESULT LockServer(BOOL lock) override;

    REFCLSID ClassId() const { return clsid_; }
    LONG References() const { return references_; }

    // HKCR "CLSID\{...}" with "InprocServer32" = the path and its "ThreadingModel", "ProgID",
    // and the ProgID key with its "CLSID". False when a key cannot be written.
    bool Register(const std::string& modulePath) const;
    // Removes what Register wrote; a 16-bit server's class key keeps all but InprocServer32
    // and ToolboxBitmap32. A missing key counts as removed.
    bool Unregister() const;

private:
    COleServerModule& module_;
    CLSID clsid_;
    CreateFn create_;
    std::string progId_;
    std::string threadingModel_;
    std::atomic<LONG> references_{1};
};

// ---- Type libraries ----

// Registers the library of the module at `modulePath` unless LoadRegTypeLib already finds the
// version; failures are ignored (automation then has no type information).
void AfxOleRegisterTypeLibOnce(REFGUID libraryId, WORD major, WORD minor,
                               const std::string& modulePath);
// Removes every version's registration of the library (a locale that also has a 16-bit entry
// keeps it) and, when nothing 16-bit is left, the library's key. A missing key counts as
// removed; false when a key could not be deleted.
bool AfxOleUnregisterTypeLib(REFGUID libraryId);
