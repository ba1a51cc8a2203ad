#pragma once
// The windows of the studio's other libraries that the program puts into the shell's services
// and class table at start-up. The program and the tests that walk its commands share it, so
// that every window a later library adds is seen by both.
//
// GUI thread only; before the application object starts.

namespace corvane::shell {

// Fills the services and registers the classes of every window library that is built; a
// window library still to come leaves its entries empty, and its commands disabled.
void RegisterStudioWindows();

}  // namespace corvane::shell
