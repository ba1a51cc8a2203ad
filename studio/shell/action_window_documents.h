#pragma once
// The documents of the action editors' windows, which the shell tells from the documents of files
// by their class in the editors' library.

#include "platform/core/afx_object.h"

namespace corvane::shell {

// Whether a document belongs to an editor window rather than to a file.
BOOL IsActionWindowDocument(const CObject* pDocument);

}  // namespace corvane::shell
