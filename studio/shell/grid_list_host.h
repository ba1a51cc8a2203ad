#pragma once
// The shell's side of the editable grids: the data-source view's current data source, the
// custom-column dialog, the selection page's renaming of custom columns and, for the assignment
// grid, the main frame's property window. Installed once at start-up.

namespace corvane::shell {

void InstallGridListHost();

}  // namespace corvane::shell
