#pragma once
// What the tests of the edit controls share: a window's text as a standard string, and the id of
// the Paste command as the main frame's Edit menu sends it.

#include "platform/afx/wnd.h"
#include "support/window_checks.h"

namespace corvane::test {

inline constexpr UINT kCmdPaste = 57637;

}  // namespace corvane::test
