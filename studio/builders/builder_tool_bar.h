#pragma once
// The buttons of a builder's tool bar from its tool bar resource: the pictures of the bitmap of
// the same id when the program has one, else each button named by its tip. GUI thread only.

#include <functional>

#include "platform/afx/tool_bar.h"
#include "platform/core/afx_string.h"

namespace corvane::builders {

// FALSE when the bar has no tool bar resource or its buttons could not be made.
BOOL LoadBuilderButtons(CToolBar& bar, UINT resourceId,
                        const std::function<CString(UINT command)>& tipOf);

}  // namespace corvane::builders
