// Delays for an animation whose frames all last the same, in an output's unit: each delay
// carries the rounding error of the ones before it, so the loop keeps the file's length within
// half a unit. Browsers play very short delays far slower (GIF's under 2/100 s, and any under
// 11 ms, at 100 ms), so frames shorter than that are merged: the first of each group is shown
// for the group's time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/flic_format.h"
#include "hostlib/timeline.h"

namespace flictool {

using flicformat::TicksPerMs;
using flicformat::TicksPerSecond;

// Ticks to the nearest millisecond.
inline uint64_t roundedMs(uint64_t ticks) { return (ticks * 2 + TicksPerMs) / (2 * TicksPerMs); }

struct DelayUnit {
    uint64_t ticks;    // in one unit
    uint32_t minimum;  // the shortest delay written, in units
    uint64_t maximum;  // the longest the format can say

    flichost::TimeUnit timeUnit() const { return flichost::TimeUnit{TicksPerSecond / ticks, minimum, maximum}; }
};

inline constexpr DelayUnit GifDelays{70, 2, 65535};      // hundredths of a second
inline constexpr DelayUnit WebpDelays{7, 11, 0xFFFFFF};  // milliseconds, in 24 bits

struct ShownFrame {
    uint32_t index = 0;  // 0-based, among the frames given
    uint32_t delay = 0;  // in the unit's steps
};

// The frames to write and their delays for frameCount frames of delayTicks ticks each, merged
// as the file's timeline merges them for the unit's shortest delay. A delay of 0 gives every
// frame the shortest delay that viewers keep.
std::vector<ShownFrame> frameSchedule(uint32_t frameCount, uint64_t delayTicks, const DelayUnit& unit);
// Each frame's delay by its index, -1 for those merged into the frame before them.
std::vector<int64_t> delaysByFrame(const std::vector<ShownFrame>& schedule, uint32_t frameCount);
// The warning for a schedule that could not keep every frame at the file's own delay; empty
// when it did.
std::string timingWarning(const std::string& name, uint64_t delayTicks, uint32_t frameCount, size_t shown, const DelayUnit& unit);

}  // namespace flictool
