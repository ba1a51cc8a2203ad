/*
 * Implements run-time class lookup, type tests and creation by name. Each AFX_CLASSINIT object
 * links its class record at the head of one shared list, and FromName searches that list under the
 * same mutex. Type tests need no lock: they follow the base-class functions from record to record.
 */
#include "platform/core/afx_object.h"

#include <cstring>
#include <mutex>

namespace {

struct ClassList {
    std::mutex lock;
    CRuntimeClass* first = nullptr;
};

// Built on first use, so a registration from another source file's static initialiser finds the
// list ready.
ClassList& Classes() {
    static ClassList list;
    return list;
}

}  // namespace

CRuntimeClass* CObject::GetThisClass() {
    static CRuntimeClass rc = {
        "CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr, nullptr};
    return &rc;
}

CRuntimeClass* CObject::GetRuntimeClass() const {
    return CObject::GetThisClass();
}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const {
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

BOOL CObject::IsSerializable() const {
    return GetRuntimeClass()->m_wSchema != 0xFFFF;
}

void CObject::Serialize(CArchive&) {}

CObject* CRuntimeClass::CreateObject() const {
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

// Compares record addresses, not names. The walk begins at the class itself, so a class counts as
// derived from itself.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
    if (pBaseClass == nullptr)
        return FALSE;
    for (const CRuntimeClass* c = this; c != nullptr; c = c->GetBaseClass()) {
        if (c == pBaseClass)
            return TRUE;
    }
    return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(LPCSTR lpszClassName) {
    if (lpszClassName == nullptr)
        return nullptr;
    // CObject's record is made without an AFX_CLASSINIT, so the list search would not find it.
    if (std::strcmp(lpszClassName, "CObject") == 0)
        return CObject::GetThisClass();
    ClassList& list = Classes();
    std::lock_guard<std::mutex> guard(list.lock);
    for (CRuntimeClass* c = list.first; c != nullptr; c = c->m_pNextClass) {
        if (std::strcmp(c->m_lpszClassName, lpszClassName) == 0)
            return c;
    }
    return nullptr;
}

CObject* CRuntimeClass::CreateObject(LPCSTR lpszClassName) {
    CRuntimeClass* c = FromName(lpszClassName);
    return c ? c->CreateObject() : nullptr;
}

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* pNewClass) {
    ClassList& list = Classes();
    std::lock_guard<std::mutex> guard(list.lock);
    // Linking a record twice would make the list circular, and a search for an unknown name would
    // not end.
    for (CRuntimeClass* c = list.first; c != nullptr; c = c->m_pNextClass) {
        if (c == pNewClass)
            return;
    }
    pNewClass->m_pNextClass = list.first;
    list.first = pNewClass;
}
