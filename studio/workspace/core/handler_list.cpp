#include "studio/workspace/core/handler_list.h"

#include <cstring>

#include "platform/core/afx_string.h"

using MetaObj::CMetaObjectHandlerEnumInfo;

namespace {

// The fields are public fixed arrays that a caller may have filled to the brim without a
// terminator: never read past them, and take their text as the kept copy will hold it (cut to
// the width, terminator included).
template <size_t N>
CString FieldText(const char (&field)[N]) {
    return CString(field, int(strnlen(field, N - 1)));
}

template <size_t N>
bool SameNoCase(const char (&a)[N], const char (&b)[N]) {
    return FieldText(a).CompareNoCase(FieldText(b)) == 0;
}

template <size_t N>
void CutToWidth(char (&field)[N]) {
    field[N - 1] = '\0';
}

}  // namespace

CHandlerList::CHandlerList() : CPtrList(10) {}

CHandlerList::~CHandlerList() {
    for (POSITION pos = GetHeadPosition(); pos != nullptr;)
        delete static_cast<CMetaObjectHandlerEnumInfo*>(GetNext(pos));
    RemoveAll();
}

BOOL CHandlerList::AddHandler(const CMetaObjectHandlerEnumInfo* info) {
    if (info == nullptr)
        return FALSE;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const auto* listed = static_cast<const CMetaObjectHandlerEnumInfo*>(GetNext(pos));
        if (SameNoCase(listed->m_displayName, info->m_displayName) ||
            SameNoCase(listed->m_key, info->m_key))
            return FALSE;
    }
    auto* copy = new CMetaObjectHandlerEnumInfo(*info);
    CutToWidth(copy->m_displayName);
    CutToWidth(copy->m_key);
    CutToWidth(copy->m_description);
    CutToWidth(copy->m_serverPath);
    AddTail(copy);
    return TRUE;
}

const CMetaObjectHandlerEnumInfo* CHandlerList::FindByName(const char* displayName) const {
    if (displayName == nullptr)
        return nullptr;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const auto* listed = static_cast<const CMetaObjectHandlerEnumInfo*>(GetNext(pos));
        if (CString(listed->m_displayName).CompareNoCase(displayName) == 0)
            return listed;
    }
    return nullptr;
}
