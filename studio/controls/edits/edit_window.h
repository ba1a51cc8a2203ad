#pragma once
// Whether a window is an edit control (plain or rich), for the Edit commands that go to the
// focused control. The class is read from the window itself: asking the control whether it is
// modified would mark it modified on every idle update.

#include "platform/win32/win_defs.h"

namespace corvane::controls {

bool IsEditWindow(HWND hWnd);

}  // namespace corvane::controls
