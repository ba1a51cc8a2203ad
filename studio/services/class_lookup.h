#pragma once
// A test of an object's class by the class's registered name, for a caller that may not name the
// class: only a class of the caller's own library or of one below it (the layering test checks
// the names written at the calls).

#include "platform/core/afx_object.h"

namespace corvane::shell {

// Whether the object's class is, or derives from, the registered class of that name; FALSE when
// no class of that name is linked into the program.
BOOL IsKindOfClass(const CObject* pObject, LPCSTR lpszClassName);

}  // namespace corvane::shell
