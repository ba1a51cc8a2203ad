#include "studio/workspace/core/handler_list.h"

#include "platform/afx/afx_string.h"

using MetaObj::CMetaObjectHandlerEnumInfo;

namespace {

bool SameNoCase(const char* a, const char* b) {
    return CString(a).CompareNoCase(b) == 0;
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
    AddTail(new CMetaObjectHandlerEnumInfo(*info));
    return TRUE;
}

const CMetaObjectHandlerEnumInfo* CHandlerList::FindByName(const char* displayName) const {
    if (displayName == nullptr)
        return nullptr;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const auto* listed = static_cast<const CMetaObjectHandlerEnumInfo*>(GetNext(pos));
        if (SameNoCase(listed->m_displayName, displayName))
            return listed;
    }
    return nullptr;
}
