/*
 * Keeps one service table for the process and tests objects against classes known only by name.
 */
#include "studio/services/shell_services.h"

#include "platform/core/afx_object.h"

namespace corvane::shell {

ShellServices& Services() {
    static ShellServices services;
    return services;
}

BOOL IsKindOfClass(const CObject* pObject, LPCSTR lpszClassName) {
    if (pObject == nullptr)
        return FALSE;
    // An unregistered name finds no class, and the null must not reach IsKindOf.
    CRuntimeClass* pClass = CRuntimeClass::FromName(lpszClassName);
    return pClass != nullptr && pObject->IsKindOf(pClass);
}

BOOL IsActionWindowDocument(const CObject* pDocument) {
    return IsKindOfClass(pDocument, "CActionWindowDoc");
}

}  // namespace corvane::shell
