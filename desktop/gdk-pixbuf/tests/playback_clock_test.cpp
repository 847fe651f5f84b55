// The iterator's timeline on its own: which frame is due when, on the real clock's scale of
// hours, with ticks early, late, missing or set back.
#include "desktop/gdk-pixbuf/playback_clock.h"

#include <gtest/gtest.h>

using flicpixbuf::ClockUnits;
using flicpixbuf::PlaybackClock;
using flicpixbuf::UnitsPerMillisecond;

namespace {

// FLI's 3/70 s, a length no whole number of milliseconds or microseconds gives.
constexpr ClockUnits ThreeSeventieths = 3 * 1000 * UnitsPerMillisecond / 70;
constexpr ClockUnits Start = ClockUnits{1'700'000'000} * 1000 * UnitsPerMillisecond;

// Moves the clock to `now` as the iterator does, and answers the frame shown then.
uint32_t frameAt(PlaybackClock& clock, ClockUnits now)
{
    for (uint32_t steps = clock.stepsDue(now); steps > 0; --steps) clock.stepped();
    return clock.shown();
}

}  // namespace

TEST(PlaybackClock, TheFrameDueIsTheOneWhoseTimeHoldsTheMoment)
{
    static_assert(3 * 1000 * UnitsPerMillisecond % 70 == 0, "3/70 s is a whole number of units");
    struct Case {
        const char* name;
        ClockUnits frameLength;
        uint32_t frames;
        double tickMs;  // the viewer's ticks, as often as it likes
    } cases[] = {
        {"FLI 3/70 s, ticks at each frame", ThreeSeventieths, 19, 3000.0 / 70},
        {"FLI 3/70 s, ticks at 60 Hz", ThreeSeventieths, 384, 1000.0 / 60},
        {"5 ms frames, 10 ms ticks", 5 * UnitsPerMillisecond, 10, 10},
        {"frames longer than the ticks", 171 * UnitsPerMillisecond, 27, 37},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlaybackClock clock(c.frameLength, c.frames, Start);
        for (int tick = 1; tick < 3000; ++tick) {
            const auto now = Start + static_cast<ClockUnits>(tick * c.tickMs * UnitsPerMillisecond);
            const auto due = static_cast<uint32_t>((now - Start) / c.frameLength % c.frames);
            ASSERT_EQ(frameAt(clock, now), due) << "tick " << tick;
        }
    }
}

TEST(PlaybackClock, HoursLaterTheLoopHasNotDrifted)
{
    PlaybackClock clock(ThreeSeventieths, 19, Start);
    // Ten hours of ticks 17 ms apart, then the frame is the one the file's own time gives.
    ClockUnits now = Start;
    for (int tick = 0; tick < 10 * 3600 * 60; ++tick) {
        now += 17 * UnitsPerMillisecond;
        frameAt(clock, now);
    }
    EXPECT_EQ(clock.shown(), (now - Start) / ThreeSeventieths % 19);
    const ClockUnits nextMoment = Start + ((now - Start) / ThreeSeventieths + 1) * ThreeSeventieths;
    const ClockUnits left = nextMoment - now;
    EXPECT_EQ(clock.millisecondsToNext(now), (left + UnitsPerMillisecond - 1) / UnitsPerMillisecond)
        << "rounded up to the next frame's moment";
}

TEST(PlaybackClock, MissedLoopsAreLeftOutAndAClockSetBackRestartsTheShownFrame)
{
    const ClockUnits frame = 40 * UnitsPerMillisecond;
    PlaybackClock clock(frame, 3, Start);
    EXPECT_EQ(clock.stepsDue(Start + frame - 1), 0u);
    EXPECT_EQ(clock.stepsDue(Start + frame), 1u);
    clock.stepped();
    // A thousand loops and one frame later: one step, not three thousand.
    EXPECT_EQ(clock.stepsDue(Start + 1000 * 3 * frame + 2 * frame), 1u);
    clock.stepped();
    EXPECT_EQ(clock.shown(), 2u);
    // Due behind the shown frame: the next loop's frame 1, one step on.
    EXPECT_EQ(clock.stepsDue(Start + 1001 * 3 * frame + frame / 2), 1u);
    clock.stepped();
    EXPECT_EQ(clock.shown(), 0u);

    const ClockUnits earlier = Start + frame;
    EXPECT_EQ(clock.stepsDue(earlier), 0u) << "set back";
    EXPECT_EQ(clock.millisecondsToNext(earlier), 40);
    EXPECT_EQ(clock.stepsDue(earlier + frame), 1u);
}

TEST(PlaybackClock, FallingBehindRestartsTheShownFrameAtThatMoment)
{
    const ClockUnits frame = 10 * UnitsPerMillisecond;
    PlaybackClock clock(frame, 100, Start);
    const ClockUnits late = Start + 50 * frame + 3 * UnitsPerMillisecond;
    ASSERT_EQ(clock.stepsDue(late), 50u);
    clock.stepped();  // only one of the fifty could be decoded in time
    clock.restartShownAt(late);
    EXPECT_EQ(clock.millisecondsToNext(late), 10);
    EXPECT_EQ(clock.stepsDue(late + frame - 1), 0u);
    EXPECT_EQ(clock.stepsDue(late + frame), 1u);
}
