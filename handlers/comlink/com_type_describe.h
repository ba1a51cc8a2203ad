#pragma once
// Type-library type descriptions as meta-object types: kind, caption and comlink's VARTYPE name
// ("VT_BSTR", "VT_I4|VT_PTR", "VT_BSTR|VT_ARRAY"; "VT_BYREF" alone names an object reference).

#include <cstdint>

#include "metaobj/type_desc.h"
#include "metaobj/wide_string.h"
#include "platform/com/com_interfaces.h"

// Fills `out` from a type description of the type information `info` belongs to. 1 when the type
// was described, 0 when it could only be made an Object (no type information, or a user-defined
// type that cannot be read).
int32_t DescribeType(const TYPEDESC* description, ITypeInfo* info, MetaObj::CTypeDesc& out);

// The VARTYPE name of a type description.
CWideString VarTypeName(const TYPEDESC* description);
// The VARTYPE of a name (the part before the first "|"), with VT_BYREF added when the text has a
// "|"; VT_VOID for null or an unknown name.
VARTYPE VarTypeFromName(const char16_t* name);
// The item kind of a VARIANT type (without VT_BYREF and VT_ARRAY): Void for VT_EMPTY and VT_VOID,
// Enum for VT_USERDEFINED, Unknown for a type no kind stands for.
uint32_t VarTypeKind(VARTYPE type);
// The name of a plain VARIANT type ("VT_I4"); null for a type without one.
const char16_t* VarTypeNameOf(VARTYPE type);
// The direction of a parameter from its flags: 0 in, 1 out, 2 in-out.
uint32_t ParamDirection(USHORT flags);
