#pragma once
// The small action-type numbers that index the editors' templates, icons and names, and the
// short type names the windows show for meta-object type descriptions.

#include <cstdint>

#include "metaobj/type_desc.h"
#include "model/action_kind.h"
#include "platform/core/afx_string.h"
#include "platform/win32/win_defs.h"

// The action type of a kind code is the action model's (model/action_kind.h:
// GetActionTypeOfKind, MakeKind).

// String-table ids of the type names.
constexpr UINT IDS_TYPENAME_NONE = 1500;
constexpr UINT IDS_TYPENAME_INT = 1501;
constexpr UINT IDS_TYPENAME_FLOAT = 1502;
constexpr UINT IDS_TYPENAME_TEXT = 1503;
constexpr UINT IDS_TYPENAME_BOOL = 1504;
constexpr UINT IDS_TYPENAME_CHAR = 1506;
constexpr UINT IDS_TYPENAME_ARRAY_OF = 1507;
constexpr UINT IDS_TYPENAME_OBJECT = 1509;
constexpr UINT IDS_TYPENAME_STRUCTURE = 1510;
constexpr UINT IDS_TYPENAME_CURRENCY = 1512;
constexpr UINT IDS_TYPENAME_DATE = 1513;
constexpr UINT IDS_TYPENAME_ENUMERATION = 1514;

// Puts the type names into the program's string table; the program calls it at start-up (a
// static library's registrar alone may be dropped by the linker). Safe to call again.
void RegisterObjectTypeNames();

// The string id of a type-description kind; "Object" for every kind without a name of its own.
UINT ObjectTypeNameId(uint32_t kind);

// The display name of a type from its parts: the handler's own name (null or empty when it
// has none) wins, also for arrays; else the kind's name, as "Array of ..." for an array.
void FormatObjectTypeName(uint32_t kind, const char16_t* ownName, bool isArray, CString& out);

// The display name of a type description; nothing happens for a null type.
inline void FormatObjectTypeName(const MetaObj::CTypeDesc* type, CString& out) {
    if (type == nullptr)
        return;
    FormatObjectTypeName(type->GetKind(), type->GetTypeName().GetString(), type->IsArray(), out);
}
