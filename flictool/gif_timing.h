// GIF delays for an animation whose frames all last the same: GIF counts hundredths of a
// second, so each delay carries the rounding error of the ones before it and the loop keeps
// the file's length within half a hundredth. Browsers play delays under 2/100 s at 10/100 s,
// so frames shorter than that are merged: the first of each group is shown for the group's time.
#pragma once

#include <cstdint>
#include <vector>

namespace flictool {

inline constexpr uint32_t MinimumGifDelayCs = 2;

struct ShownFrame {
    uint32_t index = 0;    // 0-based, among the frames given
    uint32_t delayCs = 0;  // hundredths of a second
};

// The frames to write and their delays for frameCount frames of delayTicks ticks each (7000
// ticks a second). A delay of 0 gives every frame the shortest delay that viewers keep.
std::vector<ShownFrame> gifSchedule(uint32_t frameCount, uint64_t delayTicks);

}  // namespace flictool
