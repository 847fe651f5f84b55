/*
 * Turns one constant frame delay into the frames to write with their delays, that schedule into a
 * per-frame lookup, and its length into a warning, so all three need the same frame count.
 */
#include "flictool/frame_timing.h"

namespace flictool {

std::vector<ShownFrame> frameSchedule(uint32_t frameCount, uint64_t delayTicks, const DelayUnit& unit)
{
    std::vector<ShownFrame> shown;
    for (const flichost::FrameGroup& group : flichost::Timeline::ofFlic(delayTicks, frameCount).groups(unit.timeUnit()))
        shown.push_back(ShownFrame{group.first, static_cast<uint32_t>(group.delay)});
    return shown;
}

std::vector<int64_t> delaysByFrame(const std::vector<ShownFrame>& schedule, uint32_t frameCount)
{
    std::vector<int64_t> delays(frameCount, -1);
    // The index is not checked here, so the schedule must come from no more than frameCount
    // frames.
    for (const ShownFrame& frame : schedule) delays[frame.index] = frame.delay;
    return delays;
}

std::string timingWarning(const std::string& name, uint64_t delayTicks, uint32_t frameCount, size_t shown, const DelayUnit& unit)
{
    // For GifDelays this is 2 * 70 / 7 = 20 ms, for WebpDelays 11 * 7 / 7 = 11 ms.
    const std::string shortest = std::to_string(unit.minimum * unit.ticks / TicksPerMs) + " ms";
    if (delayTicks == 0)
        return name + ": the file gives no frame delay; each frame is shown for " + shortest + ", the shortest that browsers keep";
    if (shown == frameCount) return "";
    return name + ": frames of " + std::to_string(roundedMs(delayTicks)) + " ms are shorter than the " + shortest +
           " that browsers show; wrote " + std::to_string(shown) + " of " + std::to_string(frameCount) +
           " frames so that it plays at its own speed";
}

}  // namespace flictool
