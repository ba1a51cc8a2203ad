#pragma once
// Type libraries built in code: there is no type-library file format or compiler here, so a
// server describes its classes, interfaces, records, enumerations and aliases through this
// builder and serves the result from its DllGetTypeLib export (platform/com/com.h). The library
// and its type information implement ITypeLib and ITypeInfo as a loaded library file would:
// attributes, function and variable descriptions with their type descriptions, names,
// documentation, implemented types, referenced types and the containing library.
//
// Conventions of the built library:
// - A reference to another type of the same library (VT_USERDEFINED, an implemented interface)
//   is that type's index; its HREFTYPE is the index too.
// - A dual interface is a TKIND_DISPATCH type with TYPEFLAG_FDUAL; GetRefTypeOfImplType(-1) on
//   it leads to itself.
// - ITypeInfo::Invoke, AddressOfMember, CreateInstance, GetDllEntry, GetMops and GetTypeComp
//   answer E_NOTIMPL.
//
// A built library is immutable and may be used from any thread. The builder is used by one
// thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/com_interfaces.h"

namespace corvane::com {

// A type as a member, parameter, alias or record field sees it.
struct TypeSpec {
    VARTYPE vt = VT_EMPTY;
    // VT_PTR and VT_SAFEARRAY: what is pointed to or held; VT_CARRAY: the element.
    std::shared_ptr<TypeSpec> element;
    // VT_CARRAY: one bound per dimension, the first dimension first.
    std::vector<SAFEARRAYBOUND> bounds;
    // VT_USERDEFINED: the index of the referenced type in the same library.
    int referencedType = -1;

    static TypeSpec Of(VARTYPE vt);
    static TypeSpec Pointer(const TypeSpec& element);
    static TypeSpec SafeArray(const TypeSpec& element);
    static TypeSpec CArray(const TypeSpec& element, std::vector<SAFEARRAYBOUND> bounds);
    static TypeSpec UserDefined(int typeIndex);
};

struct ParamSpec {
    std::u16string name;  // may be empty: the library then has no name for the parameter
    TypeSpec type;
    USHORT flags = PARAMFLAG_FIN;
};

struct FuncSpec {
    MEMBERID id = 0;
    std::u16string name;
    INVOKEKIND invokeKind = INVOKE_FUNC;
    FUNCKIND funcKind = FUNC_DISPATCH;
    TypeSpec returnType = TypeSpec::Of(VT_VOID);
    std::vector<ParamSpec> params;
    WORD flags = 0;  // FUNCFLAG_*
    std::u16string documentation;
};

struct VarSpec {
    MEMBERID id = 0;
    std::u16string name;
    TypeSpec type;
    VARKIND kind = VAR_DISPATCH;   // VAR_CONST for an enumeration's members, VAR_PERINSTANCE for a
                                   // record's fields
    std::optional<LONG> constant;  // VAR_CONST: the value (a VT_I4 variant)
    WORD flags = 0;                // VARFLAG_*
    std::u16string documentation;
};

class TypeInfoBuilder {
public:
    TypeInfoBuilder& SetDocumentation(std::u16string documentation, DWORD helpContext = 0);
    TypeInfoBuilder& SetFlags(WORD typeFlags);
    TypeInfoBuilder& SetVersion(WORD major, WORD minor);
    TypeInfoBuilder& AddFunction(FuncSpec function);
    TypeInfoBuilder& AddVariable(VarSpec variable);
    // A co-class's interfaces (IMPLTYPEFLAG_*), an interface's base.
    TypeInfoBuilder& AddImplementedType(int typeIndex, INT implFlags = 0);
    // TKIND_ALIAS: the aliased type.
    TypeInfoBuilder& SetAliasType(TypeSpec type);
    int Index() const { return index_; }

private:
    friend class TypeLibBuilder;
    struct Data;
    TypeInfoBuilder(int index, Data* data) : index_(index), data_(data) {}

    int index_;
    Data* data_;
};

class TypeLibBuilder {
public:
    TypeLibBuilder(const GUID& id, std::u16string name, WORD major, WORD minor, LCID lcid = 0);
    ~TypeLibBuilder();
    TypeLibBuilder(const TypeLibBuilder&) = delete;
    TypeLibBuilder& operator=(const TypeLibBuilder&) = delete;

    TypeLibBuilder& SetDocumentation(std::u16string documentation, std::u16string helpFile = {},
                                     DWORD helpContext = 0);
    // A new type at the next index. The reference stays valid until the builder is destroyed.
    TypeInfoBuilder& AddType(TYPEKIND kind, std::u16string name, const GUID& guid = GUID_NULL);
    TypeInfoBuilder& Type(int index);
    int TypeCount() const;
    // A new library (one reference for the caller) of what was described so far. E_INVALIDARG
    // when a reference names a type index that does not exist.
    HRESULT Build(ITypeLib** library);

private:
    struct Data;
    std::unique_ptr<Data> data_;
};

// Ties an anchor to a library this builder made: the anchor is kept until the library and every
// type information of it are released (LoadTypeLib keeps the serving module loaded so). False
// for a library of another making.
bool AttachLibraryAnchor(ITypeLib* library, std::shared_ptr<void> anchor);

}  // namespace corvane::com
