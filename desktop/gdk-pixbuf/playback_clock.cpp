#include "desktop/gdk-pixbuf/playback_clock.h"

namespace flicpixbuf {

PlaybackClock::PlaybackClock(ClockUnits frameLength, uint32_t frames, ClockUnits start)
    : timeline_(static_cast<uint64_t>(frameLength), UnitsPerSecond, frames), frames_(frames), loopStart_(start)
{
}

uint32_t PlaybackClock::stepsDue(ClockUnits now)
{
    if (now < dueAt(shown_)) {
        // Only a clock set back comes before the shown frame's own moment.
        restartShownAt(now);
        return 0;
    }
    const ClockUnits loop = loopLength();
    const ClockUnits intoLoop = now - loopStart_;
    // Whole loops missed move the loop's start on without a frame decoded.
    loopStart_ += intoLoop / loop * loop;
    const auto due = static_cast<uint32_t>(timeline_.frameAt(static_cast<uint64_t>(now - loopStart_)));
    // A due frame behind the shown one lies in the next loop.
    if (due >= shown_) return due - shown_;
    loopStart_ -= loop;
    return frames_ - shown_ + due;
}

void PlaybackClock::stepped()
{
    if (++shown_ < frames_) return;
    shown_ = 0;
    loopStart_ += loopLength();
}

void PlaybackClock::restartShownAt(ClockUnits now) { loopStart_ = now - static_cast<ClockUnits>(timeline_.start(shown_)); }

int64_t PlaybackClock::millisecondsToNext(ClockUnits now) const
{
    const ClockUnits left = dueAt(shown_ + 1) - now;
    if (left <= 0) return 0;
    return (left + UnitsPerMillisecond - 1) / UnitsPerMillisecond;
}

}  // namespace flicpixbuf
