// The tool's GIF, PNG, stamp and sheet outputs, read back with giflib and libpng, against the
// frames the module serves for the same file.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "flictool/tests/image_readback.h"
#include "flictool/tests/module_frames.h"
#include "flictool/tests/tool_runner.h"
#include "flictool/writers/gif_frame_coding.h"
#include "testkit/flic_writer.h"
#include "testkit/shared_files.h"

using namespace flictest;
using namespace flictooltest;

namespace {

Bytes ramp(uint32_t width, uint32_t height, uint8_t shift)
{
    Bytes pixels(size_t{width} * height);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + shift);
    return pixels;
}

Bytes greyPalette(bool reversed)
{
    Bytes palette(768);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) palette[3 * i + c] = static_cast<uint8_t>(reversed ? 255 - i : i);
    return palette;
}

// An odd-sized FLC whose palette changes in frame 3 (so GIF frames need a local table and the
// changed area must be judged by colour, not index), with an unchanged frame and a ring frame.
Bytes paletteChangeFlc()
{
    Animation animation;
    animation.width = 13;
    animation.height = 7;
    animation.speed = 83;
    animation.palette768 = greyPalette(false);
    Bytes second = ramp(13, 7, 0);
    second[20] = 250;
    Bytes fourth = second;
    fourth[3 * 13 + 5] = 1;
    animation.pictures = {ramp(13, 7, 0), second, second, fourth, fourth, ramp(13, 7, 9)};
    FlicFile file = animationFile(animation);
    // Frame 3 keeps its pixels but turns the palette upside down for entries 0 to 127.
    std::vector<PaletteRun> runs{PaletteRun{0, {}}};
    for (int i = 0; i < 128; ++i) runs[0].colours.push_back({static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i), 40});
    file.frames[2].chunks.insert(file.frames[2].chunks.begin(), chunk(ChunkType::Color256, colorPayload(runs)));
    return file.build();
}

// An FLI with a COLOR_64 palette, DELTA_FLI frames, FLI timing and no ring frame.
Bytes color64Fli()
{
    Animation animation;
    animation.flc = false;
    animation.width = 20;
    animation.height = 10;
    animation.speed = 5;
    animation.palette64 = true;
    animation.ringFrame = false;
    animation.palette768 = greyPalette(true);
    Bytes picture(200, 3);
    for (int frame = 0; frame < 5; ++frame) {
        picture[static_cast<size_t>(frame) * 41] = static_cast<uint8_t>(100 + frame);
        animation.pictures.push_back(picture);
    }
    return buildAnimation(animation);
}

struct Source {
    std::string name;
    std::function<Bytes()> bytes;
    bool shared = false;
    bool deltaAnimation = false;  // later frames change only part of the picture
};

Source sharedFile(const std::string& testName, const std::string& fileName)
{
    return Source{testName, [fileName] { return readFile(sharedFlicDir() / "real" / fileName); }, true};
}

void PrintTo(const Source& value, std::ostream* out) { *out << value.name; }

class RoundTrip : public ::testing::TestWithParam<Source> {
protected:
    void SetUp() override
    {
        if (GetParam().shared) FLIC_REQUIRE_SHARED_FILES();
        bytes_ = GetParam().bytes();
        input_ = scratch_ / "input.flc";
        writeBytes(input_, bytes_);
        expected_ = moduleFrames(bytes_);
        ASSERT_FALSE(expected_.frames.empty());
    }

    void expectRun(const std::vector<std::string>& arguments)
    {
        const ToolRun run = runTool(arguments);
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(run.err, "");
    }

    ScratchDirectory scratch_;
    Bytes bytes_;
    std::filesystem::path input_;
    ModuleFrames expected_;
};

TEST_P(RoundTrip, GifShowsTheModulesFramesAndLoops)
{
    const auto gifPath = scratch_ / "out.gif";
    const ToolRun run = runTool({"gif", input_.string(), gifPath.string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const GifAnimation gif = readGif(gifPath);
    EXPECT_EQ(gif.width, expected_.width);
    EXPECT_EQ(gif.height, expected_.height);
    EXPECT_TRUE(gif.loopsForever);
    // Frames shorter than the 2/100 s that browsers keep are merged, the first of each group
    // shown; longer ones are all there.
    const bool merged = expected_.frameDelayMs < 20;
    EXPECT_EQ(run.err.empty(), !merged) << run.err;
    if (!merged) {
        EXPECT_EQ(gif.frames.size(), expected_.frames.size());
    }
    size_t shown = 0;
    for (size_t k = 0; k < gif.frames.size(); ++k) {
        SCOPED_TRACE("GIF frame " + std::to_string(k + 1));
        while (shown < expected_.frames.size() && !(gif.frames[k].canvas == expected_.frames[shown])) ++shown;
        ASSERT_LT(shown, expected_.frames.size()) << "not one of the module's frames, in order";
        if (!merged) {
            EXPECT_EQ(shown, k);
        }
        ++shown;
        EXPECT_GE(gif.frames[k].delayHundredths, 2);
        EXPECT_EQ(gif.frames[k].disposal, DISPOSE_DO_NOT);
    }
    EXPECT_EQ(gif.frames[0].width * gif.frames[0].height, expected_.width * expected_.height);
    if (GetParam().deltaAnimation) {
        for (size_t k = 1; k < gif.frames.size(); ++k)
            EXPECT_LT(gif.frames[k].width * gif.frames[k].height, expected_.width * expected_.height / 2) << "frame " << k + 1;
    }
}

TEST_P(RoundTrip, PngFramesAreExactPalettePictures)
{
    const auto directory = scratch_ / "frames";
    ASSERT_NO_FATAL_FAILURE(expectRun({"png", input_.string(), directory.string()}));
    EXPECT_EQ(scratch_.entries("frames").size(), expected_.frames.size());
    for (size_t k = 0; k < expected_.frames.size(); ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%04zu.png", k + 1);
        SCOPED_TRACE(name);
        const PngPicture png = readPng(directory / name);
        EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
        EXPECT_EQ(png.bitDepth, 8);
        EXPECT_EQ(png.palette.size(), 768u);
        EXPECT_EQ(png.width, expected_.width);
        EXPECT_TRUE(png.rgb() == expected_.frames[k]);
    }
}

TEST_P(RoundTrip, StampIsThePostageStampThroughTheColourCube)
{
    const auto stampPath = scratch_ / "stamp.png";
    const ToolRun run = runTool({"stamp", input_.string(), stampPath.string()});
    if (!expected_.stamp) {
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_FALSE(std::filesystem::exists(stampPath));
        return;
    }
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const PngPicture png = readPng(stampPath);
    EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(png.width, expected_.stampWidth);
    EXPECT_EQ(png.height, expected_.stampHeight);
    EXPECT_TRUE(png.rgb() == *expected_.stamp);
}

TEST_P(RoundTrip, SheetShowsEvenlySpacedFramesInOrder)
{
    const auto sheetPath = scratch_ / "sheet.png";
    ASSERT_NO_FATAL_FAILURE(expectRun({"sheet", input_.string(), sheetPath.string(), "--count", "5", "--columns", "2"}));
    const PngPicture png = readPng(sheetPath);
    const uint32_t frameCount = static_cast<uint32_t>(expected_.frames.size());
    const uint32_t tiles = std::min<uint32_t>(5, frameCount);
    const uint32_t columns = std::min<uint32_t>(2, tiles), rows = (tiles + columns - 1) / columns;
    const uint32_t gap = 2, w = expected_.width, h = expected_.height;
    ASSERT_EQ(png.width, columns * w + (columns - 1) * gap);
    ASSERT_EQ(png.height, rows * h + (rows - 1) * gap);
    const Rgb sheet = png.rgb();
    uint32_t previous = 0;
    for (uint32_t tile = 0; tile < tiles; ++tile) {
        // The frame shown: first and last included, the rest evenly between.
        const uint32_t frame = tiles == frameCount ? tile + 1 : 1 + tile * (frameCount - 1) / (tiles - 1);
        EXPECT_GT(frame, previous);
        previous = frame;
        Rgb shown;
        const size_t left = (tile % columns) * (w + gap), top = (tile / columns) * (h + gap);
        for (uint32_t y = 0; y < h; ++y) {
            const auto start = sheet.begin() + static_cast<std::ptrdiff_t>(((top + y) * png.width + left) * 3);
            shown.insert(shown.end(), start, start + w * 3);
        }
        EXPECT_TRUE(shown == expected_.frames[frame - 1]) << "tile " << tile << " should be frame " << frame;
    }
    EXPECT_EQ(previous, frameCount);
}

// The header's exact delay in ticks of 1/7000 s: FLC counts milliseconds, FLI 1/70 s.
uint64_t delayTicks(const Bytes& file)
{
    const uint64_t speed = file[16] | (file[17] << 8) | (uint32_t{file[18]} << 16) | (uint32_t{file[19]} << 24);
    const bool flc = file[4] == (FlcMagic & 0xFF) && file[5] == (FlcMagic >> 8);
    return flc ? speed * 7 : speed * 100;
}

// Lossless, so every frame is exact. Times are checked against the file's exact delay: each
// frame starts on its own time rounded to the millisecond (the encoder may fold an unchanged
// frame into the one before), none is shorter than the 11 ms browsers keep, and the loop
// keeps the file's length.
TEST_P(RoundTrip, WebpShowsTheModulesFramesAtTheirTimes)
{
    const auto webpPath = scratch_ / "out.webp";
    const ToolRun run = runTool({"webp", input_.string(), webpPath.string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const WebpAnimation webp = readWebp(webpPath);
    EXPECT_EQ(webp.width, expected_.width);
    EXPECT_EQ(webp.height, expected_.height);
    ASSERT_FALSE(webp.frames.empty());
    if (expected_.frames.size() == 1) {
        // One frame makes a still picture, shown for as long as the viewer likes.
        ASSERT_EQ(webp.frames.size(), 1u);
        EXPECT_TRUE(webp.frames[0].canvas == expected_.frames[0]);
        return;
    }
    EXPECT_EQ(webp.loopCount, 0u);
    const uint64_t ticks = delayTicks(bytes_);
    ASSERT_GT(ticks, 0u);
    auto startMs = [&](size_t k) { return static_cast<int>((2 * k * ticks + 7) / 14); };
    const bool merged = ticks < 11 * 7;
    EXPECT_EQ(run.err.empty(), !merged) << run.err;
    for (const WebpFrame& frame : webp.frames) {
        SCOPED_TRACE("WebP frame from " + std::to_string(frame.startMs) + " ms");
        EXPECT_GE(frame.endMs - frame.startMs, 11);
        const size_t k = static_cast<size_t>(std::llround(frame.startMs * 7.0 / static_cast<double>(ticks)));
        ASSERT_LT(k, expected_.frames.size());
        EXPECT_EQ(frame.startMs, startMs(k));
        EXPECT_TRUE(frame.canvas == expected_.frames[k]) << "frame " << k + 1;
    }
    EXPECT_EQ(webp.frames.back().endMs, startMs(expected_.frames.size()));
    if (merged) return;
    // Every frame is on show from its own start.
    size_t shown = 0;
    for (size_t k = 0; k < expected_.frames.size(); ++k) {
        while (webp.frames[shown].endMs <= startMs(k)) ++shown;
        EXPECT_TRUE(webp.frames[shown].canvas == expected_.frames[k]) << "frame " << k + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, RoundTrip,
                         ::testing::Values(Source{"Example", [] { return readFile(FLIC_EXAMPLE_PATH); }, false, true},
                                           Source{"PaletteChangeFlc", paletteChangeFlc}, Source{"Color64Fli", color64Fli},
                                           sharedFile("Real2422Flc", "2422.flc"), sharedFile("RealUntitledF", "UNTITLED.F"),
                                           sharedFile("RealSunCel", "SUN.CEL"), sharedFile("RealApwcolCel", "APWCOL.CEL"),
                                           sharedFile("RealAnn2Fli", "ANN2.FLI"), sharedFile("RealHopperFli", "hopper.fli")),
                         [](const ::testing::TestParamInfo<Source>& info) { return info.param.name; });

// Two far corners change in a picture of noise: the rectangle is the whole picture, but what
// stays the same inside it becomes transparent and costs next to nothing.
TEST(GifTransparency, UnchangedPixelsInsideTheRectangleCostLittle)
{
    const ScratchDirectory scratch;
    Animation animation;
    animation.width = 64;
    animation.height = 64;
    animation.palette768.resize(768);
    for (size_t i = 0; i < 768; ++i) animation.palette768[i] = static_cast<uint8_t>(i * 73 + i / 3);
    Bytes noise(64 * 64);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>((i * i * 13 + i * 101) >> 3);
    Bytes corners = noise;
    corners.front() ^= 0x55;
    corners.back() ^= 0x55;
    animation.pictures = {noise, corners};
    const Bytes bytes = buildAnimation(animation);
    writeBytes(scratch / "input.flc", bytes);
    const ModuleFrames expected = moduleFrames(bytes);

    for (const auto& [range, name] : {std::pair{"1-2", "both.gif"}, std::pair{"1-1", "first.gif"}}) {
        const ToolRun run = runTool({"gif", (scratch / "input.flc").string(), (scratch / name).string(), "--frames", range});
        ASSERT_EQ(run.exitStatus, 0) << run.err;
    }
    const GifAnimation gif = readGif(scratch / "both.gif");
    ASSERT_EQ(gif.frames.size(), 2u);
    EXPECT_TRUE(gif.frames[1].canvas == expected.frames[1]);
    EXPECT_EQ(gif.frames[1].width * gif.frames[1].height, 64u * 64u);
    EXPECT_GE(gif.frames[1].transparentIndex, 0);
    // Frame 2 alone: far less than the 4 KB its noise would take drawn in full.
    EXPECT_LT(std::filesystem::file_size(scratch / "both.gif") - std::filesystem::file_size(scratch / "first.gif"), 200u);
}

// Ranges: the GIF starts whole at the first frame asked for; PNG names keep the frame numbers.
// Frame 1 of exactly N colours: the LZW code size must cover index N - 1, which for N one
// past a power of two takes a bit more than N - 1 itself; a GIF of one frame (whose table
// holds only those colours) and of two (whose table holds the whole palette) alike.
TEST(GifCodeSize, FrameOneShowsEveryColourCount)
{
    const ScratchDirectory scratch;
    for (const uint32_t colours : {2u, 3u, 4u, 5u, 9u, 17u, 33u, 65u, 129u, 256u}) {
        for (const size_t frames : {size_t{1}, size_t{2}}) {
            SCOPED_TRACE(std::to_string(colours) + " colours, " + std::to_string(frames) + " frames");
            Animation animation;
            animation.width = 16;
            animation.height = 16;
            animation.speed = 50;
            for (int i = 0; i < 256; ++i)
                for (const int component : {i, 255 - i, (i * 7) & 255})
                    animation.palette768.push_back(static_cast<uint8_t>(component));
            Bytes picture(256);
            for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i % colours);
            animation.pictures = {picture};
            if (frames == 2) animation.pictures.push_back(Bytes(picture.rbegin(), picture.rend()));
            const Bytes bytes = buildAnimation(animation);
            writeBytes(scratch / "in.flc", bytes);

            const ToolRun run = runTool({"gif", (scratch / "in.flc").string(), (scratch / "out.gif").string()});
            ASSERT_EQ(run.exitStatus, 0) << run.err;
            const ModuleFrames module = moduleFrames(bytes);
            const GifAnimation gif = readGif(scratch / "out.gif");
            ASSERT_EQ(gif.frames.size(), frames);
            for (size_t k = 0; k < frames; ++k) EXPECT_TRUE(gif.frames[k].canvas == module.frames[k]) << "frame " << k + 1;
        }
    }
}

namespace {

// The bytes giflib writes for the indices' image data: code size byte, blocks, terminator.
size_t giflibLzwBytes(const Bytes& indices, int bits)
{
    struct Count {
        size_t bytes = 0;
    } count;
    int error = 0;
    GifFileType* gif = EGifOpen(
        &count,
        [](GifFileType* file, const GifByteType*, int n) {
            static_cast<Count*>(file->UserData)->bytes += static_cast<size_t>(n);
            return n;
        },
        &error);
    ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
    const int width = static_cast<int>(indices.size());
    EXPECT_EQ(EGifPutScreenDesc(gif, width, 1, bits, 0, map), GIF_OK);
    EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, width, 1, false, nullptr), GIF_OK);
    GifFreeMapObject(map);
    const size_t header = count.bytes;
    Bytes line = indices;
    EXPECT_EQ(EGifPutLine(gif, line.data(), width), GIF_OK);
    EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
    // The code size byte went out with the descriptor, the trailer with the close: one each.
    return count.bytes - header;
}

}  // namespace

// The trials' LZW count against giflib's own encoding: runs long enough to fill the dictionary
// (clear codes), noise at every code size, a single pixel, and the limit.
TEST(GifTrials, TheLzwCountIsGiflibsByteForByte)
{
    struct Case {
        const char* name;
        int bits;
        std::function<uint8_t(size_t)> pixel;
        size_t count;
    };
    const Case cases[] = {
        {"one pixel", 1, [](size_t) { return uint8_t{1}; }, 1},
        {"a long run", 8, [](size_t) { return uint8_t{7}; }, 300000},
        {"a ramp", 8, [](size_t i) { return static_cast<uint8_t>(i); }, 70000},
        {"noise of 2 colours", 1, [](size_t i) { return static_cast<uint8_t>((static_cast<uint32_t>(i) * 2654435761u) >> 31); },
         50000},
        {"noise of 16 colours", 4, [](size_t i) { return static_cast<uint8_t>((static_cast<uint32_t>(i) * 2654435761u) >> 28); },
         50000},
        {"noise of 256 colours", 8, [](size_t i) { return static_cast<uint8_t>((static_cast<uint32_t>(i) * 2654435761u) >> 24); },
         50000},
        {"stripes", 3, [](size_t i) { return static_cast<uint8_t>((i / 37) % 8); }, 120000},
    };
    for (const Case& c : cases) {
        Bytes indices(c.count);
        for (size_t i = 0; i < c.count; ++i) indices[i] = c.pixel(i);
        const size_t expected = giflibLzwBytes(indices, c.bits);
        EXPECT_EQ(flictool::gifLzwBytes(indices, c.bits), expected) << c.name;
        EXPECT_EQ(flictool::gifLzwBytes(indices, c.bits, expected - 1), std::nullopt) << c.name << ": one byte under";
        EXPECT_EQ(flictool::gifLzwBytes(indices, c.bits, expected), expected) << c.name << ": at the limit";
    }
}

TEST(FrameRanges, GifAndPngTakeOnlyTheFramesAsked)
{
    const ScratchDirectory scratch;
    const Bytes bytes = paletteChangeFlc();
    const auto input = scratch / "input.flc";
    writeBytes(input, bytes);
    const ModuleFrames expected = moduleFrames(bytes);

    const ToolRun gifRun = runTool({"gif", input.string(), (scratch / "part.gif").string(), "--frames", "3-5"});
    ASSERT_EQ(gifRun.exitStatus, 0) << gifRun.err;
    const GifAnimation gif = readGif(scratch / "part.gif");
    ASSERT_EQ(gif.frames.size(), 3u);
    EXPECT_EQ(gif.frames[0].width * gif.frames[0].height, expected.width * expected.height);
    for (size_t k = 0; k < 3; ++k) EXPECT_TRUE(gif.frames[k].canvas == expected.frames[k + 2]) << "frame " << k + 3;

    const ToolRun pngRun = runTool({"png", input.string(), (scratch / "frames").string(), "--frames", "5-"});
    ASSERT_EQ(pngRun.exitStatus, 0) << pngRun.err;
    EXPECT_EQ(scratch.entries("frames"), (std::vector<std::string>{"frame-0005.png", "frame-0006.png"}));
    EXPECT_TRUE(readPng(scratch / "frames" / "frame-0006.png").rgb() == expected.frames[5]);
}

}  // namespace

namespace {

// Each pixel of an RGB picture as a factor x factor block, the test's own way.
Rgb enlarged(const Rgb& rgb, uint32_t width, uint32_t height, uint32_t factor)
{
    Rgb out;
    for (uint32_t y = 0; y < height * factor; ++y)
        for (uint32_t x = 0; x < width * factor; ++x) {
            const size_t from = (size_t{y / factor} * width + x / factor) * 3;
            out.insert(out.end(), rgb.begin() + static_cast<std::ptrdiff_t>(from),
                       rgb.begin() + static_cast<std::ptrdiff_t>(from + 3));
        }
    return out;
}

TEST(Scale, EveryPixelBecomesABlockInEveryExport)
{
    const ScratchDirectory scratch;
    const Bytes bytes = paletteChangeFlc();
    const auto input = scratch / "input.flc";
    writeBytes(input, bytes);
    const ModuleFrames expected = moduleFrames(bytes);
    const uint32_t w = expected.width, h = expected.height;

    ASSERT_EQ(runTool({"gif", input.string(), (scratch / "big.gif").string(), "--scale", "3"}).exitStatus, 0);
    const GifAnimation gif = readGif(scratch / "big.gif");
    ASSERT_EQ(gif.frames.size(), expected.frames.size());
    EXPECT_EQ(gif.width, 3 * w);
    for (size_t k = 0; k < gif.frames.size(); ++k)
        EXPECT_TRUE(gif.frames[k].canvas == enlarged(expected.frames[k], w, h, 3)) << "GIF frame " << k + 1;

    ASSERT_EQ(runTool({"png", input.string(), (scratch / "frames").string(), "--scale", "2", "--frames", "3"}).exitStatus, 0);
    EXPECT_TRUE(readPng(scratch / "frames" / "frame-0003.png").rgb() == enlarged(expected.frames[2], w, h, 2));

    ASSERT_EQ(runTool({"sheet", input.string(), (scratch / "sheet.png").string(), "--scale", "2", "--count", "1"}).exitStatus, 0);
    EXPECT_TRUE(readPng(scratch / "sheet.png").rgb() == enlarged(expected.frames[0], w, h, 2));

    const ToolRun tooLarge = runTool({"gif", input.string(), (scratch / "huge.gif").string(), "--scale", "17"});
    EXPECT_EQ(tooLarge.exitStatus, 2);
    EXPECT_FALSE(std::filesystem::exists(scratch / "huge.gif"));
}

}  // namespace
