#pragma once
// The database action editors' part of the program: the run-time classes the shell creates by
// name.
//
// GUI thread only; at start-up, before the application object starts.

namespace corvane::dbeditors {

// Links the database editors' classes into the program and registers the editors of the
// database kinds in the kinds' registry. Safe to call again.
void RegisterDatabaseEditors();

}  // namespace corvane::dbeditors
