/*
 * Decides when two cached methods count as equal and builds the accessor names of properties.
 * Method comparison goes down through the parameters to SameTypeDesc, which leaves the
 * enumeration, bound and structure lists to SameListText. AccessorName stands apart from this and
 * works on the name, the kind and the given words alone.
 */
#include "handlers/common/method_cache.h"

namespace {

bool SameListText(const MetaObj::CTypeDesc& a, const MetaObj::CTypeDesc& b) {
    CWideString left;
    CWideString right;
    // A list present on one side only is already a difference. Settling that first lets the blocks
    // below use b's list after testing only a's.
    if ((a.GetEnumMembers() == nullptr) != (b.GetEnumMembers() == nullptr) ||
        (a.GetArrayBounds() == nullptr) != (b.GetArrayBounds() == nullptr) ||
        (a.GetStructMembers() == nullptr) != (b.GetStructMembers() == nullptr)) {
        return false;
    }
    if (a.GetEnumMembers() != nullptr) {
        a.GetEnumMembers()->ToText(left);
        b.GetEnumMembers()->ToText(right);
        if (!(left == right)) {
            return false;
        }
    }
    if (a.GetArrayBounds() != nullptr) {
        a.GetArrayBounds()->ToText(left);
        b.GetArrayBounds()->ToText(right);
        if (!(left == right)) {
            return false;
        }
    }
    if (a.GetStructMembers() != nullptr) {
        a.GetStructMembers()->ToText(left);
        b.GetStructMembers()->ToText(right);
        if (!(left == right)) {
            return false;
        }
    }
    return true;
}

// The first three characters of a name, lower-cased (fewer when the name is shorter).
CWideString LowerPrefix(const CWideString& name) {
    CWideString prefix = name.Mid(0, 3);
    std::u16string text(prefix.GetStringOrEmpty());
    for (char16_t& c : text) {
        // Only A to Z are folded, so the result does not depend on the locale.
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
    }
    return CWideString(text.c_str());
}

CWideString Prefixed(const CWideString& word, const CWideString& name) {
    CWideString result = word;
    result.Append(name.GetString());
    return result;
}

}  // namespace

bool SameTypeDesc(const MetaObj::CTypeDesc& a, const MetaObj::CTypeDesc& b) {
    return a.GetKind() == b.GetKind() && a.GetByReference() == b.GetByReference() &&
           a.GetTypeName() == b.GetTypeName() && a.GetSecondName() == b.GetSecondName() &&
           a.GetThirdName() == b.GetThirdName() && SameListText(a, b);
}

bool CParamCacheEntry::operator==(const CParamCacheEntry& other) const {
    return m_name == other.m_name && SameTypeDesc(m_type, other.m_type) &&
           m_direction == other.m_direction && m_optional == other.m_optional &&
           m_variant == other.m_variant;
}

// The documentation text is left out, so entries that differ only in it are equal.
bool CMethodCacheEntry::operator==(const CMethodCacheEntry& other) const {
    if (!(m_displayName == other.m_displayName) || !(m_memberName == other.m_memberName) ||
        !SameTypeDesc(m_returnType, other.m_returnType) || m_kind != other.m_kind) {
        return false;
    }
    // The size and element checks below dereference both lists, so a missing one has to be settled
    // here.
    if (!m_params || !other.m_params) {
        return !m_params && !other.m_params;
    }
    if (m_params->size() != other.m_params->size()) {
        return false;
    }
    // Parameters are compared by position; the same ones in another order make a different method.
    for (size_t i = 0; i < m_params->size(); ++i) {
        if (!(*(*m_params)[i] == *(*other.m_params)[i])) {
            return false;
        }
    }
    return true;
}

// With the default words, a get of "Count" gives "getCount" and a Boolean get of "Visible" gives
// "isVisible".
CWideString AccessorName(const CWideString& name, uint32_t kind, bool booleanGetter,
                         const AccessorWords& words) {
    if (kind != kMethodKindGet && kind != kMethodKindSet) {
        return name;
    }
    const CWideString prefix = LowerPrefix(name);
    // Either word counts for either kind, and before the Boolean case: "GetCount" keeps its name
    // for a put as well, and so does "Getaway", since only three characters are looked at.
    if (prefix == words.get || prefix == words.set) {
        return name;
    }
    if (kind == kMethodKindGet && booleanGetter) {
        return prefix == words.is ? name : Prefixed(words.is, name);
    }
    return Prefixed(kind == kMethodKindGet ? words.get : words.set, name);
}
