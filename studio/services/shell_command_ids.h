#pragma once
// The shell's command ids that the windows below it handle themselves: the main frame routes
// the range to the view that owns it, and the menus and toolbars of the shell's resources carry
// them.

#include "platform/win32/win_defs.h"

// The data-source tab's commands.
constexpr UINT ID_DATASOURCE_FIRST = 33039;
constexpr UINT ID_DATASOURCE_MODIFY = 33045;
constexpr UINT ID_DATASOURCE_PRIMARY_KEY = 33051;
