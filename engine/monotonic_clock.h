#pragma once
// The engine's clock for durations: coarse ticks (16 ms each, the unit of GetCoarseTicks) read
// from a 64-bit monotonic clock, so neither the tick count nor its conversion to milliseconds
// wraps while the server runs. Milliseconds are ticks x 1000 / 60: the engine has always counted
// a tick as 1/60 second, and its reports keep that scale.
//
// Thread-safe. Tests may install their own tick source to run the clock past any point.

#include <cstdint>

// Coarse ticks since an arbitrary fixed point; never decreases.
uint64_t GetCoarseTicks64();

// Ticks as milliseconds, computed in 64 bits.
constexpr uint64_t CoarseTicksToMilliseconds(uint64_t ticks) {
    return ticks * 1000 / 60;
}

// Milliseconds from `start` to `end` (both GetCoarseTicks64 values), 0 when end is before start,
// capped at the largest 32-bit signed value for the counters that keep durations.
int32_t ElapsedMilliseconds(uint64_t start, uint64_t end);

// Replaces the tick source (null restores the steady clock); returns the source before.
using CoarseTickSource = uint64_t (*)();
CoarseTickSource SetCoarseTickSource(CoarseTickSource source);
