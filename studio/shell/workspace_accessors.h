#pragma once
// The start-up wiring of the workspace accessors (studio/services/workspace_accessors.h) into
// the SQL name routines and the joins grid, which cannot reach the workspace's views themselves.
//
// GUI thread only.

#include "studio/services/workspace_accessors.h"

namespace corvane::shell {

// Installs the current data source's catalogue and the not-joined-tables dialog for the SQL name
// routines (studio/shell/core/sql_names.h) and the view's table list for the joins grid; the
// application calls it once at start-up.
void InstallWorkspaceAccessors();

}  // namespace corvane::shell
