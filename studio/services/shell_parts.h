#pragma once
// The windows and stores the shell makes of the libraries below it. Those libraries cannot be
// called by the shell directly, so each one fills its entry at start-up (and tests fill them with
// their own). An entry left empty means the part is not there: the main frame then lacks that
// bar, and a command that needs it does nothing.
//
// GUI thread only.

#include <functional>
#include <memory>

class CFixedToolbar;

namespace corvane::shell {

class CHtmlToolsCacheBase;
class CObjectStore;
class CPropertyWindowBase;
class CSourceControlClient;
class CSplashScreen;
class CWorkspaceWindowBase;

struct ShellParts {
    std::function<CWorkspaceWindowBase*()> createWorkspaceWindow;
    std::function<CPropertyWindowBase*()> createPropertyWindow;
    std::function<std::unique_ptr<CSourceControlClient>()> createSourceControl;
    std::function<std::unique_ptr<CObjectStore>()> createObjectStore;
    std::function<std::unique_ptr<CSplashScreen>()> createSplash;
    std::function<std::unique_ptr<CHtmlToolsCacheBase>()> createHtmlToolsCache;
    // The Actions bar; a plain fixed toolbar when empty.
    std::function<CFixedToolbar*()> createActionsPalette;
};

// The one set of parts of the process.
ShellParts& Parts();

}  // namespace corvane::shell
