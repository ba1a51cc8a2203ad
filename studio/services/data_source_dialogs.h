#pragma once
// The process's data-source dialogs, for the windows that call the workspace core's data-source
// managers and catalogue: the libraries that own the dialogs fill the entries at start-up (the
// ODBC dialog the workspace library, the others the dialogs library), tests fill them with their
// own, and the windows hand the set to each core call that may ask.
//
// GUI thread only.

#include "studio/workspace/core/data_source_services.h"

// The one set of the process.
DataSourceDialogs& DataSourceDialogServices();
