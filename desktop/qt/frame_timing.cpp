#include "desktop/qt/frame_timing.h"

#include <algorithm>
#include <climits>

#include "hostlib/viewer_limits.h"

namespace {
constexpr uint64_t TicksPerMs = 7;
constexpr uint64_t ShortestTicks = uint64_t{flichost::MinimumDelayMs} * TicksPerMs;
}  // namespace

FrameTiming::FrameTiming(uint64_t frameTicks, uint32_t frames) : ticks_(flichost::shownFrameTicks(frameTicks)), frames_(frames)
{
    group_ = static_cast<uint32_t>(std::min<uint64_t>((ShortestTicks + ticks_ - 1) / ticks_, std::max(frames, 1u)));
    served_ = frames / group_;
}

uint64_t FrameTiming::dueMs(uint64_t frame) const { return (frame * ticks_ + TicksPerMs / 2) / TicksPerMs; }

int FrameTiming::delayMs(uint32_t index) const
{
    if (served_ == 0) return 0;
    const uint64_t first = uint64_t{std::min(index, served_ - 1)} * group_;
    // The last group takes the frames left over.
    const uint64_t end = index + 1 >= served_ ? frames_ : first + group_;
    // Only a file of a single group shorter than the shortest delay is shown for longer.
    const uint64_t delay = dueMs(end) - dueMs(first);
    return static_cast<int>(std::clamp<uint64_t>(delay, flichost::MinimumDelayMs, INT_MAX));
}
