#pragma once
// The action editors' part of the program: the run-time classes the shell creates by name and
// the editor services it fills.
//
// GUI thread only; at start-up, before the application object starts.

namespace corvane::editors {

// Fills the editor services with the action items' operations, links the actions window's
// classes into the program and registers this library's editors (of its kinds and of the panes
// that show no kind) in the kinds' registry. Safe to call again.
void RegisterActionEditors();

}  // namespace corvane::editors
