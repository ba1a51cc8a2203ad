// An in-process server that serves two type libraries built in code. The first describes a
// widget: a co-class with a dual interface and a source interface, a record, an enumeration and
// an alias, with parameters of every direction and pointer, safe-array and C-array types. The
// second is a small library of another version and locale.

#include "platform/com/com.h"
#include "platform/com/type_lib_builder.h"

using corvane::com::FuncSpec;
using corvane::com::ParamSpec;
using corvane::com::TypeLibBuilder;
using corvane::com::TypeSpec;
using corvane::com::VarSpec;

namespace {

// The last byte of each identifier repeats the low byte of its first field, 0x01 to 0x05 and 0x10,
// which makes them easy to tell apart in a failed test.
constexpr GUID kWidgetLibrary = {0x5A1C0001, 0x7E2B, 0x4C11, {0x9A, 0, 0, 0, 0, 0, 0, 0x01}};
constexpr GUID kWidgetClass = {0x5A1C0002, 0x7E2B, 0x4C11, {0x9A, 0, 0, 0, 0, 0, 0, 0x02}};
constexpr GUID kWidgetInterface = {0x5A1C0003, 0x7E2B, 0x4C11, {0x9A, 0, 0, 0, 0, 0, 0, 0x03}};
constexpr GUID kWidgetEvents = {0x5A1C0004, 0x7E2B, 0x4C11, {0x9A, 0, 0, 0, 0, 0, 0, 0x04}};
constexpr GUID kPointRecord = {0x5A1C0005, 0x7E2B, 0x4C11, {0x9A, 0, 0, 0, 0, 0, 0, 0x05}};
constexpr GUID kSecondLibrary = {0x5A1C0010, 0x7E2B, 0x4C11, {0x9A, 0, 0, 0, 0, 0, 0, 0x10}};

// Parameters are inputs unless flags are given. The flags replace the default, so an optional
// input has to name PARAMFLAG_FIN again.
ParamSpec Param(std::u16string name, TypeSpec type, USHORT flags = PARAMFLAG_FIN) {
    return ParamSpec{std::move(name), std::move(type), flags};
}

// Covers the fields that every function here needs. Others, such as flags, are set on the result
// before it is added.
FuncSpec Function(MEMBERID id, std::u16string name, INVOKEKIND kind, TypeSpec returnType,
                  std::vector<ParamSpec> params, std::u16string documentation = {}) {
    FuncSpec function;
    function.id = id;
    function.name = std::move(name);
    function.invokeKind = kind;
    function.returnType = std::move(returnType);
    function.params = std::move(params);
    function.documentation = std::move(documentation);
    return function;
}

// The kind tells how the variable exists: VAR_PERINSTANCE for record fields, VAR_DISPATCH for
// properties, and VAR_CONST through Constant.
VarSpec Variable(MEMBERID id, std::u16string name, TypeSpec type, VARKIND kind) {
    VarSpec variable;
    variable.id = id;
    variable.name = std::move(name);
    variable.type = std::move(type);
    variable.kind = kind;
    return variable;
}

VarSpec Constant(MEMBERID id, std::u16string name, LONG value) {
    VarSpec constant = Variable(id, std::move(name), TypeSpec::Of(VT_I4), VAR_CONST);
    // The value is a LONG, which matches the VT_I4 type declared above.
    constant.constant = value;
    return constant;
}

// Indices: 0 Widget, 1 IWidget, 2 DWidgetEvents, 3 Point, 4 Shape, 5 PointList.
HRESULT BuildWidgetLibrary(ITypeLib** library) {
    TypeLibBuilder builder(kWidgetLibrary, u"WidgetLib", 1, 10, 0x409);
    builder.SetDocumentation(u"Widgets for tests", u"/help/widgets.chm", 77);

    // The order of these calls fixes the indices listed above. The references are used after
    // further types have been added, so the builder must not move its types.
    auto& widget = builder.AddType(TKIND_COCLASS, u"Widget", kWidgetClass);
    auto& dual = builder.AddType(TKIND_DISPATCH, u"IWidget", kWidgetInterface);
    auto& events = builder.AddType(TKIND_DISPATCH, u"DWidgetEvents", kWidgetEvents);
    auto& point = builder.AddType(TKIND_RECORD, u"Point", kPointRecord);
    auto& shape = builder.AddType(TKIND_ENUM, u"Shape");
    auto& pointList = builder.AddType(TKIND_ALIAS, u"PointList");

    // Both interfaces are marked as default, one for calls into the widget and the other, with
    // IMPLTYPEFLAG_FSOURCE, for the events it sends out.
    widget.SetDocumentation(u"A widget", 5)
        .SetFlags(TYPEFLAG_FCANCREATE)
        .SetVersion(1, 2)
        .AddImplementedType(dual.Index(), IMPLTYPEFLAG_FDEFAULT)
        .AddImplementedType(events.Index(), IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);

    // Reading and writing Name are two functions with the same identifier, 1, told apart by their
    // invoke kind. Move hands its result back through the last parameter, an output pointer marked
    // as return value, while Measure returns VT_R8 directly and has an unnamed parameter in the
    // middle.
    dual.SetDocumentation(u"What a widget does")
        .SetFlags(TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE)
        .AddFunction(Function(1, u"Name", INVOKE_PROPERTYGET, TypeSpec::Of(VT_BSTR), {},
                              u"The widget's name"))
        .AddFunction(Function(1, u"Name", INVOKE_PROPERTYPUT, TypeSpec::Of(VT_VOID),
                              {Param(u"value", TypeSpec::Of(VT_BSTR))}))
        .AddFunction(
            Function(2, u"Move", INVOKE_FUNC, TypeSpec::Of(VT_VOID),
                     {Param(u"x", TypeSpec::Of(VT_I4)),
                      Param(u"y", TypeSpec::Of(VT_VARIANT), PARAMFLAG_FIN | PARAMFLAG_FOPT),
                      Param(u"moved", TypeSpec::Pointer(TypeSpec::Of(VT_BOOL)),
                            PARAMFLAG_FOUT | PARAMFLAG_FRETVAL)},
                     u"Moves the widget"))
        .AddFunction(
            Function(3, u"Measure", INVOKE_FUNC, TypeSpec::Of(VT_R8),
                     {Param(u"sizes", TypeSpec::SafeArray(TypeSpec::Of(VT_R8))),
                      Param(u"", TypeSpec::Of(VT_I4)),
                      Param(u"total", TypeSpec::Pointer(TypeSpec::Of(VT_R8)), PARAMFLAG_FOUT)}))
        .AddFunction(
            Function(4, u"Shape", INVOKE_PROPERTYGET, TypeSpec::UserDefined(shape.Index()), {}));
    // Variable takes neither flags nor documentation, so the property is completed in a local
    // variable before it is handed over.
    VarSpec count = Variable(5, u"Count", TypeSpec::Of(VT_I4), VAR_DISPATCH);
    count.flags = VARFLAG_FREADONLY;
    count.documentation = u"How many parts";
    dual.AddVariable(count);

    // Identifier 1 is also used by Name in IWidget, which is no clash because member identifiers
    // belong to their own type.
    FuncSpec changed = Function(1, u"Changed", INVOKE_FUNC, TypeSpec::Of(VT_VOID),
                                {Param(u"what", TypeSpec::Of(VT_BSTR))});
    changed.flags = FUNCFLAG_FSOURCE;
    events.AddFunction(changed);

    // The grid has 3 elements from index 0 and 2 from index 1, six VT_I2 values in all. The field
    // next refers to Point itself, which works because the index is known before the fields are
    // added; it must be a pointer, as a record cannot contain itself by value.
    point.AddVariable(Variable(0x40000000, u"x", TypeSpec::Of(VT_I2), VAR_PERINSTANCE))
        .AddVariable(Variable(0x40000001, u"y", TypeSpec::Of(VT_R8), VAR_PERINSTANCE))
        .AddVariable(Variable(0x40000002, u"label", TypeSpec::Of(VT_BSTR), VAR_PERINSTANCE))
        .AddVariable(Variable(0x40000003, u"grid",
                              TypeSpec::CArray(TypeSpec::Of(VT_I2), {{3, 0}, {2, 1}}),
                              VAR_PERINSTANCE))
        .AddVariable(Variable(0x40000004, u"next",
                              TypeSpec::Pointer(TypeSpec::UserDefined(point.Index())),
                              VAR_PERINSTANCE));

    // The negative constant shows that enumeration values keep their sign.
    shape.AddVariable(Constant(0x40000000, u"Round", 0))
        .AddVariable(Constant(0x40000001, u"Square", 1))
        .AddVariable(Constant(0x40000002, u"Odd", -7));

    // An alias has no members, only the type it stands for: a safe array of Point records.
    pointList.SetAliasType(TypeSpec::SafeArray(TypeSpec::UserDefined(point.Index())));
    // Building comes last, once every type has been filled in.
    return builder.Build(library);
}

// Leaves out the locale argument, so the builder's default applies, unlike in the widget library.
HRESULT BuildSecondLibrary(ITypeLib** library) {
    TypeLibBuilder builder(kSecondLibrary, u"SecondLib", 2, 0);
    builder.AddType(TKIND_ENUM, u"Colour")
        .AddVariable(Constant(0x40000000, u"Red", 1))
        .AddVariable(Constant(0x40000001, u"Green", 2));
    return builder.Build(library);
}

}  // namespace

// Libraries are numbered from 1, so index 0 is refused like any other unknown number. Each
// successful call builds its library anew.
extern "C" __attribute__((visibility("default"))) HRESULT DllGetTypeLib(UINT index,
                                                                        ITypeLib** library) {
    // The pointer is checked before it is written through. Clearing the output next means that an
    // unknown index leaves a null library along with the error.
    if (library == nullptr) {
        return E_POINTER;
    }
    *library = nullptr;
    switch (index) {
        case 1:
            return BuildWidgetLibrary(library);
        case 2:
            return BuildSecondLibrary(library);
        default:
            return TYPE_E_ELEMENTNOTFOUND;
    }
}

// The module makes no objects and takes no locks; the libraries it served keep it loaded
// through the runtime, so it may always go when the runtime asks.
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
    return S_OK;
}
