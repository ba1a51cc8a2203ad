/*
 * Resolves the name through the run-time class registry at each call, so callers need no reference
 * to the class.
 */
#include "studio/services/class_lookup.h"

namespace corvane::shell {

BOOL IsKindOfClass(const CObject* pObject, LPCSTR lpszClassName) {
    if (pObject == nullptr)
        return FALSE;
    CRuntimeClass* pClass = CRuntimeClass::FromName(lpszClassName);
    return pClass != nullptr && pObject->IsKindOf(pClass);
}

}  // namespace corvane::shell
