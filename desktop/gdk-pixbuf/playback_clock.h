// Where an iterator stands on the file's timeline (hostlib/timeline.h): frame i of a loop is
// due from loopStart + the timeline's start of frame i until the next frame's moment. Times
// count in thousandths of a tick (sevenths of a microsecond), so that a loop lasts exactly the
// file's loop however long the viewer runs.
#pragma once

#include <cstdint>

#include "format/flic_format.h"
#include "hostlib/timeline.h"

namespace flicpixbuf {

using ClockUnits = int64_t;

inline constexpr ClockUnits UnitsPerTick = 1000;
inline constexpr ClockUnits UnitsPerMillisecond = UnitsPerTick * static_cast<ClockUnits>(flicformat::TicksPerMs);
inline constexpr ClockUnits UnitsPerMicrosecond = UnitsPerMillisecond / 1000;
inline constexpr ClockUnits UnitsPerSecond = UnitsPerMillisecond * 1000;

class PlaybackClock {
public:
    // frameLength > 0 units; frames > 0; frame 1 comes up at start.
    PlaybackClock(ClockUnits frameLength, uint32_t frames, ClockUnits start);

    // 0-based place in the loop of the frame now shown.
    uint32_t shown() const { return shown_; }
    // How many frames to step from the one shown to the one due at now: whole loops missed are
    // left out (they would end on the same frame). 0 when the shown frame is still due. A clock
    // set back starts the shown frame's time again.
    uint32_t stepsDue(ClockUnits now);
    // The next frame is now shown.
    void stepped();
    // Decoding fell behind: the frame shown starts its time now, instead of the frames missed
    // being made up for.
    void restartShownAt(ClockUnits now);
    // Whole milliseconds, rounded up, until the next frame is due (0 when it is due already).
    int64_t millisecondsToNext(ClockUnits now) const;

private:
    ClockUnits dueAt(uint32_t index) const { return loopStart_ + static_cast<ClockUnits>(timeline_.start(index)); }
    ClockUnits loopLength() const { return static_cast<ClockUnits>(timeline_.loopLength()); }

    flichost::Timeline timeline_;
    uint32_t frames_;
    ClockUnits loopStart_;  // when frame 1 of the loop now playing is due
    uint32_t shown_ = 0;
};

}  // namespace flicpixbuf
