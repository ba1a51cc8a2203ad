#pragma once
// The windows of the studio's start: the splash screen, the About box's key filter and what the
// tip-of-the-day dialog is given and gives back.
//
// GUI thread only.

#include "platform/core/afx_string.h"

class CWnd;
struct MSG;

namespace corvane::shell {

// The splash screen shown at start-up.
class CSplashScreen {
public:
    virtual ~CSplashScreen() = default;
    // Shows the splash over the main window (not while it is minimised) for at least the time.
    virtual void Show(UINT nMinimumMilliseconds) = 0;
    virtual BOOL HasWindow() const = 0;
    // Closes the splash once its time has passed; otherwise sets *pMore to TRUE.
    virtual void OnIdleCheck(BOOL* pMore) = 0;
    // Closes the splash on a key press or a mouse button press.
    virtual void FilterMessage(const MSG* pMsg) = 0;
};

// The About box's hidden key filter, which sees every message the box pre-translates.
class CAboutBoxFilter {
public:
    virtual ~CAboutBoxFilter() = default;
    // TRUE when the message is used up and the box does not process it.
    virtual BOOL FilterMessage(const MSG* pMsg) = 0;
};

// What the tip-of-the-day dialog is given and gives back.
struct TipOfDayRequest {
    CString strTipFile;
    int nNextTip = 1;
    BOOL bShowAtStartup = TRUE;
    CWnd* pParent = nullptr;
};
struct TipOfDayResult {
    BOOL bShowAtStartup = TRUE;
    int nLastTipShown = 0;
};

}  // namespace corvane::shell
