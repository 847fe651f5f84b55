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

namespace {

// Frames of stepUs each, as many as one advance may begin when `due` are due.
uint32_t framesBegun(flicpixbuf::DecodeBudget& budget, uint32_t due, int64_t stepUs)
{
    budget.startAdvance();
    uint32_t decoded = 0;
    for (int64_t spent = 0; decoded < due && budget.mayBegin(decoded, spent); ++decoded, spent += stepUs) budget.decoded(stepUs);
    return decoded;
}

// A frame begins only while one more as dear as the dearest lately fits in the budget; a
// file whose every frame is dear gets one frame an advance, and a busy moment slows only the
// advance after it: later ones catch up as before.
TEST(DecodeBudget, ABusyMomentSlowsOnlyTheAdvanceAfterIt)
{
    flicpixbuf::DecodeBudget budget(40000);
    EXPECT_EQ(framesBegun(budget, 3, 1000), 3u);
    EXPECT_EQ(framesBegun(budget, 100, 1000), 40u);
    EXPECT_EQ(framesBegun(budget, 3, 100000), 1u);  // one step of 100 ms: the busy moment
    EXPECT_EQ(framesBegun(budget, 3, 1000), 1u);    // the one after it still expects 100 ms
    for (int advance = 0; advance < 5; ++advance) EXPECT_EQ(framesBegun(budget, 3, 1000), 3u) << "advance " << advance;
    // Frames that are all dear: the first due is always decoded, none more.
    for (int advance = 0; advance < 3; ++advance) EXPECT_EQ(framesBegun(budget, 3, 50000), 1u) << "advance " << advance;
}

// Frames cheap to decode but dear to convert (a palette toggle on a 4096 x 4096 picture): the
// conversion that ends each advance counts, so an advance no longer decodes frames that its
// conversion then pushes past the budget.
TEST(DecodeBudget, TheConversionOfTheShownFrameCounts)
{
    flicpixbuf::DecodeBudget budget(40000);
    EXPECT_EQ(framesBegun(budget, 200, 100), 200u);
    budget.converted(30000);
    EXPECT_EQ(framesBegun(budget, 200, 100), 100u) << "10 ms left for 100 us frames";
    budget.converted(45000);
    EXPECT_EQ(framesBegun(budget, 200, 100), 1u) << "the first frame due is still decoded";
    budget.converted(0);
    EXPECT_EQ(framesBegun(budget, 200, 100), 200u);
}

}  // namespace
