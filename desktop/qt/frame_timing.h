// Which frames a Qt player is served, and for how long each: the file's timeline
// (hostlib/timeline.h) in whole milliseconds, frames shorter than the viewers' shortest delay
// merged into groups, each served frame shown for its group's time.
#pragma once

#include <cstdint>
#include <vector>

class FrameTiming {
public:
    FrameTiming() = default;
    // frameTicks: one frame's time in sevenths of a millisecond, 0 when the file gives none
    // (then the shortest delay is used); frames: the frames that play.
    FrameTiming(uint64_t frameTicks, uint32_t frames);

    // How many frames are served.
    uint32_t served() const { return static_cast<uint32_t>(groups_.size()); }
    // The file's frame (0-based) that served frame `index` shows.
    uint32_t firstFrameOf(uint32_t index) const;
    // How long served frame `index` is shown, in milliseconds.
    int delayMs(uint32_t index) const;

private:
    struct Group {
        uint32_t first;
        int delayMs;
    };
    std::vector<Group> groups_;
};
