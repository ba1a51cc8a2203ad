#pragma once
// Commands chosen in one of Qt's own widgets: a menu item, a tool button, an accelerator key.

#include "platform/win32/win_defs.h"

namespace corvane::win {

// Sends the WM_COMMAND of a choice that a widget of Qt's own is delivering. The command runs at
// once, as the system's would; a window it destroys is freed (its object, its widgets and
// menus) only once the delivery of the click or key has returned to the event loop, since Qt
// still uses the menu or button after the signal.
LRESULT SendCommandFromWidget(HWND hWnd, WPARAM wParam, LPARAM lParam);

}  // namespace corvane::win
