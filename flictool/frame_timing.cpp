/*
 * Divides an animation's running time into delays of whole output units. Each delay is the
 * difference between two rounded points in time, not a rounded delay, so errors do not add up.
 * Frames are gathered into a group until it reaches the unit's minimum, and the group's first
 * frame stands for it. The other functions turn the schedule into delays by frame and a warning
 * about merged frames.
 */
#include "flictool/frame_timing.h"

#include <algorithm>

namespace flictool {

namespace {

uint32_t fitted(uint64_t units, const DelayUnit& unit) { return static_cast<uint32_t>(std::min(units, unit.maximum)); }

// When frame boundary k falls, rounded to the nearest unit.
uint64_t boundary(uint64_t k, uint64_t delayTicks, const DelayUnit& unit)
{
    // Adding half a unit rounds to nearest. With 100 ticks a frame and GIF's 70-tick unit,
    // boundaries 1 to 5 fall at 1, 3, 4, 6 and 7.
    return (2 * k * delayTicks + unit.ticks) / (2 * unit.ticks);
}

}  // namespace

std::vector<ShownFrame> frameSchedule(uint32_t frameCount, uint64_t delayTicks, const DelayUnit& unit)
{
    std::vector<ShownFrame> shown;
    if (frameCount == 0) return shown;
    // Without this case no group would ever grow long enough, and all frames would merge into one.
    if (delayTicks == 0) {
        for (uint32_t i = 0; i < frameCount; ++i) shown.push_back(ShownFrame{i, unit.minimum});
        return shown;
    }
    uint32_t start = 0;
    for (uint32_t next = 1; next <= frameCount; ++next) {
        const uint64_t length = boundary(next, delayTicks, unit) - boundary(start, delayTicks, unit);
        // With those boundaries, frames 0 and 2 are each written with a delay of 3, standing for
        // two frames.
        if (length >= unit.minimum) {
            shown.push_back(ShownFrame{start, fitted(length, unit)});
            start = next;
        }
    }
    if (start < frameCount) {
        // A last group too short to stand alone joins the one before it.
        const uint64_t rest = boundary(frameCount, delayTicks, unit) - boundary(start, delayTicks, unit);
        // The fifth frame has 1 unit left, so frame 2's delay grows to 4 and the total stays 7.
        // With no group before it, the frame gets the minimum.
        if (shown.empty())
            shown.push_back(ShownFrame{start, unit.minimum});
        else
            shown.back().delay = fitted(shown.back().delay + rest, unit);
    }
    return shown;
}

std::vector<int64_t> delaysByFrame(const std::vector<ShownFrame>& schedule, uint32_t frameCount)
{
    std::vector<int64_t> delays(frameCount, -1);
    for (const ShownFrame& frame : schedule) delays[frame.index] = frame.delay;
    return delays;
}

std::string timingWarning(const std::string& name, uint64_t delayTicks, uint32_t frameCount, size_t shown, const DelayUnit& unit)
{
    // Seven ticks make a millisecond, so GIF's minimum of 2 units reads 2 * 70 / 7 = 20 ms.
    const std::string shortest = std::to_string(unit.minimum * unit.ticks / 7) + " ms";
    if (delayTicks == 0)
        return name + ": the file gives no frame delay; each frame is shown for " + shortest + ", the shortest that browsers keep";
    if (shown == frameCount) return "";
    return name + ": frames of " + std::to_string(roundedMs(delayTicks)) + " ms are shorter than the " + shortest +
           " that browsers show; wrote " + std::to_string(shown) + " of " + std::to_string(frameCount) +
           " frames so that it plays at its own speed";
}

}  // namespace flictool
