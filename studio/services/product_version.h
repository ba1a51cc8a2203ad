#pragma once
// The "ProductVersion" of the running program's version resource: the version `--version`
// prints, which the About box and the splash show. Any thread.

#include "platform/core/afx_string.h"

namespace corvane::shell {

// Empty when the program has no version resource (yet).
CString ReadProgramProductVersion();

}  // namespace corvane::shell
