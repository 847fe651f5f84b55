// The one timeline every host plays and exports by: exact starts, starts rounded to a host's
// unit with the rounding carried, merging under a shortest delay, and no overflow.
#include "hostlib/timeline.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using flichost::FrameGroup;
using flichost::Timeline;
using flichost::TimeUnit;

namespace {

constexpr TimeUnit Ms{1000};
constexpr TimeUnit Us{1000000};

struct StartCase {
    std::string name;
    uint64_t delayTicks;
    uint64_t frame;
    TimeUnit unit;
    uint64_t start;
};

void PrintTo(const StartCase& value, std::ostream* out) { *out << value.name; }

class Starts : public ::testing::TestWithParam<StartCase> {};

TEST_P(Starts, AreTheExactStartRoundedToTheNearestUnit)
{
    const StartCase& c = GetParam();
    EXPECT_EQ(Timeline::ofFlic(c.delayTicks, 100).startIn(c.frame, c.unit), c.start);
}

INSTANTIATE_TEST_SUITE_P(Timeline, Starts,
                         ::testing::Values(
                             // FLI's 1/70 s: 14.2857 ms a frame.
                             StartCase{"FliFirstFrame", 100, 0, Ms, 0}, StartCase{"FliSecondFrameRoundsDown", 100, 1, Ms, 14},
                             StartCase{"FliFourthFrameRoundsUp", 100, 3, Ms, 43},
                             StartCase{"FliSecondInMicroseconds", 100, 1, Us, 14286},
                             StartCase{"FliSeventyFramesAreASecond", 100, 70, Us, 1000000},
                             // 1 ms in units of 2 ms lands on a half, which rounds up.
                             StartCase{"HalfRoundsUp", 1, 7, TimeUnit{500}, 1}, StartCase{"FlcMilliseconds", 7 * 40, 25, Ms, 1000},
                             // 2^32 frames of FLI's longest delay in microseconds do not fit 64 bits.
                             StartCase{"LongestSaturates", uint64_t{UINT32_MAX} * 100, UINT32_MAX, Us, UINT64_MAX},
                             // (2^32 - 1) x 100 x 65535 / 7 ms, whose doubled product in microseconds would wrap.
                             StartCase{"LongFitsWithoutWrapping", uint64_t{UINT32_MAX} * 100, 65535, Us, 4021009738254642857}),
                         [](const ::testing::TestParamInfo<StartCase>& info) { return info.param.name; });

// The delays a host takes from consecutive rounded starts add up to the loop's own length,
// whatever the delay: nothing drifts however many loops are played.
TEST(Timeline, CarriedRoundingKeepsEveryRunOfFramesWithinHalfAUnit)
{
    for (const uint64_t delayTicks : {uint64_t{1}, uint64_t{100}, uint64_t{333}, uint64_t{7 * 33}, uint64_t{9999}}) {
        const Timeline timeline = Timeline::ofFlic(delayTicks, 1000);
        uint64_t sum = 0;
        for (uint32_t k = 0; k < 1000; ++k) {
            sum += timeline.startIn(k + 1, Ms) - timeline.startIn(k, Ms);
            // sum ms against (k + 1) x delay exactly, in ticks: within half a millisecond.
            const int64_t errorTicks = static_cast<int64_t>(sum * 7) - static_cast<int64_t>((k + 1) * delayTicks);
            ASSERT_LE(2 * std::abs(errorTicks), 7) << "delay " << delayTicks << " ticks, frame " << k;
        }
    }
}

TEST(Timeline, FrameAtIsTheFrameWhoseTimeHoldsTheMoment)
{
    const Timeline timeline(5, 1000, 4);
    EXPECT_EQ(timeline.frameAt(0), 0u);
    EXPECT_EQ(timeline.frameAt(4), 0u);
    EXPECT_EQ(timeline.frameAt(5), 1u);
    EXPECT_EQ(timeline.frameAt(21), 4u) << "counted on past the loop's end";
    EXPECT_EQ(timeline.loopLength(), 20u);
    EXPECT_EQ(Timeline(0, 1000, 4).frameAt(1000), 0u);
    // FLI's 1/70 s: frame 2 (index 1) is due from 14285.714 us on.
    const Timeline fli = Timeline::ofFlic(100, 70);
    EXPECT_EQ(fli.frameAt(14285, Us), 0u);
    EXPECT_EQ(fli.frameAt(14286, Us), 1u);
    EXPECT_EQ(fli.frameAt(1000000, Us), 70u);
    EXPECT_EQ(fli.frameAt(999999, Us), 69u);
}

struct GroupCase {
    std::string name;
    uint64_t delayTicks;
    uint32_t frames;
    TimeUnit unit;
    std::vector<std::pair<uint32_t, uint64_t>> groups;  // first frame, delay
};

void PrintTo(const GroupCase& value, std::ostream* out) { *out << value.name; }

class Groups : public ::testing::TestWithParam<GroupCase> {};

TEST_P(Groups, MergeFramesShorterThanTheShortestDelay)
{
    const GroupCase& c = GetParam();
    const std::vector<FrameGroup> groups = Timeline::ofFlic(c.delayTicks, c.frames).groups(c.unit);
    std::vector<std::pair<uint32_t, uint64_t>> got;
    uint32_t covered = 0;
    for (const FrameGroup& group : groups) {
        EXPECT_EQ(group.first, covered) << "groups follow one another";
        covered += group.frames;
        got.emplace_back(group.first, group.delay);
    }
    EXPECT_EQ(covered, c.frames) << "every frame is in a group";
    EXPECT_EQ(got, c.groups);
}

INSTANTIATE_TEST_SUITE_P(Timeline, Groups,
                         ::testing::Values(GroupCase{"NoMergingWithoutAShortest", 100, 3, Ms, {{0, 14}, {1, 15}, {2, 14}}},
                                           // 4 ms frames, 10 ms at least: starts 0 4 8 12 16 20 24; the last 4 ms join.
                                           GroupCase{"ShortFramesMerge", 28, 7, TimeUnit{1000, 10}, {{0, 12}, {3, 16}}},
                                           GroupCase{"ALoopShorterThanTheShortest", 28, 2, TimeUnit{1000, 10}, {{0, 10}}},
                                           GroupCase{
                                               "NoDelayShowsEachFrameForTheShortest", 0, 2, TimeUnit{1000, 10}, {{0, 10}, {1, 10}}},
                                           GroupCase{"DelaysStopAtTheLongest", 7000, 2, TimeUnit{1000, 0, 600}, {{0, 600}, {1, 600}}},
                                           GroupCase{"NoFrames", 100, 0, Ms, {}}),
                         [](const ::testing::TestParamInfo<GroupCase>& info) { return info.param.name; });

}  // namespace
