#pragma once
// The action editors' resources: the actions window's form, the pictures of the trees' marks
// and data-source icons, and the palette's drag pictures and pointer.

#include "platform/win32/win_defs.h"
#include "studio/editors/core/action_kind_registry.h"

namespace corvane::editors {

// The actions window's form: one tree control filling it.
constexpr UINT IDD_ACTIONS_WINDOW = 162;
constexpr UINT IDC_ACTIONS_TREE = 1427;
// Six 16 x 16 marks: the debug flag, Results, No Results and Error HTML, Push, and the icon of
// an object that has none of its own.
constexpr UINT IDB_ACTION_MARKS = 669;
// Four 16 x 16 data-source icons: ODBC and the rest, OCI, a spare one, JDBC.
constexpr UINT IDB_DATA_SOURCE_ICONS = 726;
// The actions palette's drag pictures: one 16 x 16 image per kind of the kinds' registry, in
// type order, on black, the transparent colour.
constexpr UINT IDB_PALETTE_DRAG_IMAGES = 346;
constexpr int kPaletteDragImageCount = kActionKindCount;
// The pointer while a palette kind is dragged: an arrow carrying a new action.
constexpr UINT IDC_PALETTE_DRAG = 20691;

// Registers the resources above with the program's resources (once; needs the GUI).
void RegisterEditorsResources();

}  // namespace corvane::editors
