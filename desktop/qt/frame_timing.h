// Which frames a Qt player is served, and for how long each: the file's own timeline, in
// whole milliseconds whose rounding is carried from frame to frame, so that a loop lasts the
// file's loop within a millisecond. Frames shorter than the shortest delay are merged: each
// served frame stands for a group of the file's frames and is shown for the group's time; a
// last group too short joins the one before, as the tool's exports merge them.
#pragma once

#include <cstdint>

class FrameTiming {
public:
    FrameTiming() = default;
    // frameTicks: one frame's time in sevenths of a millisecond, 0 when the file gives none
    // (then the shortest delay is used); frames: the frames that play.
    FrameTiming(uint64_t frameTicks, uint32_t frames);

    // How many frames are served.
    uint32_t served() const { return served_; }
    // The file's frame (0-based) that served frame `index` shows.
    uint32_t firstFrameOf(uint32_t index) const { return index * group_; }
    // How long served frame `index` is shown, in milliseconds.
    int delayMs(uint32_t index) const;

private:
    // Where the file's frame `frame` (0-based) is due, rounded to the millisecond.
    uint64_t dueMs(uint64_t frame) const;

    uint64_t ticks_ = 70;
    uint32_t frames_ = 0;
    uint32_t group_ = 1;
    uint32_t served_ = 0;
};
