#pragma once
// The controls' window messages: their numbers are the studio's (window_messages.h, with the
// drag protocol's data words); here the registered one.

#include "studio/shell/core/window_messages.h"

// Registered message by which the cell tree asks an owner-made editor for its text (0, string
// to fill).
constexpr const char* kTreeDlxGetTextMessage = "WM_TREEDLX_GETTEXT";
