// comlink's test server: an in-process COM server with the widget, gadget and bare classes. Its
// type library, built in code, holds every form the type walk meets; it is served in three
// versions (2.0 first, then 1.a and 1.0) so that a test can tell which registration was loaded.

#include <dlfcn.h>

#include <atomic>
#include <string>

#include "call_objects.h"
#include "platform/com/com.h"
#include "platform/com/type_lib_builder.h"
#include "platform/registry/registry.h"
#include "test_server_ids.h"

// Serves class objects, type libraries and registry entries to a COM client through the exported
// Dll functions. A client's request for a class goes to one of two static factories, or to
// CallsClassObject for the calls class, and a factory makes a TestObject. Such an object offers
// nothing but type information, which is built afresh on request by the same BuildLibrary that
// DllGetTypeLib uses. DllRegisterServer writes the module's own path into the registry, with a
// number after it that leads back to a case of DllGetTypeLib. The counters g_objects and g_locks
// are shared by objects and factories, and DllCanUnloadNow reads them to decide whether the module
// may go.
#define SERVER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using corvane::com::FuncSpec;
using corvane::com::ParamSpec;
using corvane::com::TypeLibBuilder;
using corvane::com::TypeSpec;
using corvane::com::VarSpec;
using namespace comlink_test;

// Counts live TestObjects only: the constructor raises it and the destructor lowers it. The call
// objects keep their own count, which CallObjectCount gives.
std::atomic<long> g_objects{0};
// Holds both the references to the two factories and the LockServer locks. A client that keeps
// just a class object therefore also keeps the module from unloading.
std::atomic<long> g_locks{0};

// Asks the dynamic linker which file holds this very function, so the answer is the server module
// and not the program that loaded it. The zeroed info makes a failed lookup come out as an empty
// string.
std::string ModulePath() {
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&ModulePath), &info);
    return info.dli_fname != nullptr ? info.dli_fname : "";
}

// Sets only what the library's functions vary in. Anything else, such as the documentation of
// Visible, has to be set on the returned spec before it is added, as the builder gets it by value
// or reference only then.
FuncSpec Function(MEMBERID id, std::u16string name, INVOKEKIND kind, TypeSpec result,
                  std::vector<ParamSpec> params = {}, WORD flags = 0) {
    FuncSpec function;
    function.id = id;
    function.name = std::move(name);
    function.invokeKind = kind;
    function.returnType = std::move(result);
    function.params = std::move(params);
    function.flags = flags;
    return function;
}

// Parameters are plain [in] unless flags are given. Passed flags replace the default, so an in-out
// parameter must name PARAMFLAG_FIN again.
ParamSpec Param(std::u16string name, TypeSpec type, USHORT flags = PARAMFLAG_FIN) {
    return ParamSpec{std::move(name), std::move(type), flags};
}

// Serves record fields (VAR_PERINSTANCE), enum values (VAR_CONST, through Constant) and dispatch
// properties (VAR_DISPATCH); the kind tells a reader of the library which of them it has met.
VarSpec Variable(MEMBERID id, std::u16string name, TypeSpec type, VARKIND kind, WORD flags = 0) {
    VarSpec variable;
    variable.id = id;
    variable.name = std::move(name);
    variable.type = std::move(type);
    variable.kind = kind;
    variable.flags = flags;
    return variable;
}

// The id and the value are separate: Blue has id 2 but value 4, so a reader that mixes them up
// gives a visibly wrong number.
VarSpec Constant(MEMBERID id, std::u16string name, LONG value) {
    VarSpec constant = Variable(id, std::move(name), TypeSpec::Of(VT_I4), VAR_CONST);
    constant.constant = value;
    return constant;
}

// Must be the seventh AddType of the library, since kWidgetType is 6. The parameter types below
// name other types by index, from kColourEnum (0) to kOtherType (5), so those have to stand at the
// same places in BuildLibrary.
void AddWidgetInterface(TypeLibBuilder& builder) {
    auto& widget = builder.AddType(TKIND_DISPATCH, u"IWidget", kWidgetInterface);
    widget.SetFlags(TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE).SetDocumentation(u"A test widget");
    const TypeSpec voidType = TypeSpec::Of(VT_VOID);
    // What every dual interface inherits.
    const char16_t* inherited[] = {
        u"QueryInterface", u"AddRef",        u"Release", u"GetTypeInfoCount",
        u"GetTypeInfo",    u"GetIDsOfNames", u"Invoke"};
    // The inherited members get consecutive ids, from 0x60000000 for QueryInterface to 0x60000006
    // for Invoke, well away from the small ids of the widget's own members.
    MEMBERID id = 0x60000000;
    for (const char16_t* name : inherited) {
        widget.AddFunction(Function(id++, name, INVOKE_FUNC, voidType));
    }
    // This member and the next two are special cases for a type walk: one has a reserved negative
    // id, one is restricted and one is hidden. The ids 10 and 11 also show that members need not
    // come in id order.
    widget.AddFunction(
        Function(DISPID_NEWENUM, u"_NewEnum", INVOKE_PROPERTYGET, TypeSpec::Of(VT_UNKNOWN)));
    widget.AddFunction(Function(10, u"Secret", INVOKE_FUNC, voidType, {}, FUNCFLAG_FRESTRICTED));
    widget.AddFunction(Function(11, u"Internal", INVOKE_FUNC, voidType, {}, FUNCFLAG_FHIDDEN));
    // A property is two functions with one id, told apart by the invoke kind: here id 1 is both
    // the getter and the putter. Only the getter carries documentation, and the putter's value
    // parameter has no name.
    FuncSpec visibleGet = Function(1, u"Visible", INVOKE_PROPERTYGET, TypeSpec::Of(VT_BOOL));
    visibleGet.documentation = u"Whether the widget shows";
    widget.AddFunction(visibleGet);
    widget.AddFunction(
        Function(1, u"Visible", INVOKE_PROPERTYPUT, voidType, {Param(u"", TypeSpec::Of(VT_BOOL))}));
    widget.AddFunction(Function(2, u"GetterName", INVOKE_PROPERTYGET, TypeSpec::Of(VT_BSTR)));
    // A pointer to the dispatch interface IOther, shared by the getter and setter of Font and by a
    // parameter of Describe. Font is set by reference (PROPERTYPUTREF), unlike Visible, which is
    // set by value.
    const TypeSpec other = TypeSpec::Pointer(TypeSpec::UserDefined(kOtherType));
    widget.AddFunction(Function(3, u"Font", INVOKE_PROPERTYGET, other));
    widget.AddFunction(Function(3, u"Font", INVOKE_PROPERTYPUTREF, voidType, {Param(u"", other)}));
    // The library gives no name for the second parameter.
    widget.AddFunction(
        Function(4, u"Compute", INVOKE_FUNC, TypeSpec::Of(VT_I4),
                 {Param(u"first", TypeSpec::Of(VT_I4)), Param(u"", TypeSpec::Of(VT_R8))}));
    // Goes through the parameter directions: in, out, in-out, optional and return value. The
    // function itself is void, and its LONG result is the last parameter, marked FRETVAL.
    widget.AddFunction(
        Function(9, u"Exchange", INVOKE_FUNC, voidType,
                 {Param(u"first", TypeSpec::Of(VT_I4)),
                  Param(u"result", TypeSpec::Pointer(TypeSpec::Of(VT_BSTR)), PARAMFLAG_FOUT),
                  Param(u"state", TypeSpec::Pointer(TypeSpec::Of(VT_VARIANT)),
                        PARAMFLAG_FIN | PARAMFLAG_FOUT),
                  Param(u"extra", TypeSpec::Of(VT_VARIANT), PARAMFLAG_FIN | PARAMFLAG_FOPT),
                  Param(u"answer", TypeSpec::Pointer(TypeSpec::Of(VT_I4)),
                        PARAMFLAG_FOUT | PARAMFLAG_FRETVAL)}));
    // Covers the composed types: an alias of a record, an alias of a plain type, an enum, pointers
    // one and two levels deep, and safe arrays, one of them nested and one of records. The
    // parameter grid is the only fixed-size array, with two dimensions.
    widget.AddFunction(
        Function(5, u"Describe", INVOKE_FUNC, voidType,
                 {Param(u"point", TypeSpec::UserDefined(kPointAlias)),
                  Param(u"handle", TypeSpec::UserDefined(kHandleAlias)),
                  Param(u"colour", TypeSpec::UserDefined(kColourEnum)),
                  Param(u"text", TypeSpec::Pointer(TypeSpec::Of(VT_BSTR))),
                  Param(u"plain", TypeSpec::Pointer(TypeSpec::UserDefined(kPlainType))),
                  Param(u"other", other),
                  Param(u"twice", TypeSpec::Pointer(TypeSpec::Pointer(TypeSpec::Of(VT_BSTR)))),
                  Param(u"names", TypeSpec::SafeArray(TypeSpec::Of(VT_BSTR))),
                  Param(u"grid", TypeSpec::CArray(TypeSpec::Of(VT_I4), {{2, 0}, {3, 1}})),
                  Param(u"nested", TypeSpec::SafeArray(TypeSpec::SafeArray(TypeSpec::Of(VT_I4)))),
                  Param(u"points", TypeSpec::SafeArray(TypeSpec::UserDefined(kPointRecordType)))}));
    // One parameter of each plain type of the VARTYPE table, named after it.
    const struct {
        const char16_t* name;
        VARTYPE vt;
    } kPlainTypes[] = {
        {u"i2", VT_I2},           {u"i4", VT_I4},
        {u"r4", VT_R4},           {u"r8", VT_R8},
        {u"cy", VT_CY},           {u"date", VT_DATE},
        {u"bstr", VT_BSTR},       {u"dispatch", VT_DISPATCH},
        {u"error", VT_ERROR},     {u"boolean", VT_BOOL},
        {u"variant", VT_VARIANT}, {u"unknown", VT_UNKNOWN},
        {u"decimal", VT_DECIMAL}, {u"i1", VT_I1},
        {u"ui1", VT_UI1},         {u"ui2", VT_UI2},
        {u"ui4", VT_UI4},         {u"i8", VT_I8},
        {u"ui8", VT_UI8},         {u"int", VT_INT},
        {u"uint", VT_UINT},       {u"hresult", VT_HRESULT},
        {u"lpstr", VT_LPSTR},     {u"lpwstr", VT_LPWSTR},
        {u"record", VT_RECORD},   {u"intptr", VT_INT_PTR},
    };
    // Built from the table, so a new row there adds a parameter to AllTypes without further
    // change. The 26 rows now give 26 parameters in table order.
    std::vector<ParamSpec> plain;
    for (const auto& type : kPlainTypes) {
        plain.push_back(Param(type.name, TypeSpec::Of(type.vt)));
    }
    widget.AddFunction(Function(6, u"AllTypes", INVOKE_FUNC, voidType, plain));
    // These two properties are declared as variables, so each is a single entry and not a getter
    // and putter pair. Count is read-only by its flag, whereas Enabled has none and can be
    // written.
    widget.AddVariable(Variable(7, u"Count", TypeSpec::Of(VT_I4), VAR_DISPATCH, VARFLAG_FREADONLY));
    widget.AddVariable(Variable(8, u"Enabled", TypeSpec::Of(VT_BOOL), VAR_DISPATCH));
}

// The AddType calls must keep the order of the TypeIndex enum, because types refer to each other
// by position: Colour is 0, Point 1, and so on to Gadget at 8. A type put in between shifts those
// after it, and references such as kWidgetType would then name the wrong type. The contents are
// the same for any version; only the version numbers differ.
HRESULT BuildLibrary(WORD major, WORD minor, ITypeLib** library) {
    TypeLibBuilder builder(kLibrary, u"ComlinkTestLibrary", major, minor);
    builder.SetDocumentation(u"comlink test library");
    builder.AddType(TKIND_ENUM, u"Colour")
        .AddVariable(Constant(0, u"Red", 1))
        .AddVariable(Constant(1, u"Green", 2))
        .AddVariable(Constant(2, u"Blue", 4));
    builder.AddType(TKIND_RECORD, u"Point", kPointRecord)
        .AddVariable(Variable(0, u"x", TypeSpec::Of(VT_I4), VAR_PERINSTANCE))
        .AddVariable(Variable(1, u"y", TypeSpec::Of(VT_I4), VAR_PERINSTANCE))
        .AddVariable(Variable(2, u"label", TypeSpec::Of(VT_BSTR), VAR_PERINSTANCE));
    // Resolving PointAlias takes one more step and ends at a record, while Handle below ends at a
    // plain VT_I4. Describe uses both.
    builder.AddType(TKIND_ALIAS, u"PointAlias")
        .SetAliasType(TypeSpec::UserDefined(kPointRecordType));
    builder.AddType(TKIND_ALIAS, u"Handle").SetAliasType(TypeSpec::Of(VT_I4));
    builder.AddType(TKIND_INTERFACE, u"IPlain", kPlainInterface);
    builder.AddType(TKIND_DISPATCH, u"IOther", kOtherInterface)
        .AddFunction(Function(1, u"Name", INVOKE_PROPERTYGET, TypeSpec::Of(VT_BSTR)));
    AddWidgetInterface(builder);
    // IWidget is listed twice, first as the default interface and then without flags, so a walk
    // over the co-class meets the same interface again before it reaches IOther.
    builder.AddType(TKIND_COCLASS, u"Widget", kWidgetClass)
        .AddImplementedType(kWidgetType, IMPLTYPEFLAG_FDEFAULT)
        .AddImplementedType(kWidgetType)
        .AddImplementedType(kOtherType);
    builder.AddType(TKIND_COCLASS, u"Gadget", kGadgetClass)
        .AddImplementedType(kOtherType, IMPLTYPEFLAG_FDEFAULT);
    return builder.Build(library);
}

// Makes a library of one type with a null library id. DllGetTypeLib has no case for it, so a bare
// object's own GetTypeInfo is the way to reach IBare.
HRESULT BuildBareInfo(ITypeInfo** info) {
    TypeLibBuilder builder(GUID_NULL, u"BareLibrary", 1, 0);
    builder.AddType(TKIND_DISPATCH, u"IBare", kBareInterface)
        .AddFunction(Function(1, u"Ping", INVOKE_FUNC, TypeSpec::Of(VT_VOID)))
        .AddFunction(Function(2, u"Name", INVOKE_PROPERTYGET, TypeSpec::Of(VT_BSTR)));
    ITypeLib* library = nullptr;
    HRESULT result = builder.Build(&library);
    if (FAILED(result)) {
        return result;
    }
    // IBare is the only type, hence index 0. The local library reference is given up whether or
    // not the lookup worked.
    result = library->GetTypeInfo(0, info);
    library->Release();
    return result;
}

// An automation object that only describes itself: calls are not part of these tests.
class TestObject : public IDispatch {
public:
    // A new object already holds one reference, which belongs to its creator and must be released
    // by it.
    explicit TestObject(bool bare) : m_bare(bare) { ++g_objects; }
    virtual ~TestObject() { --g_objects; }

    // Only a widget object answers to kWidgetInterface; a bare one refuses it. All accepted ids
    // yield the same IDispatch pointer, and a refusal sets the result to null.
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (riid == IID_IUnknown || riid == IID_IDispatch ||
            (!m_bare && riid == kWidgetInterface)) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override {
        // The new count is kept in a local, because m_references no longer exists once the object
        // has deleted itself.
        const ULONG left = --m_references;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 1;
        return S_OK;
    }
    // Index 0 is the only valid one, in line with the count of 1 above, and the locale is ignored.
    // A widget object describes itself from version 2.0, whichever version the registry would lead
    // to.
    HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        if (index != 0) {
            return DISP_E_BADINDEX;
        }
        if (m_bare) {
            return BuildBareInfo(info);
        }
        ITypeLib* library = nullptr;
        HRESULT result = BuildLibrary(2, 0, &library);
        if (SUCCEEDED(result)) {
            result = library->GetTypeInfoOfGuid(kWidgetInterface, info);
            library->Release();
        }
        return result;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    bool m_bare;
    std::atomic<ULONG> m_references{1};
};

// Both instances are static and are never deleted, so there is no count per factory: references go
// into g_locks, and the returned 2 and 1 are fixed values that tell nothing of the real number.
class Factory : public IClassFactory {
public:
    explicit Factory(bool bare) : m_bare(bare) {}

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override {
        ++g_locks;
        return 2;
    }
    ULONG Release() override {
        --g_locks;
        return 1;
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (outer != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        // The object starts with one reference and a successful query makes it two, so the Release
        // leaves the caller with one. If the query fails, the same Release drops the count to zero
        // and deletes the object.
        auto* created = new TestObject(m_bare);
        const HRESULT result = created->QueryInterface(riid, object);
        created->Release();
        return result;
    }
    HRESULT LockServer(BOOL lock) override {
        lock ? ++g_locks : --g_locks;
        return S_OK;
    }

private:
    bool m_bare;
};

Factory g_widgetFactory(false);
Factory g_bareFactory(true);

// RegSetValueA creates the key if it is missing, and it takes the length without the terminator,
// unlike RegSetValueExA in SetNamed.
bool SetDefault(const std::string& key, const std::string& value) {
    return RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, value.c_str(),
                        static_cast<DWORD>(value.size())) == ERROR_SUCCESS;
}

bool SetNamed(const std::string& keyPath, const char* name, const std::string& value) {
    HKEY key = nullptr;
    if (RegCreateKeyA(HKEY_CLASSES_ROOT, keyPath.c_str(), &key) != ERROR_SUCCESS) {
        return false;
    }
    // For a string the size given here includes the terminating null, hence the added 1. The
    // result is kept so that the key is closed on failure too.
    const LONG result =
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

// Gives the form with braces that registry keys use. That is 38 characters and a terminator, so
// the buffer of 40 is large enough.
std::string Text(const GUID& guid) {
    OLECHAR text[40] = {};
    StringFromGUID2(guid, text, 40);
    return corvane::com::NarrowFromWide(text);
}

// Links class and names in both directions. For "Comlink.Widget" the class key names
// "Comlink.Widget.1" as ProgID and "Comlink.Widget" as the version-independent one; both names
// lead back to the CLSID, and CurVer leads from the plain name to the numbered one. The first
// failed write stops the rest.
bool RegisterClass(const CLSID& clsid, const std::string& progId, const std::string& name,
                   const char* threadingModel, bool withLibrary) {
    const std::string key = "CLSID\\" + Text(clsid);
    bool ok = SetDefault(key, name) && SetDefault(key + "\\ProgID", progId + ".1") &&
              SetDefault(key + "\\VersionIndependentProgID", progId) &&
              SetDefault(key + "\\InprocServer32", ModulePath()) &&
              SetNamed(key + "\\InprocServer32", "ThreadingModel", threadingModel) &&
              SetDefault(progId + "\\CLSID", Text(clsid)) &&
              SetDefault(progId + "\\CurVer", progId + ".1") &&
              SetDefault(progId + ".1\\CLSID", Text(clsid));
    if (withLibrary) {
        ok = ok && SetDefault(key + "\\TypeLib", Text(kLibrary)) &&
             SetDefault(key + "\\Programmable", "") && SetDefault(key + "\\Version", "1.10");
    }
    return ok;
}

}  // namespace

// Lives outside the unnamed namespace because the call objects use it too. The caller owns the
// reference it gets in info.
HRESULT comlink_test::WidgetTypeInfo(ITypeInfo** info) {
    ITypeLib* library = nullptr;
    HRESULT result = BuildLibrary(2, 0, &library);
    if (SUCCEEDED(result)) {
        result = library->GetTypeInfoOfGuid(kWidgetInterface, info);
        library->Release();
    }
    return result;
}

// Widget and gadget share a factory, so their objects behave alike. The old widget class is not
// served here: it works only through its TreatAs entry, which sends the client to the widget
// class.
SERVER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (clsid == kWidgetClass || clsid == kGadgetClass) {
        return g_widgetFactory.QueryInterface(riid, object);
    }
    if (clsid == kBareClass) {
        return g_bareFactory.QueryInterface(riid, object);
    }
    if (clsid == kCallsClass) {
        return CallsClassObject(riid, object);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

// Answers S_OK only when no test object, no factory reference or server lock, and no call object
// is left.
SERVER_EXPORT HRESULT DllCanUnloadNow() {
    return g_objects == 0 && g_locks == 0 && CallObjectCount() == 0 ? S_OK : S_FALSE;
}

// Library 1 is version 2.0, library 2 version 1.a and library 3 version 1.0.
SERVER_EXPORT HRESULT DllGetTypeLib(UINT index, ITypeLib** library) {
    // Minor version 10 is the "1.a" of the registry, where library versions are written in
    // hexadecimal.
    switch (index) {
        case 1:
            return BuildLibrary(2, 0, library);
        case 2:
            return BuildLibrary(1, 10, library);
        case 3:
            return BuildLibrary(1, 0, library);
        default:
            return TYPE_E_ELEMENTNOTFOUND;
    }
}

SERVER_EXPORT HRESULT DllRegisterServer() {
    // The number after the path picks the library in DllGetTypeLib: "\3" is version 1.0 and "\2"
    // is 1.a. Version 2.0 has the bare path, which stands for the first library. The three also
    // sit under different locale keys: 409, 9 and 0.
    const std::string path = ModulePath();
    const std::string library = "TypeLib\\" + Text(kLibrary);
    // The writes run in order and stop at the first that fails. Keys written before it stay in
    // place, so a failed registration still needs DllUnregisterServer to clear up.
    const bool ok =
        RegisterClass(kWidgetClass, "Comlink.Widget", "Comlink Test Widget", "Apartment", true) &&
        RegisterClass(kGadgetClass, "Comlink.Gadget", "Comlink Test Gadget", "Both", true) &&
        RegisterClass(kBareClass, "Comlink.Bare", "Comlink Bare Object", "Free", false) &&
        RegisterClass(kCallsClass, "Comlink.Calls", "Comlink Calls", "Both", false) &&
        SetDefault("CLSID\\" + Text(kCallsClass) +
                       "\\Implemented Categories\\{40FC6ED5-2438-11CF-A3DB-080036F12502}",
                   "") &&
        SetDefault("CLSID\\" + Text(kOldWidgetClass) + "\\TreatAs", Text(kWidgetClass)) &&
        SetDefault(library + "\\1.0", "ComlinkTestLibrary 1.0") &&
        SetDefault(library + "\\1.0\\409\\win32", path + "\\3") &&
        SetDefault(library + "\\1.a", "ComlinkTestLibrary 1.a") &&
        SetDefault(library + "\\1.a\\9\\win32", path + "\\2") &&
        SetDefault(library + "\\2.0", "ComlinkTestLibrary 2.0") &&
        SetDefault(library + "\\2.0\\0\\win32", path) &&
        SetDefault("Interface\\" + Text(kWidgetInterface), "IWidget") &&
        SetDefault("Interface\\" + Text(kWidgetInterface) + "\\TypeLib", Text(kLibrary)) &&
        SetDefault("Interface\\" + Text(kPlainInterface), "Plain Interface");
    return ok ? S_OK : E_FAIL;
}

// Must name the same classes, program ids and interfaces as DllRegisterServer, so an entry added
// there needs its counterpart here. The results of the deletions are not looked at, and S_OK is
// returned in any case.
SERVER_EXPORT HRESULT DllUnregisterServer() {
    for (const CLSID* clsid :
         {&kWidgetClass, &kGadgetClass, &kBareClass, &kOldWidgetClass, &kCallsClass}) {
        RegDeleteKeyA(HKEY_CLASSES_ROOT, ("CLSID\\" + Text(*clsid)).c_str());
    }
    for (const char* progId :
         {"Comlink.Widget", "Comlink.Widget.1", "Comlink.Gadget", "Comlink.Gadget.1",
          "Comlink.Bare", "Comlink.Bare.1", "Comlink.Calls", "Comlink.Calls.1"}) {
        RegDeleteKeyA(HKEY_CLASSES_ROOT, progId);
    }
    RegDeleteKeyA(HKEY_CLASSES_ROOT, ("TypeLib\\" + Text(kLibrary)).c_str());
    RegDeleteKeyA(HKEY_CLASSES_ROOT, ("Interface\\" + Text(kWidgetInterface)).c_str());
    RegDeleteKeyA(HKEY_CLASSES_ROOT, ("Interface\\" + Text(kPlainInterface)).c_str());
    return S_OK;
}

// Counts objects only. Factory references and server locks are left out, so this can be 0 while
// DllCanUnloadNow still answers S_FALSE.
SERVER_EXPORT long ServerObjectCount() {
    return g_objects + CallObjectCount();
}

SERVER_EXPORT long CounterReferences() {
    return LastCounterReferences();
}
