#pragma once
// The main frame's side of every smart edit: the shared insert mode, the word-wrap setting, the
// find string and dialog, and the application's broadcasts. Installed once at start-up.

namespace corvane::shell {

void InstallSmartEditHost();

}  // namespace corvane::shell
