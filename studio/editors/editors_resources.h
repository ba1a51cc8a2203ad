#pragma once
// The action editors' resources: the actions window's form and the pictures of the trees'
// marks and data-source icons.

#include "platform/win32/win_defs.h"

namespace corvane::editors {

// The actions window's form: one tree control filling it.
constexpr UINT IDD_ACTIONS_WINDOW = 162;
constexpr UINT IDC_ACTIONS_TREE = 1427;
// Six 16 x 16 marks: the debug flag, Results, No Results and Error HTML, Push, and the icon of
// an object that has none of its own.
constexpr UINT IDB_ACTION_MARKS = 669;
// Four 16 x 16 data-source icons: ODBC and the rest, OCI, a spare one, JDBC.
constexpr UINT IDB_DATA_SOURCE_ICONS = 726;

// Registers the resources above with the program's resources (once; needs the GUI).
void RegisterEditorsResources();

}  // namespace corvane::editors
