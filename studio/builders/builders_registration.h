#pragma once
// The builders' part of the program: the run-time classes the shell creates by name.
//
// GUI thread only; at start-up, before the application object starts.

namespace corvane::builders {

// Links the builders' classes into the program and registers the builders' editors in the
// kinds' registry. Safe to call again.
void RegisterBuilders();

}  // namespace corvane::builders
