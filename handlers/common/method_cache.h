#pragma once
// The method cache of the object-handler plug-ins: one entry per method or property accessor of
// a loaded type, with its parameters, in the form the meta-object queries answer from. Shared by
// the COM and JavaBean handlers, so nothing here knows either native world.

#include <cstdint>
#include <memory>
#include <vector>

#include "metaobj/type_desc.h"
#include "metaobj/wide_string.h"

// Kinds of a cache entry.
constexpr uint32_t kMethodKindInvoke = 0;
constexpr uint32_t kMethodKindGet = 1;
constexpr uint32_t kMethodKindSet = 2;
constexpr uint32_t kMethodKindSetRef = 3;

class CParamCacheEntry {
public:
    bool operator==(const CParamCacheEntry& other) const;

    CWideString m_name;
    MetaObj::CTypeDesc m_type;
    uint32_t m_direction = 0;  // 0 InBound, 1 OutBound, 2 InOutBound
    uint8_t m_optional = 0;
    uint8_t m_variant = 0;  // the type's second name holds "VT_VARIANT"
};

using CParamCacheList = std::vector<std::unique_ptr<CParamCacheEntry>>;

class CMethodCacheEntry {
public:
    // Same names (case counts), return type, kind and parameters; an absent parameter list
    // equals only an absent one.
    bool operator==(const CMethodCacheEntry& other) const;
    uint32_t GetParamCount() const {
        return m_params ? static_cast<uint32_t>(m_params->size()) : 0;
    }

    CWideString m_displayName;
    CWideString m_memberName;
    CWideString m_documentation;
    MetaObj::CTypeDesc m_returnType;
    uint32_t m_kind = kMethodKindInvoke;
    std::unique_ptr<CParamCacheList> m_params;  // null for a member without parameters
};

// Deep comparison of two type descriptions: kind, by-reference flag, the three names and the
// enumeration, bound and structure lists.
bool SameTypeDesc(const MetaObj::CTypeDesc& a, const MetaObj::CTypeDesc& b);

// The words an accessor name is made of; the handlers take them from their string tables.
struct AccessorWords {
    CWideString get = u"get";
    CWideString set = u"set";
    CWideString is = u"is";
};

// The accessor form of a member name: "get" / "set" in front for a property get (kind 1) or put
// (kind 2), "is" for a Boolean getter, unless the name already starts with the word (ignoring
// case; "is" only counts for a two-letter name). Other kinds keep the name.
CWideString AccessorName(const CWideString& name, uint32_t kind, bool booleanGetter,
                         const AccessorWords& words = AccessorWords());
