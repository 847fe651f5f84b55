// --direction and --canvas on writer-made game unit files: each direction's frames are exactly
// its records as the module decodes them, played at the cycle's time, placed on the canvas when
// asked; files without the layout, and the default playback of unit files, are as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "flic.h"
#include "flictool/tests/image_readback.h"
#include "flictool/tests/module_frames.h"
#include "flictool/tests/tool_runner.h"
#include "format/flic_format.h"
#include "testkit/fixture_files.h"
#include "testkit/flic_writer.h"

using namespace flictest;
using namespace flictooltest;

namespace {

constexpr uint32_t Directions = 8, FramesEach = 3, Width = 12, Height = 9;

std::string frameFile(uint32_t number)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%04u.png", number);
    return name;
}

class DirectionExports : public ::testing::Test {
protected:
    void SetUp() override
    {
        const Bytes unit = directionFile(unitAnimation(Directions, FramesEach, Width, Height)).build();
        writeBytes(scratch_ / "unit.flc", unit);
        // Every record as the module decodes it: the same bytes with the header counting them all.
        Bytes counted = unit;
        counted[flicformat::FramesOffset] = static_cast<uint8_t>(Directions * (FramesEach + 1));
        records_ = moduleFrames(counted);
        ASSERT_EQ(records_.frames.size(), Directions * (FramesEach + 1));
        writeBytes(scratch_ / "plain.flc", buildAnimation(countingAnimation(4, 50)));
    }
    std::string path(const std::string& name) const { return (scratch_ / name).string(); }
    // Record k(N + 1) + 1 + i, 0-based: frame i of direction k.
    const Rgb& record(uint32_t direction, uint32_t frame) const { return records_.frames[direction * (FramesEach + 1) + frame]; }

    ScratchDirectory scratch_;
    ModuleFrames records_;
};

TEST_F(DirectionExports, EachDirectionIsItsRecordsAtTheCycleTime)
{
    // The records are the writer's pictures, direction by direction.
    const DirectionAnimation source = unitAnimation(Directions, FramesEach, Width, Height);
    EXPECT_NE(record(2, 0), record(1, 0));
    for (const uint32_t k : {0u, 3u, 7u}) {
        SCOPED_TRACE("direction " + std::to_string(k));
        const ToolRun run = runTool({"gif", "--direction", std::to_string(k), path("unit.flc"), path("d.gif")});
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        const GifAnimation gif = readGif(scratch_ / "d.gif");
        EXPECT_EQ(gif.width, Width);
        EXPECT_TRUE(gif.loopsForever);
        ASSERT_EQ(gif.frames.size(), FramesEach);
        for (uint32_t i = 0; i < FramesEach; ++i) {
            EXPECT_TRUE(gif.frames[i].canvas == record(k, i)) << "frame " << i;
            // 300 ms a cycle over 3 frames; the file's own 134 ms would give 13 or 14.
            EXPECT_EQ(gif.frames[i].delayHundredths, 10) << "frame " << i;
        }
        // The first frame's indices are the writer's own picture of that direction.
        const ToolRun png = runTool({"png", "--direction", std::to_string(k), "--force", path("unit.flc"), path("frames")});
        ASSERT_EQ(png.exitStatus, 0) << png.err;
        const PngPicture first = readPng(scratch_ / "frames" / frameFile(k * 4 + 1));
        EXPECT_EQ(first.samples, source.directions[k][0]);
    }
}

TEST_F(DirectionExports, AllWritesOneOutputPerDirection)
{
    const ToolRun run = runTool({"webp", "--direction", "all", "-o", path("out/{name}-{direction}.webp"), path("unit.flc")});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::vector<std::string> expected;
    for (uint32_t k = 0; k < Directions; ++k) expected.push_back("unit-" + std::to_string(k) + ".webp");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(scratch_.entries("out"), expected);
    for (uint32_t k = 0; k < Directions; ++k) {
        const WebpAnimation webp = readWebp(scratch_ / "out" / ("unit-" + std::to_string(k) + ".webp"));
        ASSERT_EQ(webp.frames.size(), FramesEach);
        EXPECT_EQ(webp.frames.back().endMs, 300) << "direction " << k;
        for (uint32_t i = 0; i < FramesEach; ++i) EXPECT_TRUE(webp.frames[i].canvas == record(k, i)) << k << "/" << i;
    }

    const ToolRun y4m = runTool({"y4m", "--direction", "5", path("unit.flc"), path("d.y4m")});
    ASSERT_EQ(y4m.exitStatus, 0) << y4m.err;
    std::ifstream in(scratch_ / "d.y4m", std::ios::binary);
    const std::string stream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(stream.substr(0, stream.find('\n')).find(" F10:1 "), std::string::npos) << stream.substr(0, 60);
    size_t frames = 0;
    for (size_t at = stream.find("FRAME\n"); at != std::string::npos; at = stream.find("FRAME\n", at + 1)) ++frames;
    EXPECT_EQ(frames, FramesEach);
}

TEST_F(DirectionExports, CanvasPlacesTheFramesAtTheirOffset)
{
    const ToolRun run = runTool({"png", "--direction", "2", "--canvas", path("unit.flc"), path("frames")});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const DirectionAnimation source = unitAnimation(Directions, FramesEach, Width, Height);
    for (uint32_t i = 0; i < FramesEach; ++i) {
        const PngPicture png = readPng(scratch_ / "frames" / frameFile(9 + i));
        ASSERT_EQ(png.width, 30u);
        ASSERT_EQ(png.height, 20u);
        const Bytes& picture = source.directions[2][i];
        for (uint32_t y = 0; y < png.height; ++y)
            for (uint32_t x = 0; x < png.width; ++x) {
                const bool inside = x >= 5 && x < 5 + Width && y >= 4 && y < 4 + Height;
                // Around the picture: its top left pixel's index, the key colour of unit art.
                const uint8_t expected = inside ? picture[(y - 4) * Width + (x - 5)] : picture[0];
                ASSERT_EQ(png.samples[y * png.width + x], expected) << "frame " << i << " at " << x << ", " << y;
            }
    }
    // A sheet lays the directions out as rows of their frames.
    const ToolRun sheet = runTool({"sheet", "--direction", "all", path("unit.flc"), path("sheet.png")});
    ASSERT_EQ(sheet.exitStatus, 0) << sheet.err;
    const PngPicture rows = readPng(scratch_ / "sheet.png");
    EXPECT_EQ(rows.width, FramesEach * Width + (FramesEach - 1) * 2);
    EXPECT_EQ(rows.height, Directions * Height + (Directions - 1) * 2);
    // Row 4, column 2: frame 2 of direction 4, pixel by pixel.
    const Rgb& tile = record(4, 2);
    const uint32_t left = 2 * (Width + 2), top = 4 * (Height + 2);
    for (uint32_t y = 0; y < Height; ++y)
        for (uint32_t x = 0; x < Width; ++x)
            for (uint32_t c = 0; c < 3; ++c)
                ASSERT_EQ(rows.samples[((top + y) * rows.width + left + x) * 3 + c], tile[(y * Width + x) * 3 + c]) << x << ", " << y;
}

TEST_F(DirectionExports, DefaultPlaybackAndMistakes)
{
    // Without --direction a unit file plays as every reader plays it: the header's 24 frames.
    const ToolRun plain = runTool({"gif", path("unit.flc"), path("all.gif")});
    ASSERT_EQ(plain.exitStatus, 0) << plain.err;
    const GifAnimation gif = readGif(scratch_ / "all.gif");
    ASSERT_EQ(gif.frames.size(), Directions * FramesEach);
    for (size_t k = 0; k < gif.frames.size(); ++k) EXPECT_TRUE(gif.frames[k].canvas == records_.frames[k]) << "frame " << k + 1;

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* said;
    };
    const std::vector<Case> cases = {
        {"NoLayout", {"gif", "--direction", "0", path("plain.flc"), path("x.gif")}, "not (see flictool info)"},
        {"NoSuchDirection", {"gif", "--direction", "8", path("unit.flc"), path("x.gif")}, "there is no direction 8; it has 8, 0 to 7"},
        {"NotANumber", {"gif", "--direction", "north", path("unit.flc"), path("x.gif")}, "expected a direction's number"},
        {"CanvasAlone", {"gif", "--canvas", path("unit.flc"), path("x.gif")}, "--canvas requires --direction"},
        {"AllUnnamed", {"gif", "--direction", "all", path("unit.flc"), path("x.gif")}, "put {direction} in its name"},
        {"AllInFolder", {"gif", "--direction", "all", "-o", path("{direction}/{name}.gif"), path("unit.flc")}, "not in its folders"},
        {"PlaceholderAlone", {"gif", "-o", path("{name}-{direction}.gif"), path("unit.flc")}, "{direction} needs --direction"},
        {"WithFrames", {"gif", "--direction", "1", "--frames", "1-2", path("unit.flc"), path("x.gif")}, "excludes"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const ToolRun run = runTool(test.arguments);
        EXPECT_EQ(run.exitStatus, 2) << run.err;
        EXPECT_NE(run.err.find(test.said), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(scratch_ / "x.gif"));
    }
}

// libflic's FLIC_OPEN_ALL_RECORDS serves the frames that flictool --all-records exports: on a
// unit file, on a file whose ring frame and extra records follow its count, and on a file with
// nothing past its count.
TEST_F(DirectionExports, LibflicAllRecordsServesTheToolsFrames)
{
    FlicFile extra = animationFile(countingAnimation(3, 50));
    extra.frames.push_back(extra.frames[1]);
    extra.frameCountOverride = 2;
    writeBytes(scratch_ / "extra.flc", extra.build());
    writeBytes(scratch_ / "ring.flc", buildAnimation(countingAnimation(3, 50)));
    for (const char* name : {"unit.flc", "extra.flc", "ring.flc"}) {
        SCOPED_TRACE(name);
        const ToolRun run = runTool({"png", "--all-records", "--force", path(name), path(std::string(name) + ".frames")});
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        const std::vector<std::string> files = scratch_.entries(std::string(name) + ".frames");

        flic_open_options options{};
        options.module_path = FLIC_MODULE_PATH;
        flic_animation* animation = nullptr;
        ASSERT_EQ(flic_open_file_with(path(name).c_str(), &options, FLIC_OPEN_ALL_RECORDS, &animation), FLIC_OK) << flic_last_error();
        EXPECT_EQ(flic_frame_count(animation), files.size());
        for (uint32_t frame = 1; frame <= files.size(); ++frame) {
            if (frame > 1) {
                ASSERT_EQ(flic_advance(animation), FLIC_OK) << flic_last_error();
            }
            const PngPicture png = readPng(scratch_ / (std::string(name) + ".frames") / frameFile(frame));
            const uint8_t* indices = flic_frame_indices(animation);
            EXPECT_EQ(png.samples, Bytes(indices, indices + size_t{flic_width(animation)} * flic_height(animation)))
                << "frame " << frame;
            const uint8_t* palette = flic_frame_palette(animation);
            EXPECT_EQ(png.palette, Bytes(palette, palette + 768)) << "frame " << frame;
        }
        flic_close(animation);
    }
    EXPECT_EQ(scratch_.entries("unit.flc.frames").size(), Directions * (FramesEach + 1));
    // Two counted, two past the count, then the ring frame.
    EXPECT_EQ(scratch_.entries("extra.flc.frames").size(), 5u);
    EXPECT_EQ(scratch_.entries("ring.flc.frames").size(), 3u);
}

}  // namespace
