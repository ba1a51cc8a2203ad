#include "studio/shell/action_window_documents.h"

#include "studio/services/class_lookup.h"

namespace corvane::shell {

BOOL IsActionWindowDocument(const CObject* pDocument) {
    // By name: a program may be built without the editors.
    return IsKindOfClass(pDocument, "CActionWindowDoc");
}

}  // namespace corvane::shell
