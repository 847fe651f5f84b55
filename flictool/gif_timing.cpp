#include "flictool/gif_timing.h"

#include <algorithm>

namespace flictool {

namespace {

constexpr uint64_t TicksPerCs = 70;
constexpr uint64_t MaximumGifDelayCs = 65535;  // the field's width

uint32_t fitted(uint64_t cs) { return static_cast<uint32_t>(std::min(cs, MaximumGifDelayCs)); }

// When frame boundary k falls, rounded to the nearest hundredth.
uint64_t boundaryCs(uint64_t k, uint64_t delayTicks) { return (2 * k * delayTicks + TicksPerCs) / (2 * TicksPerCs); }

}  // namespace

std::vector<ShownFrame> gifSchedule(uint32_t frameCount, uint64_t delayTicks)
{
    std::vector<ShownFrame> shown;
    if (frameCount == 0) return shown;
    if (delayTicks == 0) {
        for (uint32_t i = 0; i < frameCount; ++i) shown.push_back(ShownFrame{i, MinimumGifDelayCs});
        return shown;
    }
    uint32_t start = 0;
    for (uint32_t next = 1; next <= frameCount; ++next) {
        const uint64_t length = boundaryCs(next, delayTicks) - boundaryCs(start, delayTicks);
        if (length >= MinimumGifDelayCs) {
            shown.push_back(ShownFrame{start, fitted(length)});
            start = next;
        }
    }
    if (start < frameCount) {
        // A last group too short to stand alone joins the one before it.
        const uint64_t rest = boundaryCs(frameCount, delayTicks) - boundaryCs(start, delayTicks);
        if (shown.empty())
            shown.push_back(ShownFrame{start, MinimumGifDelayCs});
        else
            shown.back().delayCs = fitted(shown.back().delayCs + rest);
    }
    return shown;
}

}  // namespace flictool
