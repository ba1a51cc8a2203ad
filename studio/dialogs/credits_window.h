#pragma once
// The About box's hidden credits: the key filter CEasterEgg and the window "CorvaneScape" it
// opens, a plain pop-up with its own procedure that shows the credits scene (480 by 300) above
// and the scrolling credits (480 by 200) below. The arrow keys walk and turn, Escape, F12 and
// the close box end it, and the lift and the credits step once a second.
//
// The scene's nine media files are written from the "MEDIA" resources into a folder made for
// the window alone (mode 0700 under $TMPDIR or /tmp), read back from there and removed with the
// folder when the window closes; nothing is written into the current directory. Media that
// cannot be written or read keep the window from opening; the reason goes to the log.
// One window at a time: opening it again brings the open one to the front.
//
// GUI thread only.

#include <string>

#include "platform/win32/win_defs.h"
#include "studio/dialogs/core/splash_rules.h"
#include "studio/services/startup_dialogs.h"

class CCreditStatic;

namespace corvane::dialogs {
class CreditsScene;
}

constexpr UINT_PTR kCreditsTimerId = 0x9999;
constexpr UINT kCreditsControlId = 0x9999;
inline constexpr const char kCreditsWindowClass[] = "CorvaneScape";

// Watches the About box's messages: Shift+double-click inside the arming rectangle, then the
// letters of kCreditsLetters, opens the credits window. Letter keys never reach the box.
class CEasterEgg : public corvane::shell::CAboutBoxFilter {
public:
    explicit CEasterEgg(const CRect& arming);
    ~CEasterEgg() override;

    // TRUE when the message is used up (double-clicks and letter keys).
    BOOL FilterMessage(const MSG* pMsg) override;
    int GetState() const { return m_trigger.State(); }

protected:
    void OnLetter(char letter);

private:
    corvane::dialogs::CreditsTrigger m_trigger;
};

// Opens the credits window (or brings the open one to the front); TRUE when a window is open.
BOOL RunCreditsWindow(HINSTANCE hInstance, int nCmdShow);
LRESULT CreditsWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// The open window, its media folder (empty when none is open), its scene and its credits
// control (null when none).
HWND CreditsWindow();
std::string CreditsMediaFolder();
corvane::dialogs::CreditsScene* CreditsWindowScene();
CCreditStatic* CreditsWindowControl();
