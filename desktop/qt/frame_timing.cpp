/*
 * Asks the timeline once for its groups and keeps each one's first frame and delay; later lookups
 * only index that list and answer 0 past its end.
 */
#include "desktop/qt/frame_timing.h"

#include <climits>

#include "hostlib/timeline.h"
#include "hostlib/viewer_limits.h"

FrameTiming::FrameTiming(uint64_t frameTicks, uint32_t frames)
{
    // INT_MAX as the upper bound keeps every delay within the int it is cast to.
    const flichost::TimeUnit milliseconds{1000, flichost::MinimumDelayMs, INT_MAX};
    for (const flichost::FrameGroup& group : flichost::Timeline::ofFlic(frameTicks, frames).groups(milliseconds))
        groups_.push_back(Group{group.first, static_cast<int>(group.delay)});
}

uint32_t FrameTiming::firstFrameOf(uint32_t index) const { return index < groups_.size() ? groups_[index].first : 0; }

int FrameTiming::delayMs(uint32_t index) const { return index < groups_.size() ? groups_[index].delayMs : 0; }
