#pragma once
// Runs the engine's coarse clock from a value the test sets, for as long as the object lives.

#include <atomic>
#include <cstdint>

#include "engine/monotonic_clock.h"

namespace corvane::test {

class FakeClock {
public:
    explicit FakeClock(uint64_t start) {
        Ticks() = start;
        previous_ = SetCoarseTickSource(&Now);
    }
    ~FakeClock() { SetCoarseTickSource(previous_); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    void Advance(uint64_t ticks) { Ticks() += ticks; }

private:
    static std::atomic<uint64_t>& Ticks() {
        static std::atomic<uint64_t> ticks{0};
        return ticks;
    }
    static uint64_t Now() { return Ticks().load(); }

    CoarseTickSource previous_;
};

}  // namespace corvane::test
