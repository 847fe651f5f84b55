// What an animated export may cost: the bound on the pixels a file's output encodes and the
// trial allowances, counted, and the GIF and WebP writers stopped by that count with a message
// on frames that each repaint the picture for a few bytes.
#include "flictool/writers/export_work.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "flictool/commands/commands.h"
#include "flictool/output_file.h"
#include "flictool/tests/tool_runner.h"
#include "flictool/tool_error.h"
#include "flictool/writers/gif_writer.h"
#include "flictool/writers/webp_writer.h"

using flictool::ExportWork;

namespace {

// The frame (counted from 1) at which encoding `perFrame` pixels a frame passes the bound;
// 0 when `frames` frames fit.
uint32_t framesUntilRefused(ExportWork& work, uint64_t perFrame, uint32_t frames)
{
    for (uint32_t frame = 1; frame <= frames; ++frame) {
        try {
            work.encode(perFrame);
        } catch (const flictool::ToolError& error) {
            EXPECT_EQ(error.status(), flictool::ExitBadInput);
            EXPECT_NE(std::string(error.what()).find("x.flc: gave up at frame " + std::to_string(frame)), std::string::npos)
                << error.what();
            return frame;
        }
    }
    return 0;
}

}  // namespace

TEST(ExportWork, TheBoundGrowsWithTheFileAndNamesTheFrame)
{
    constexpr uint64_t Mi = uint64_t{1} << 20;
    struct Case {
        const char* name;
        uint64_t fileBytes;
        uint64_t perFrame;
        uint32_t frames;
        uint32_t refusedAt;
    };
    const Case cases[] = {
        {"a small file's frames within the allowance", 6000, 16 * Mi, 16, 0},
        {"a small file past it", 6000, 16 * Mi, 200,
         static_cast<uint32_t>((ExportWork::Allowance + 6000 * ExportWork::PerFileByte) / (16 * Mi)) + 1},
        {"a large file's bytes buy more", 64 * Mi, 16 * Mi, 200, 0},
        {"one frame beyond everything", 0, ExportWork::Allowance + 1, 1, 1},
        {"a size no file has does not wrap", UINT64_MAX, UINT64_MAX / 2, 1, 0},
    };
    for (const Case& c : cases) {
        ExportWork work(c.fileBytes, "x.flc");
        EXPECT_EQ(framesUntilRefused(work, c.perFrame, c.frames), c.refusedAt) << c.name;
    }
}

TEST(ExportWork, TrialsStopAtTheFramesCapAndTheFilesAllowance)
{
    ExportWork work(0, "x.flc");
    work.startFrame();
    EXPECT_TRUE(work.trial(ExportWork::TrialsPerFrame - 10));
    EXPECT_FALSE(work.trial(11)) << "past the frame's cap";
    EXPECT_TRUE(work.trial(10)) << "a refused trial takes nothing";
    uint64_t frames = 1;
    for (; frames < 1000; ++frames) {
        work.startFrame();
        if (!work.trial(ExportWork::TrialsPerFrame)) break;
    }
    EXPECT_EQ(frames, ExportWork::Allowance / ExportWork::TrialsPerFrame) << "the file's trials ran dry there";
}

namespace {

// Frames of one colour that each change it, as a palette toggle does: every pixel changed.
template <class Writer>
uint32_t frameRefusedByWriter(const std::filesystem::path& out, uint64_t allowance, uint32_t side, uint32_t frames)
{
    flichost::AnimationInfo info;
    info.width = side;
    info.height = side;
    info.frameCount = frames;
    const flictool::ExportOptions options;
    const flictool::FrameShape shape(info, options, "toggles.flc");
    flictool::AnimatedOutput settings{&shape, 0, std::nullopt, 100, "toggles.flc", allowance};
    flictool::OutputFile output(out);
    Writer writer(output, settings);
    flichost::FramePicture frame;
    frame.width = side;
    frame.height = side;
    frame.pixels.assign(size_t{side} * side, 0);
    for (uint32_t number = 1; number <= frames; ++number) {
        frame.palette[0] = static_cast<uint8_t>(number * 40);
        try {
            writer.addFrame(frame, 20);
        } catch (const flictool::ToolError& error) {
            EXPECT_NE(std::string(error.what()).find("toggles.flc: gave up at frame " + std::to_string(number) + " of the output"),
                      std::string::npos)
                << error.what();
            return number;
        }
    }
    writer.finish();
    return 0;
}

}  // namespace

// A file of 100 bytes whose frames repaint the picture: the export stops where the count says
// and leaves no output; within the bound every frame is written.
TEST(ExportWork, GifAndWebpStopAtTheirBoundAndLeaveNothing)
{
    flictooltest::ScratchDirectory scratch;
    const uint64_t allowance = 64 * 64 * 10;  // ten whole frames of 64 x 64, with the 100 bytes' share
    const uint32_t expected = static_cast<uint32_t>((allowance + 100 * ExportWork::PerFileByte) / (64 * 64)) + 1;
    const auto gif = scratch.path() / "out.gif", webp = scratch.path() / "out.webp";
    EXPECT_EQ(frameRefusedByWriter<flictool::GifWriter>(gif, allowance, 64, 200), expected);
    EXPECT_EQ(frameRefusedByWriter<flictool::WebpWriter>(webp, allowance, 64, 200), expected);
    EXPECT_FALSE(std::filesystem::exists(gif));
    EXPECT_FALSE(std::filesystem::exists(webp));
    EXPECT_EQ(frameRefusedByWriter<flictool::GifWriter>(gif, allowance, 64, expected - 1), 0u);
    EXPECT_EQ(frameRefusedByWriter<flictool::WebpWriter>(webp, allowance, 64, expected - 1), 0u);
    EXPECT_TRUE(std::filesystem::exists(gif) && std::filesystem::exists(webp));
}
