#pragma once
// The private window messages of the actions windows and their editors (the change protocol's
// WM_ACTIONEDIT_QUERY and WM_ACTIONMODIFIED are the controls', control_messages.h).

#include "platform/win32/win_types.h"

// Open the editor of the item in lParam, or of the tree's selected item when 0; posted to an
// actions window.
constexpr UINT WM_OPENACTIONEDITOR = 0x1797;
// To an actions window (flag, 0): the document is marked modified and refreshed.
constexpr UINT WM_ACTIONSCHANGED = 0x17EC;
