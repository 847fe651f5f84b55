// A FLIC file's timeline, as every host plays and exports it: each frame lasts the same exact
// delay, a rational number of seconds (delay / perSecond), so that frame k starts at k x delay.
// A host that counts in a coarser unit rounds each frame's start, never each delay on its own:
// the rounding is carried from frame to frame, and any run of frames lasts its exact time to
// within half a unit however long the host plays. Frames shorter than a host's shortest delay
// are merged into groups, the first frame of each shown for the group's time.
#pragma once

#include <cstdint>
#include <vector>

#include "format/flic_format.h"

namespace flichost {

// A host's unit of time, and the delays it can say in it.
struct TimeUnit {
    uint64_t perSecond = 1000;
    uint64_t shortest = 0;  // the shortest delay shown, in units; shorter frames are merged
    uint64_t longest = UINT64_MAX;
};

// A frame shown, standing for itself and the frames merged into it.
struct FrameGroup {
    uint32_t first = 0;   // 0-based: the file's frame shown
    uint32_t frames = 0;  // how many of the file's frames it stands for
    uint64_t delay = 0;   // in the unit asked for
};

class Timeline {
public:
    // A FLIC header's delay in ticks (flicformat::TicksPerSecond); 0 when it gives none.
    static Timeline ofFlic(uint64_t delayTicks, uint32_t frames) { return Timeline(delayTicks, flicformat::TicksPerSecond, frames); }

    // frames: the frames that play; perSecond > 0.
    Timeline(uint64_t delay, uint64_t perSecond, uint32_t frames);

    uint64_t delay() const { return delay_; }
    uint64_t perSecond() const { return perSecond_; }
    uint32_t frames() const { return frames_; }
    // One loop, in the timeline's own unit.
    uint64_t loopLength() const { return start(frames_); }

    // Where frame k (0-based; frames(): the loop's end) starts, in the timeline's own unit:
    // exact, saturating.
    uint64_t start(uint64_t k) const;
    // The same rounded to the nearest of unit (halves up), saturating.
    uint64_t startIn(uint64_t k, const TimeUnit& unit) const;
    // The frame (0-based, counted on past the loop's end) whose time holds the moment `time`
    // after frame 1 started, in the timeline's own unit; with no delay, 0.
    uint64_t frameAt(uint64_t time) const { return delay_ == 0 ? 0 : time / delay_; }
    // The same for a moment given in unit.
    uint64_t frameAt(uint64_t time, const TimeUnit& unit) const;

    // The frames shown when none may be shown for less than unit.shortest, each delay at most
    // unit.longest: a group ends at the first frame boundary at least unit.shortest after its
    // start (both rounded as startIn), and a last group too short to stand alone joins the one
    // before. Without a delay every frame is a group of its own, shown for unit.shortest.
    std::vector<FrameGroup> groups(const TimeUnit& unit) const;
    // The same, each group handed to visit in turn, nothing allocated.
    template <typename Visit>
    void forEachGroup(const TimeUnit& unit, Visit&& visit) const;

private:
    uint64_t delay_;
    uint64_t perSecond_;
    uint32_t frames_;
};

template <typename Visit>
void Timeline::forEachGroup(const TimeUnit& unit, Visit&& visit) const
{
    const auto fitted = [&](uint64_t delay) { return delay < unit.longest ? delay : unit.longest; };
    if (delay_ == 0) {
        for (uint32_t i = 0; i < frames_; ++i) visit(FrameGroup{i, 1, fitted(unit.shortest)});
        return;
    }
    // A group is handed on only once the next one stands, as a short rest may still join it.
    FrameGroup pending;
    bool held = false;
    uint32_t first = 0;
    uint64_t firstStart = 0;
    for (uint32_t next = 1; next <= frames_; ++next) {
        const uint64_t nextStart = startIn(next, unit);
        if (nextStart - firstStart < unit.shortest) continue;
        if (held) visit(pending);
        pending = FrameGroup{first, next - first, fitted(nextStart - firstStart)};
        held = true;
        first = next;
        firstStart = nextStart;
    }
    if (first < frames_) {
        if (held) {
            pending.frames += frames_ - first;
            pending.delay = fitted(pending.delay + (startIn(frames_, unit) - firstStart));
        } else {
            pending = FrameGroup{first, frames_ - first, fitted(unit.shortest)};
            held = true;
        }
    }
    if (held) visit(pending);
}

}  // namespace flichost
