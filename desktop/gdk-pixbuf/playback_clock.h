// Where an iterator stands on the file's timeline: frame i of a loop is due from
// loopStart + i x frameLength until the next frame's moment. Times count in sevenths of a
// microsecond, so that FLI's 1/70 s and FLC's milliseconds are both whole numbers and a
// loop lasts exactly the file's loop however long the viewer runs.
#pragma once

#include <algorithm>
#include <cstdint>

namespace flicpixbuf {

using ClockUnits = int64_t;

inline constexpr ClockUnits UnitsPerMicrosecond = 7;
inline constexpr ClockUnits UnitsPerMillisecond = 1000 * UnitsPerMicrosecond;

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
    ClockUnits dueAt(uint32_t index) const { return loopStart_ + ClockUnits{index} * frameLength_; }

    ClockUnits frameLength_;
    uint32_t frames_;
    ClockUnits loopStart_;  // when frame 1 of the loop now playing is due
    uint32_t shown_ = 0;
};

// How much decoding one advance() starts: a frame is begun only while the time spent so far,
// one more frame as dear as the dearest of this advance or the one before, and the last
// conversion of a frame into the shown picture (which follows the decoding) fit in the
// budget, so that a file whose frames cost more than their time cannot freeze the viewer's
// main loop. The first frame due is always decoded. The dearest is not kept for longer: a
// busy moment (the machine, not the file) slows the advance after it and no other.
class DecodeBudget {
public:
    explicit DecodeBudget(int64_t budgetUs) : budgetUs_(budgetUs) {}

    void startAdvance()
    {
        previousDearestUs_ = dearestUs_;
        dearestUs_ = 0;
    }
    // Whether another frame may be begun, `decoded` frames and `spentUs` into this advance.
    bool mayBegin(uint32_t decoded, int64_t spentUs) const
    {
        return decoded == 0 || spentUs + std::max(previousDearestUs_, dearestUs_) + conversionUs_ <= budgetUs_;
    }
    void decoded(int64_t stepUs) { dearestUs_ = std::max(dearestUs_, stepUs); }
    // What writing the last frame shown into the picture took.
    void converted(int64_t us) { conversionUs_ = us; }

private:
    int64_t budgetUs_;
    int64_t conversionUs_ = 0;
    int64_t previousDearestUs_ = 0;
    int64_t dearestUs_ = 0;
};

}  // namespace flicpixbuf
