#pragma once
// Runs the window timers on a clock the test moves, for as long as the object lives: a timer
// fires only when the test advances the clock past its due time, so a delay is checked to the
// millisecond and what must never come is checked without waiting for it.

#include <algorithm>
#include <cstdint>

#include "platform/win32/timer_clock.h"

namespace corvane::test {

class ManualTimerClock : public corvane::win::TimerClock {
public:
    ManualTimerClock() { previous_ = corvane::win::SetTimerClock(this); }
    ~ManualTimerClock() override { corvane::win::SetTimerClock(previous_); }
    ManualTimerClock(const ManualTimerClock&) = delete;
    ManualTimerClock& operator=(const ManualTimerClock&) = delete;

    int64_t Now() const override { return now_; }

    // Time passes as for a thread running its message loop: each timer fires at its due time,
    // in order, as often as its interval fits.
    void Advance(int64_t milliseconds) {
        const int64_t end = now_ + milliseconds;
        for (int64_t due = corvane::win::NextTimerDue(); due >= 0 && due <= end;
             due = corvane::win::NextTimerDue()) {
            now_ = std::max(now_, due);
            corvane::win::FireDueTimers();
        }
        now_ = end;
    }

    // Time passes as for a thread busy elsewhere: timers come due, none fires yet.
    void AdvanceWithoutFiring(int64_t milliseconds) { now_ += milliseconds; }

private:
    int64_t now_ = 0;
    corvane::win::TimerClock* previous_ = nullptr;
};

}  // namespace corvane::test
