/*
 * Turns the steady clock, or a source installed in its place, into coarse ticks, and tick
 * differences into capped milliseconds; the one shared state is an atomic pointer, read afresh by
 * each tick request.
 */
#include "engine/monotonic_clock.h"

#include <atomic>
#include <chrono>
#include <limits>

namespace {

std::atomic<CoarseTickSource> gSource{nullptr};

uint64_t SteadyTicks() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    return static_cast<uint64_t>(ms) >> 4;
}

}  // namespace

uint64_t GetCoarseTicks64() {
    const CoarseTickSource source = gSource.load();
    return source != nullptr ? source() : SteadyTicks();
}

int32_t ElapsedMilliseconds(uint64_t start, uint64_t end) {
    if (end <= start) {
        return 0;
    }
    // The subtraction cannot wrap, since end is past start here; 90 ticks give 1500 ms.
    const uint64_t ms = CoarseTicksToMilliseconds(end - start);
    constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(ms < kMax ? ms : kMax);
}

CoarseTickSource SetCoarseTickSource(CoarseTickSource source) {
    return gSource.exchange(source);
}
