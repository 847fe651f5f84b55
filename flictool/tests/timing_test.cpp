// GIF timing: the delays carry their rounding so that the loop keeps the file's own length,
// frames shorter than browsers show are merged, and info rounds the delay.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <string>

#include "flictool/frame_timing.h"
#include "flictool/tests/image_readback.h"
#include "flictool/tests/tool_runner.h"
#include "testkit/flic_writer.h"
#include "testkit/shared_files.h"

using namespace flictest;
using namespace flictooltest;
using flictool::ShownFrame;

namespace {

struct ScheduleCase {
    std::string name;
    uint32_t frames;
    uint64_t delayTicks;                               // 1/7000 s
    std::vector<std::pair<uint32_t, uint32_t>> shown;  // frame index, delay in the unit
    flictool::DelayUnit unit = flictool::GifDelays;
};

void PrintTo(const ScheduleCase& value, std::ostream* out) { *out << value.name; }

class Schedule : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(Schedule, KeepsTheLoopLength)
{
    std::vector<std::pair<uint32_t, uint32_t>> shown;
    for (const ShownFrame& frame : flictool::frameSchedule(GetParam().frames, GetParam().delayTicks, GetParam().unit))
        shown.emplace_back(frame.index, frame.delay);
    EXPECT_EQ(shown, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Delays, Schedule,
    ::testing::Values(
        // 5/70 s is 7.14 hundredths: mostly 7, an 8 whenever the error reaches half a hundredth,
        // 57 in all for 57.14.
        ScheduleCase{"FliFiveSeventieths", 8, 500, {{0, 7}, {1, 7}, {2, 7}, {3, 8}, {4, 7}, {5, 7}, {6, 7}, {7, 7}}},
        ScheduleCase{"WholeHundredths", 3, 700, {{0, 10}, {1, 10}, {2, 10}}},
        // 15 ms: boundaries at 2, 3, 5, 6 hundredths; each group lasts at least 2, and the
        // last frame, 1 long, joins the group before it.
        ScheduleCase{"FifteenMsMerged", 4, 105, {{0, 2}, {1, 4}}},
        // 5 ms: groups of 4 frames; the short rest joins the last group.
        ScheduleCase{"FiveMs", 10, 35, {{0, 2}, {3, 3}}}, ScheduleCase{"LoopShorterThanTwoHundredths", 3, 35, {{0, 2}}},
        ScheduleCase{"NoDelayGiven", 3, 0, {{0, 2}, {1, 2}, {2, 2}}},
        ScheduleCase{"LongerThanGifCanSay", 1, 7000ull * 1000, {{0, 65535}}}, ScheduleCase{"NoFrames", 0, 500, {}},
        // WebP counts milliseconds: 71.43 ms a frame, 571 for 8.
        ScheduleCase{"WebpFliFiveSeventieths",
                     8,
                     500,
                     {{0, 71}, {1, 72}, {2, 71}, {3, 72}, {4, 71}, {5, 72}, {6, 71}, {7, 71}},
                     flictool::WebpDelays},
        // 5 ms: groups of 3 frames reach 11 ms; the last 5 ms join the last group.
        ScheduleCase{"WebpFiveMs", 10, 35, {{0, 15}, {3, 15}, {6, 20}}, flictool::WebpDelays},
        ScheduleCase{"WebpNoDelayGiven", 2, 0, {{0, 11}, {1, 11}}, flictool::WebpDelays}),
    [](const ::testing::TestParamInfo<ScheduleCase>& info) { return info.param.name; });

uint32_t little(const Bytes& bytes, size_t at, int width)
{
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[at + static_cast<size_t>(i)];
    return value;
}

// Every real file's GIF plays as long as the file says, within a hundredth.
TEST(Timing, RealFilesKeepTheirLoopLength)
{
    FLIC_REQUIRE_SHARED_FILES();
    const ScratchDirectory scratch;
    std::printf("%-36s %6s %10s %10s %10s\n", "file", "frames", "delay ms", "file s", "gif s");
    for (const auto& file : filesIn(sharedFlicDir() / "real")) {
        SCOPED_TRACE(file.filename().string());
        const Bytes bytes = readFile(file);
        const bool flc = little(bytes, 4, 2) == 0xAF12;
        const uint32_t frames = little(bytes, 6, 2), speed = little(bytes, 16, 4);
        const double delayMs = flc ? speed : speed * 1000.0 / 70;
        const double loopCs = frames * delayMs / 10;

        const auto gifPath = scratch / (file.filename().string() + ".gif");
        const ToolRun run = runTool({"gif", file.string(), gifPath.string()});
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        int gifCs = 0;
        for (const GifFrame& frame : readGif(gifPath).frames) gifCs += frame.delayHundredths;
        std::printf("%-36s %6u %10.2f %10.2f %10.2f\n", file.filename().c_str(), frames, delayMs, loopCs / 100, gifCs / 100.0);
        // A loop under 2 hundredths cannot be kept: browsers show nothing faster.
        if (loopCs >= 2) {
            EXPECT_LE(std::fabs(gifCs - loopCs), 1.0) << gifCs << " against " << loopCs;
        }

        const ToolRun info = runTool({"info", "--json", file.string()});
        ASSERT_EQ(info.exitStatus, 0) << info.err;
        EXPECT_EQ(nlohmann::json::parse(info.out)["frame_delay_ms"], static_cast<uint64_t>(std::lround(delayMs)));
        EXPECT_NEAR(nlohmann::json::parse(info.out)["frame_delay_exact_ms"].get<double>(), delayMs, 1e-9);
    }
}

// info tells the delay as the viewers play it, to the microsecond, not rounded to the
// millisecond: 3/70 s is 42.857 ms.
TEST(Timing, InfoTellsTheExactDelay)
{
    struct Case {
        bool flc;
        uint32_t speed;
        std::string shown;
        double exactMs;
    };
    const ScratchDirectory scratch;
    for (const Case& c : {Case{false, 3, "42.857 ms (3/70 s)", 3000.0 / 70}, Case{false, 1, "14.286 ms (1/70 s)", 1000.0 / 70},
                          Case{false, 7, "100 ms (7/70 s)", 100}, Case{true, 50, "50 ms", 50}}) {
        SCOPED_TRACE(c.shown);
        flictest::Animation animation;
        animation.flc = c.flc;
        animation.width = 4;
        animation.height = 2;
        animation.speed = c.speed;
        animation.palette768 = Bytes(768, 9);
        animation.pictures = {Bytes(8, 1), Bytes(8, 2)};
        writeBytes(scratch / "in.flc", buildAnimation(animation));
        const ToolRun text = runTool({"info", (scratch / "in.flc").string()});
        EXPECT_NE(text.out.find("frame delay:   " + c.shown + "\n"), std::string::npos) << text.out;
        const ToolRun json = runTool({"info", "--json", (scratch / "in.flc").string()});
        EXPECT_DOUBLE_EQ(nlohmann::json::parse(json.out)["frame_delay_exact_ms"].get<double>(), c.exactMs);
    }
}

}  // namespace
