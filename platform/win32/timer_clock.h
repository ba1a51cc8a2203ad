#pragma once
// The clock the window timers (SetTimer) run on. By default the steady clock, with Qt's timers
// firing them; a test may install a clock it moves itself, under which no timer fires until it
// calls FireDueTimers, so what a delay does is proved exactly and without waiting for it.
//
// GUI thread only, like the timers.

#include <cstdint>

namespace corvane::win {

class TimerClock {
public:
    virtual ~TimerClock() = default;
    // Milliseconds since a fixed point; never decreases.
    virtual int64_t Now() const = 0;
};

// Installs the clock the timers read (null: the steady clock again); the one before, null for
// the steady clock. Running timers start their interval over on the new clock.
TimerClock* SetTimerClock(TimerClock* clock);

// Milliseconds on the installed clock.
int64_t TimerClockNow();

// When the next running timer comes due on the installed clock, or -1 when none runs.
int64_t NextTimerDue();

// Delivers the WM_TIMER (or calls the procedure) of every timer due now, earliest due first,
// once each however many of its intervals have passed, as Qt's timers do under the steady
// clock; how many were delivered.
int FireDueTimers();

}  // namespace corvane::win
