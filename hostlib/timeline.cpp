#include "hostlib/timeline.h"

#include <algorithm>

namespace flichost {

namespace {

// Frame counts times delays times units a second pass 64 bits (2^32 frames of FLI's longest
// delay in microseconds): the products are taken in 128.
__extension__ typedef unsigned __int128 Wide;

uint64_t saturated(Wide value) { return value > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(value); }

}  // namespace

Timeline::Timeline(uint64_t delay, uint64_t perSecond, uint32_t frames)
    : delay_(delay), perSecond_(perSecond == 0 ? 1 : perSecond), frames_(frames)
{
}

uint64_t Timeline::start(uint64_t k) const { return saturated(Wide{k} * delay_); }

uint64_t Timeline::startIn(uint64_t k, const TimeUnit& unit) const
{
    // k x delay / perSecond seconds, in units: (2 k delay unit + perSecond) / (2 perSecond).
    const Wide twice = Wide{k} * delay_ * unit.perSecond * 2;
    return saturated((twice + perSecond_) / (Wide{perSecond_} * 2));
}

uint64_t Timeline::frameAt(uint64_t time, const TimeUnit& unit) const
{
    if (delay_ == 0) return 0;
    return saturated(Wide{time} * perSecond_ / (Wide{unit.perSecond} * delay_));
}

std::vector<FrameGroup> Timeline::groups(const TimeUnit& unit) const
{
    std::vector<FrameGroup> shown;
    if (frames_ == 0) return shown;
    const auto fitted = [&](uint64_t delay) { return std::min(delay, unit.longest); };
    if (delay_ == 0) {
        for (uint32_t i = 0; i < frames_; ++i) shown.push_back(FrameGroup{i, 1, fitted(unit.shortest)});
        return shown;
    }
    uint32_t first = 0;
    uint64_t firstStart = 0;
    for (uint32_t next = 1; next <= frames_; ++next) {
        const uint64_t nextStart = startIn(next, unit);
        if (nextStart - firstStart >= unit.shortest) {
            shown.push_back(FrameGroup{first, next - first, fitted(nextStart - firstStart)});
            first = next;
            firstStart = nextStart;
        }
    }
    if (first < frames_) {
        const uint64_t rest = startIn(frames_, unit) - firstStart;
        if (shown.empty()) {
            shown.push_back(FrameGroup{first, frames_ - first, fitted(unit.shortest)});
        } else {
            shown.back().frames += frames_ - first;
            shown.back().delay = fitted(shown.back().delay + rest);
        }
    }
    return shown;
}

}  // namespace flichost
