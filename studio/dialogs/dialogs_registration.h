#pragma once
// Fills the seams through which the libraries below reach the properties window and its pages:
// the main frame's properties window, the sheet of an editor's properties pane and the page
// kinds the properties sheet makes. Called once at start-up, before the main frame is made.

namespace corvane::dialogs {

void RegisterDialogs();

}  // namespace corvane::dialogs
