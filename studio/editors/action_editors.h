#pragma once
// The action editors' part of the program: the run-time classes the shell creates by name and
// the editor services it fills.
//
// GUI thread only; at start-up, before the application object starts.

namespace corvane::editors {

// Fills the editor services with the action items' operations and links the actions window's
// classes into the program. Safe to call again.
void RegisterActionEditors();

}  // namespace corvane::editors
