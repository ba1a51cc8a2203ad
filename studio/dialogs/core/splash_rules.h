#pragma once
// The window-free rules of the start-up splash and of the About box's hidden credits trigger:
// how long the splash stays, which input closes it, and the trigger's sequence of states.
//
// Not thread-safe; each object belongs to its window on the GUI thread.

#include "platform/core/afx_geometry.h"
#include "platform/win32/win_defs.h"

namespace corvane::dialogs {

// The splash's minimum display time on a 32-bit millisecond tick that wraps around.
class SplashTiming {
public:
    void Start(DWORD nowTick, DWORD minimumMilliseconds) {
        m_start = nowTick;
        m_minimum = minimumMilliseconds;
    }
    // Whether more than the minimum time has passed. The difference is taken unsigned, so a
    // wrap of the tick counter in between does no harm.
    bool IsOver(DWORD nowTick) const { return nowTick - m_start > m_minimum; }

    DWORD StartTick() const { return m_start; }
    DWORD Minimum() const { return m_minimum; }

private:
    DWORD m_start = 0;
    DWORD m_minimum = 0;
};

// Whether a window message closes the splash: a key going down (plain or system) or a mouse
// button going down over a client or a frame area, whichever window it is for.
bool IsSplashClosingMessage(UINT message);

// The letters typed after the arming gesture, in order; seven distinct letters.
inline constexpr char kCreditsLetters[] = "CORVANE";

// The About box's hidden trigger: a Shift+double-click inside the arming rectangle arms it
// (state 1); each letter of kCreditsLetters typed in order advances it by one; the seventh opens
// the credits. Anything else disarms it (state 0).
class CreditsTrigger {
public:
    explicit CreditsTrigger(const CRect& arming) : m_arming(arming) {}

    // A left-button double-click at the client point (the message's unsigned 16-bit x and y).
    void DoubleClick(bool shift, unsigned x, unsigned y);
    // An upper-case letter; true when it completes the sequence (the state is then 0 again).
    bool Letter(char letter);

    int State() const { return m_state; }
    const CRect& ArmingRect() const { return m_arming; }

private:
    CRect m_arming;
    int m_state = 0;
};

}  // namespace corvane::dialogs
