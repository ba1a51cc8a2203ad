/*
 * Turns COM type-library descriptions into the meta-object type model, and maps VARTYPE values to
 * names and item kinds and names back to values. DescribeType is the entry for a TYPEDESC: it
 * hands user-defined types and arrays to helpers, which call it again for the type underneath,
 * follows pointers itself and takes plain types from a table. VarTypeName walks the same TYPEDESC
 * chain for the name stored beside the kind. What cannot be expressed ends as an Object. No state
 * is kept between calls, but the type information passed in must be the one the description came
 * from, since references to other types are resolved through it.
 */
#include "handlers/comlink/com_type_describe.h"

#include <string>

#include "handlers/comlink/com_identity.h"
#include "handlers/comlink/comlink_module.h"
#include "handlers/comlink/comlink_resources.h"
#include "platform/com/com.h"

namespace {

struct VarTypeRow {
    VARTYPE vt;
    const char16_t* name;
    uint32_t kind;
    UINT caption;  // 0: none
};

// FindRow compares the whole value, so a VARTYPE that still carries VT_BYREF or VT_ARRAY matches
// no row; callers that may hold such a value mask it first. A type missing here becomes
// kTypeUnknown as a kind and "VT_BYREF" as a description's name.
constexpr VarTypeRow kVarTypes[] = {
    {VT_I2, u"VT_I2", MetaObj::kTypeInt, 1004},
    {VT_I4, u"VT_I4", MetaObj::kTypeInt, 1005},
    {VT_R4, u"VT_R4", MetaObj::kTypeReal, 1014},
    {VT_R8, u"VT_R8", MetaObj::kTypeReal, 1015},
    {VT_CY, u"VT_CY", MetaObj::kTypeCurrency, 1020},
    {VT_DATE, u"VT_DATE", MetaObj::kTypeDate, 1021},
    {VT_BSTR, u"VT_BSTR", MetaObj::kTypeString, 1017},
    {VT_DISPATCH, u"VT_DISPATCH", MetaObj::kTypeObject, 0},
    {VT_ERROR, u"VT_ERROR", MetaObj::kTypeInt, 1013},
    {VT_BOOL, u"VT_BOOL", MetaObj::kTypeBool, 1001},
    {VT_VARIANT, u"VT_VARIANT", MetaObj::kTypeString, 1022},
    {VT_UNKNOWN, u"VT_UNKNOWN", MetaObj::kTypeObject, 0},
    {VT_DECIMAL, u"VT_DECIMAL", MetaObj::kTypeReal, 1016},
    {VT_I1, u"VT_I1", MetaObj::kTypeChar, 1002},
    {VT_UI1, u"VT_UI1", MetaObj::kTypeChar, 1003},
    {VT_UI2, u"VT_UI2", MetaObj::kTypeInt, 1009},
    {VT_UI4, u"VT_UI4", MetaObj::kTypeInt, 1008},
    {VT_I8, u"VT_I8", MetaObj::kTypeInt, 1006},
    {VT_UI8, u"VT_UI8", MetaObj::kTypeInt, 1007},
    {VT_INT, u"VT_INT", MetaObj::kTypeInt, 1011},
    {VT_UINT, u"VT_UINT", MetaObj::kTypeInt, 1010},
    {VT_VOID, u"VT_VOID", MetaObj::kTypeVoid, 1000},
    {VT_HRESULT, u"VT_HRESULT", MetaObj::kTypeInt, 1012},
    {VT_LPSTR, u"VT_LPSTR", MetaObj::kTypeString, 1019},
    {VT_LPWSTR, u"VT_LPWSTR", MetaObj::kTypeString, 1018},
    {VT_RECORD, u"VT_RECORD", MetaObj::kTypeStruct, 1025},
};

// The reverse lookup's names, in the order they are tried ("VT_BYREF" is an object reference).
constexpr struct {
    const char16_t* name;
    VARTYPE vt;
} kNamedTypes[] = {
    {u"VT_BOOL", VT_BOOL},       {u"VT_I1", VT_I1},
    {u"VT_UI1", VT_UI1},         {u"VT_I2", VT_I2},
    {u"VT_I4", VT_I4},           {u"VT_UI8", VT_UI8},
    {u"VT_I8", VT_I8},           {u"VT_UI4", VT_UI4},
    {u"VT_UI2", VT_UI2},         {u"VT_UINT", VT_UINT},
    {u"VT_INT", VT_INT},         {u"VT_HRESULT", VT_HRESULT},
    {u"VT_ERROR", VT_ERROR},     {u"VT_R4", VT_R4},
    {u"VT_R8", VT_R8},           {u"VT_DECIMAL", VT_DECIMAL},
    {u"VT_BSTR", VT_BSTR},       {u"VT_LPWSTR", VT_LPWSTR},
    {u"VT_LPSTR", VT_LPSTR},     {u"VT_CY", VT_CY},
    {u"VT_DATE", VT_DATE},       {u"VT_VOID", VT_VOID},
    {u"VT_VARIANT", VT_VARIANT}, {u"VT_RECORD", VT_RECORD},
    {u"VT_UNKNOWN", VT_UNKNOWN}, {u"VT_DISPATCH", VT_DISPATCH},
    {u"VT_BYREF", VT_DISPATCH},
};

const VarTypeRow* FindRow(VARTYPE vt) {
    for (const VarTypeRow& row : kVarTypes) {
        if (row.vt == vt) {
            return &row;
        }
    }
    return nullptr;
}

// An empty name comes back without the suffix, so no result starts with a bar.
CWideString Joined(const CWideString& name, const char16_t* suffix) {
    if (name.IsEmpty()) {
        return name;
    }
    CWideString text = name;
    text.Append(suffix);
    return text;
}

// The fallback for types the model cannot hold. The name still tells what was there: a pointer to
// a pointer to VT_I4 becomes an Object named "VT_I4|VT_PTR|VT_PTR".
void MakeObject(const TYPEDESC* description, MetaObj::CTypeDesc& out) {
    out.SetKind(MetaObj::kTypeObject);
    out.SetSecondName(VarTypeName(description));
}

// MEMBERID_NIL asks for the name of the type itself rather than of a member. The returned BSTR
// belongs to the caller and is freed here; a failure gives an empty name, which callers replace
// with a caption or a class name.
CWideString DocumentationName(ITypeInfo* info) {
    BSTR name = nullptr;
    if (FAILED(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr))) {
        return CWideString();
    }
    CWideString text(name);
    SysFreeString(name);
    return text;
}

// GetNames lists the member's own name first and parameter names after it, so room for one name is
// enough.
CWideString MemberName(ITypeInfo* info, MEMBERID member) {
    BSTR name = nullptr;
    UINT count = 0;
    if (FAILED(info->GetNames(member, &name, 1, &count)) || count == 0) {
        return CWideString();
    }
    CWideString text(name);
    SysFreeString(name);
    return text;
}

// Only constants that convert to a 32-bit integer become members: a VT_I2 constant of 5 is listed
// as 5, while a variable of another kind or a value that does not convert is left out without
// failing the enumeration.
void DescribeEnumeration(ITypeInfo* type, const TYPEATTR* attributes, MetaObj::CTypeDesc& out) {
    MetaObj::CEnumMemberList& members = out.EnsureEnumeration();
    for (UINT index = 0; index < attributes->cVars; ++index) {
        VARDESC* variable = nullptr;
        if (FAILED(type->GetVarDesc(index, &variable))) {
            continue;
        }
        VARIANT value;
        // VariantChangeType clears its destination before writing, so the variant has to be
        // initialised first. The VT_I4 result owns nothing and needs no clearing afterwards.
        VariantInit(&value);
        if (variable->varkind == VAR_CONST && variable->lpvarValue != nullptr &&
            SUCCEEDED(VariantChangeType(&value, variable->lpvarValue, 0, VT_I4))) {
            members.Add(MemberName(type, variable->memid), value.lVal);
        }
        type->ReleaseVarDesc(variable);
    }
    const CWideString name = DocumentationName(type);
    out.SetTypeName(name.IsEmpty() ? comlink::LoadText(comlink::kIdsEnumeration) : name);
}

void DescribeRecord(ITypeInfo* type, const TYPEATTR* attributes, MetaObj::CTypeDesc& out) {
    MetaObj::CStructMemberList& members = out.EnsureStructure();
    for (UINT index = 0; index < attributes->cVars; ++index) {
        VARDESC* variable = nullptr;
        if (FAILED(type->GetVarDesc(index, &variable))) {
            continue;
        }
        MetaObj::CTypeDesc member;
        // A nested type that could only be made an Object (result 0) is left out of the structure,
        // so the member list can be shorter than cVars. The field's name goes into the third name,
        // because the type name and second name already describe its type.
        if (DescribeType(&variable->elemdescVar.tdesc, type, member) != 0) {
            member.SetThirdName(MemberName(type, variable->memid));
            members.Add(member);
        }
        type->ReleaseVarDesc(variable);
    }
    const CWideString name = DocumentationName(type);
    out.SetTypeName(name.IsEmpty() ? comlink::LoadText(comlink::kIdsStruct) : name);
    // The readable name is on the type; the member list carries the record's GUID as its name.
    members.SetName(CWideString(GuidText(attributes->guid).c_str()));
}

bool IsUserDefinedOrPointerToOne(const TYPEDESC& description) {
    return description.vt == VT_USERDEFINED ||
           (description.vt == VT_PTR && description.lptdesc != nullptr &&
            description.lptdesc->vt == VT_USERDEFINED);
}

// The hreftype is a handle that has meaning only within `info`, which turns it into the referenced
// type's own ITypeInfo. Both that object and its attributes are released on every path, the early
// return for an alias included.
int32_t DescribeUserDefined(const TYPEDESC* description, ITypeInfo* info, MetaObj::CTypeDesc& out) {
    ITypeInfo* type = nullptr;
    TYPEATTR* attributes = nullptr;
    if (FAILED(info->GetRefTypeInfo(description->hreftype, &type))) {
        MakeObject(description, out);
        return 0;
    }
    if (FAILED(type->GetTypeAttr(&attributes))) {
        type->Release();
        MakeObject(description, out);
        return 0;
    }
    int32_t result = 1;
    // A copy, because the vt may be replaced for the name alone: a dispatch interface is then
    // named "VT_DISPATCH", while the other kinds keep VT_USERDEFINED, which has no table row and
    // gives "VT_BYREF".
    TYPEDESC rewritten = *description;
    switch (attributes->typekind) {
        case TKIND_ENUM:
            DescribeEnumeration(type, attributes, out);
            break;
        case TKIND_RECORD:
        case TKIND_UNION:
            DescribeRecord(type, attributes, out);
            break;
        case TKIND_INTERFACE:
        case TKIND_DISPATCH: {
            out.SetKind(MetaObj::kTypeObject);
            CWideString name = DocumentationName(type);
            if (name.IsEmpty()) {
                CCOMIdentity().GetDisplayName(name, &attributes->guid);
            }
            out.SetTypeName(name);
            if (attributes->typekind == TKIND_DISPATCH) {
                rewritten.vt = VT_DISPATCH;
            }
            break;
        }
        // An alias disappears from the result: `out` describes what it stands for. If that is
        // user-defined or a pointer to such a type, its hreftype comes from the alias's own type
        // information, so `type` has to resolve it and must not be released before the call
        // returns.
        case TKIND_ALIAS: {
            const TYPEDESC aliased = attributes->tdescAlias;
            result =
                DescribeType(&aliased, IsUserDefinedOrPointerToOne(aliased) ? type : info, out);
            type->ReleaseTypeAttr(attributes);
            type->Release();
            return result;
        }
        default:
            result = 0;
            out.SetKind(MetaObj::kTypeObject);
            break;
    }
    out.SetSecondName(VarTypeName(&rewritten));
    type->ReleaseTypeAttr(attributes);
    type->Release();
    return result;
}

// The element is found in three ways: behind lptdesc for VT_SAFEARRAY, inside the array descriptor
// for VT_CARRAY, or by removing the flag, so that VT_ARRAY|VT_BSTR has the element VT_BSTR. Arrays
// of arrays, and a safe array without an element description, become an Object.
int32_t DescribeArray(const TYPEDESC* description, ITypeInfo* info, MetaObj::CTypeDesc& out) {
    TYPEDESC flagged{};
    const TYPEDESC* element = nullptr;
    if (description->vt == VT_SAFEARRAY) {
        element = description->lptdesc;
    } else if (description->vt == VT_CARRAY) {
        element = &description->lpadesc->tdescElem;
    } else {
        flagged.vt = static_cast<VARTYPE>(description->vt & ~VT_ARRAY);
        element = &flagged;
    }
    if (element == nullptr || element->vt == VT_SAFEARRAY || element->vt == VT_CARRAY ||
        (element->vt & VT_ARRAY) != 0) {
        MakeObject(description, out);
        return 1;
    }
    MetaObj::CTypeDesc elementType;
    const int32_t result = DescribeType(element, info, elementType);
    // The array starts as a copy of its element, so it keeps the element's kind. Bounds and names
    // must be set after this assignment, which would otherwise overwrite them.
    out = elementType;
    MetaObj::CArrayBoundList& bounds = out.ResetArrayBounds();
    if (description->vt == VT_CARRAY) {
        for (USHORT dimension = 0; dimension < description->lpadesc->cDims; ++dimension) {
            // Each dimension keeps its lower bound and element count, not an upper bound: ten
            // elements starting at 1 are stored as (1, 10).
            const SAFEARRAYBOUND& bound = description->lpadesc->rgbounds[dimension];
            bounds.AddBound(bound.lLbound, static_cast<int32_t>(bound.cElements));
        }
    } else {
        // These forms carry no bounds in the type description, so one dimension is entered with -1
        // in place of a count.
        bounds.AddBound(0, -1);
    }
    CWideString name = comlink::LoadText(comlink::kIdsArrayOf);
    name.Append(u" ");
    name.Append(elementType.GetTypeName().GetString());
    out.SetTypeName(name);
    out.SetSecondName(VarTypeName(description));
    return result;
}

}  // namespace

// Modifiers are tested before the table lookup, since the table holds plain types. Pointers and
// arrays pass on the result of the type they lead to, so an unreadable type below still gives 0.
int32_t DescribeType(const TYPEDESC* description, ITypeInfo* info, MetaObj::CTypeDesc& out) {
    if (info == nullptr) {
        MakeObject(description, out);
        return 0;
    }
    if (description->vt == VT_USERDEFINED) {
        return DescribeUserDefined(description, info, out);
    }
    if (description->vt == VT_PTR) {
        if (description->lptdesc == nullptr || description->lptdesc->vt == VT_PTR) {
            MakeObject(description, out);
            return 1;
        }
        const int32_t result = DescribeType(description->lptdesc, info, out);
        // One pointer level becomes the by-reference mark, so a pointer to VT_I4 is an Int named
        // "VT_I4|VT_PTR". An object is already a reference and keeps its own name, such as
        // "VT_DISPATCH"; an array keeps its own name too.
        if (out.GetKind() != MetaObj::kTypeObject && !out.IsArray()) {
            out.SetByReference(1);
            out.SetSecondName(VarTypeName(description));
        }
        return result;
    }
    if (description->vt == VT_SAFEARRAY || description->vt == VT_CARRAY ||
        (description->vt & VT_ARRAY) != 0) {
        return DescribeArray(description, info, out);
    }
    const VarTypeRow* row = FindRow(description->vt);
    out.SetKind(row != nullptr ? row->kind : MetaObj::kTypeUnknown);
    out.SetTypeName(row != nullptr && row->caption != 0 ? comlink::LoadText(row->caption)
                                                        : CWideString());
    out.SetSecondName(VarTypeName(description));
    return 1;
}

// Works from the inside out, adding a suffix for each pointer or safe array passed: a pointer to a
// safe array of VT_BSTR gives "VT_BSTR|VT_ARRAY|VT_PTR".
CWideString VarTypeName(const TYPEDESC* description) {
    if (description == nullptr) {
        return CWideString(u"VT_BYREF");
    }
    if (description->vt == VT_PTR) {
        return Joined(VarTypeName(description->lptdesc), u"|VT_PTR");
    }
    if (description->vt == VT_SAFEARRAY) {
        return Joined(VarTypeName(description->lptdesc), u"|VT_ARRAY");
    }
    const VarTypeRow* row = FindRow(description->vt);
    return CWideString(row != nullptr ? row->name : u"VT_BYREF");
}

VARTYPE VarTypeFromName(const char16_t* name) {
    if (name == nullptr) {
        return VT_VOID;
    }
    const std::u16string text(name);
    const size_t bar = text.find(u'|');
    // Without a bar, find returns npos and substr takes the whole text. "VT_I4|VT_PTR" has its bar
    // at 5, leaving "VT_I4" and giving VT_I4|VT_BYREF; what follows the bar is not examined.
    const std::u16string head = text.substr(0, bar);
    for (const auto& entry : kNamedTypes) {
        if (head == entry.name) {
            return static_cast<VARTYPE>(entry.vt | (bar != std::u16string::npos ? VT_BYREF : 0));
        }
    }
    return VT_VOID;
}

uint32_t VarTypeKind(VARTYPE type) {
    // The mask drops the modifier bits, so VT_ARRAY|VT_BSTR is looked up as VT_BSTR and gives
    // String. The two types tested next have no table row and would otherwise be Unknown.
    type = static_cast<VARTYPE>(type & VT_TYPEMASK);
    if (type == VT_EMPTY) {
        return MetaObj::kTypeVoid;
    }
    if (type == VT_USERDEFINED) {
        return MetaObj::kTypeEnum;
    }
    const VarTypeRow* row = FindRow(type);
    return row != nullptr ? row->kind : MetaObj::kTypeUnknown;
}

const char16_t* VarTypeNameOf(VARTYPE type) {
    const VarTypeRow* row = FindRow(static_cast<VARTYPE>(type & VT_TYPEMASK));
    return row != nullptr ? row->name : nullptr;
}

// A return value counts as out and a locale id as in. PARAMFLAG_FOUT with PARAMFLAG_FRETVAL gives
// 1, PARAMFLAG_FIN with PARAMFLAG_FOUT gives 2, and no flags at all gives 0.
uint32_t ParamDirection(USHORT flags) {
    const bool out = (flags & (PARAMFLAG_FOUT | PARAMFLAG_FRETVAL)) != 0;
    const bool in = (flags & (PARAMFLAG_FIN | PARAMFLAG_FLCID)) != 0;
    if (out) {
        return in ? 2 : 1;
    }
    return 0;
}
