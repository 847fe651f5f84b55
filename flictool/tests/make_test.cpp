// flictool make: FLIC files from GIFs the tool wrote, from PNG frames and from FLIC files,
// read back through the module; and the inputs it refuses, with no output left behind.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <string>

#include "flictool/tests/module_frames.h"
#include "flictool/tests/tool_runner.h"
#include "testkit/flic_writer.h"
#include "testkit/shared_files.h"

using namespace flictest;
using namespace flictooltest;

namespace {

// A PNG through libpng's simplified writer: RGB, RGBA, or palette indices with their colours.
void writePng(const std::filesystem::path& path, uint32_t width, uint32_t height, const Bytes& pixels, uint32_t format,
              const Bytes& colourMap = {})
{
    // The struct starts zeroed and carries the version, as libpng's simplified API requires before
    // the write call; fields left alone, such as flags, stay 0.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width, image.height = height, image.format = format;
    // Three bytes make one palette entry, so 768 bytes give 256 entries. An empty map gives 0
    // entries and goes with the null pointer below, which is right for the RGB and RGBA formats.
    image.colormap_entries = static_cast<png_uint_32>(colourMap.size() / 3);
    // A row stride of 0 lets libpng work it out from the width and format, so the pixels must be
    // packed without padding. The assertion returns from this helper only: the calling test is
    // marked failed but runs on.
    ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, colourMap.empty() ? nullptr : colourMap.data()), 0)
        << image.message;
}

Bytes fileBytes(const std::filesystem::path& path) { return readFile(path); }

// A 50 x 30 FLC of five frames: a bar moving over a ramp, its palette changing in frame 3.
Bytes movingBar()
{
    Animation a;
    a.width = 50, a.height = 30, a.speed = 80;
    a.palette768.resize(768);
    // The product runs past 255 and the cast wraps it: byte 153 holds 255, byte 154 holds 256 -
    // 256 = 0.
    for (size_t i = 0; i < 768; ++i) a.palette768[i] = static_cast<uint8_t>(i * 5 / 3);
    for (uint32_t f = 0; f < 5; ++f) {
        Bytes p(50 * 30);
        // The ramp depends on the column alone, two columns to an index: columns 0 and 1 hold 0,
        // columns 48 and 49 hold 24. The bar's index 200 therefore never occurs in the background.
        for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i % 50 / 2);
        // The bar is 6 wide on rows 5 to 19 and moves 8 columns a frame, so it never overlaps its
        // last place. In the last frame, f = 4, it covers columns 32 to 37, still inside the width
        // of 50.
        for (uint32_t y = 5; y < 20; ++y)
            for (uint32_t x = 8 * f; x < 8 * f + 6; ++x) p[y * 50 + x] = 200;
        a.pictures.push_back(p);
    }
    return buildAnimation(a);
}

// Compares colours, not palette indices: moduleFrames looks each index up in its palette, so a
// file whose palette is ordered differently still passes. The counts are asserted first because
// the loop indexes both lists by the length of the original's.
void expectSameFrames(const Bytes& made, const Bytes& original)
{
    const ModuleFrames before = moduleFrames(original), after = moduleFrames(made);
    ASSERT_EQ(after.frames.size(), before.frames.size());
    for (size_t i = 0; i < before.frames.size(); ++i) EXPECT_EQ(after.frames[i], before.frames[i]) << "frame " << i + 1;
}

TEST(Make, FromTheToolsOwnGifGivesBackTheFrames)
{
    ScratchDirectory dir;
    writeBytes(dir / "bar.flc", movingBar());
    // The 80 ms delay is a whole number of the GIF's 1/100 s units, namely 8, so the trip through
    // GIF can keep it and the summary line below can be checked for exactly 80 ms.
    ASSERT_EQ(runTool({"gif", (dir / "bar.flc").string(), (dir / "bar.gif").string()}).exitStatus, 0);
    const ToolRun run = runTool({"make", (dir / "bar.gif").string(), (dir / "back.flc").string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find("5 frames of 50 x 30, FLC, 80 ms"), std::string::npos) << run.out;
    expectSameFrames(fileBytes(dir / "back.flc"), movingBar());
}

TEST(Make, SampleFilesThroughGifAndFlicComeBackExactly)
{
    FLIC_REQUIRE_SHARED_FILES();
    ScratchDirectory dir;
    // The outputs keep the same names for every sample, so each pass writes over the last one's
    // files. The exit status is checked before an output is read, so a stale file is not taken for
    // a new one.
    for (const auto& path : filesIn(sharedFlicDir() / "real")) {
        SCOPED_TRACE(path.filename().string());
        const Bytes original = readFile(path);
        // A GIF merges frames shorter than its 1/50 s; those files do not come back frame for frame.
        if (moduleFrames(original).frameDelayMs < 20) continue;
        // Files cut short have their whole frames only; the tool refuses to export the rest.
        if (runTool({"gif", path.string(), (dir / "in.gif").string()}).exitStatus != 0) continue;
        // The GIF's own delays are rounded to 1/100 s; the frames are what is compared.
        ToolRun run = runTool({"make", "--delay", "100", (dir / "in.gif").string(), (dir / "from-gif.flc").string()});
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        expectSameFrames(fileBytes(dir / "from-gif.flc"), original);
        // The second trip goes from FLIC to FLIC with no GIF between and no --delay, so here the
        // frame delay must survive as well as the pictures.
        run = runTool({"make", path.string(), (dir / "again.flic").string()});
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        const Bytes again = fileBytes(dir / "again.flic");
        expectSameFrames(again, original);
        EXPECT_EQ(moduleFrames(again).frameDelayMs, moduleFrames(original).frameDelayMs);
    }
}

TEST(Make, RgbPngFolderIsQuantisedWithANote)
{
    ScratchDirectory dir;
    std::filesystem::create_directory(dir / "frames");
    std::vector<Bytes> frames;
    for (uint32_t f = 0; f < 3; ++f) {
        // Red follows x and green follows y, so all 64 x 48 = 3072 pixels of a frame differ in
        // colour, far more than 256 palette entries can hold. No channel wraps: the largest values
        // are 252, 235 and 2 * 60 + 63 = 183.
        Bytes rgb(64 * 48 * 3);
        for (uint32_t y = 0; y < 48; ++y)
            for (uint32_t x = 0; x < 64; ++x) {
                uint8_t* p = &rgb[(y * 64 + x) * 3];
                p[0] = static_cast<uint8_t>(x * 4), p[1] = static_cast<uint8_t>(y * 5), p[2] = static_cast<uint8_t>(f * 60 + x);
            }
        writePng(dir / "frames" / ("f" + std::to_string(f) + ".png"), 64, 48, rgb, PNG_FORMAT_RGB);
        frames.push_back(rgb);
    }
    const ToolRun run = runTool({"make", (dir / "frames").string(), (dir / "out.flc").string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.err.find("note:"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("colours"), std::string::npos) << run.err;
    const ModuleFrames made = moduleFrames(fileBytes(dir / "out.flc"));
    ASSERT_EQ(made.frames.size(), 3u);
    // No --delay was given, so this pins the default for PNG input.
    EXPECT_EQ(made.frameDelayMs, 100u);
    for (size_t f = 0; f < 3; ++f) {
        // The mean absolute difference over all channel bytes, 9216 a frame. A limit of 8 steps
        // out of 255 allows for quantising but fails on swapped frames, channels or palettes that
        // shift the colours widely.
        double error = 0;
        for (size_t i = 0; i < frames[f].size(); ++i) error += std::abs(int{made.frames[f][i]} - int{frames[f][i]});
        EXPECT_LT(error / frames[f].size(), 8.0) << "frame " << f + 1 << " is far from its picture";
    }
}

TEST(Make, PngsOfFewColoursAndPalettePngsAreExact)
{
    ScratchDirectory dir;
    Bytes colours(768);
    // A falling grey ramp: i / 3 is the entry, so entry v has all three channels at 255 - v, and
    // no two entries share a colour.
    for (size_t i = 0; i < 768; ++i) colours[i] = static_cast<uint8_t>(255 - i / 3);
    std::vector<std::string> arguments{"make", "--delay", "40"};
    std::vector<Bytes> rgbFrames;
    for (uint8_t f = 0; f < 3; ++f) {
        Bytes indices(9 * 7), rgb;
        // The indices run in steps of 3 from f, 63 to a frame, the highest being 62 * 3 + 2 = 188.
        // The frames share none, which makes 189 colours in all, so a single palette can hold them
        // exactly.
        for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>(i * 3 + f);
        for (uint8_t v : indices) rgb.insert(rgb.end(), colours.begin() + 3 * v, colours.begin() + 3 * v + 3);
        // In the order given, not by name.
        const std::string name = "p" + std::to_string(9 - f) + ".png";
        // Each picture is written twice, once as palette indices and once as plain RGB of the same
        // colours, so that both kinds of input can be held to the same expected frames.
        writePng(dir / name, 9, 7, indices, PNG_FORMAT_RGB_COLORMAP, colours);
        writePng(dir / ("rgb" + name), 9, 7, rgb, PNG_FORMAT_RGB);
        arguments.push_back((dir / name).string());
        rgbFrames.push_back(rgb);
    }
    // Copied before the output path is added, so that what follows the first three words is input
    // files only. The loop starts at 3 to skip make, --delay and 40, and puts rgb before each file
    // name.
    std::vector<std::string> rgbArguments = arguments;
    for (size_t i = 3; i < rgbArguments.size(); ++i)
        rgbArguments[i] = (dir / ("rgb" + std::filesystem::path(rgbArguments[i]).filename().string())).string();
    arguments.push_back((dir / "indexed.flc").string());
    rgbArguments.push_back((dir / "rgb.flc").string());
    for (const auto& args : {arguments, rgbArguments}) {
        const ToolRun run = runTool(args);
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        // Nothing had to be approximated, so the note about colours must be absent.
        EXPECT_EQ(run.err.find("note:"), std::string::npos) << run.err;
        const ModuleFrames made = moduleFrames(fileBytes(args.back()));
        ASSERT_EQ(made.frames.size(), 3u);
        for (size_t f = 0; f < 3; ++f) EXPECT_EQ(made.frames[f], rgbFrames[f]) << args.back() << " frame " << f + 1;
    }
}

// 200 colours a frame, 400 in all: one palette cannot hold them, each frame's own can.
TEST(Make, FramesOfTooManyColoursForOnePaletteGetTheirOwn)
{
    ScratchDirectory dir;
    std::vector<Bytes> frames;
    std::vector<std::string> arguments{"make"};
    for (uint32_t f = 0; f < 2; ++f) {
        Bytes rgb(20 * 10 * 3);
        for (size_t i = 0; i < 200; ++i) {
            // Red alone tells the 200 pixels of a frame apart, and green, 0 or 100, keeps the two
            // frames from sharing a colour.
            rgb[3 * i] = static_cast<uint8_t>(i), rgb[3 * i + 1] = static_cast<uint8_t>(f * 100),
                    rgb[3 * i + 2] = static_cast<uint8_t>(7 * i);
        }
        const std::string name = "f" + std::to_string(f) + ".png";
        writePng(dir / name, 20, 10, rgb, PNG_FORMAT_RGB);
        arguments.push_back((dir / name).string());
        frames.push_back(rgb);
    }
    for (const char* mode : {"auto", "per-frame", "file"}) {
        SCOPED_TRACE(mode);
        std::vector<std::string> args = arguments;
        // The option goes in right after the subcommand, ahead of the PNG paths; the output path
        // is added last.
        args.insert(args.begin() + 1, {"--palette", mode});
        args.push_back((dir / "out.flc").string());
        const ToolRun run = runTool(args);
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        const ModuleFrames made = moduleFrames(fileBytes(dir / "out.flc"));
        ASSERT_EQ(made.frames.size(), 2u);
        // Only the single palette for the whole file has to lose colours, so only that mode must
        // print the note, and its frames are not compared exactly. The other two modes must be
        // silent and exact.
        const bool onePalette = std::string(mode) == "file";
        EXPECT_EQ(run.err.find("note:") != std::string::npos, onePalette) << run.err;
        for (size_t f = 0; f < 2 && !onePalette; ++f) EXPECT_EQ(made.frames[f], frames[f]) << "frame " << f + 1;
    }
}

TEST(Make, TransparentPixelsTakeTheIndexAsked)
{
    ScratchDirectory dir;
    Bytes rgba(4 * 4 * 4, 255);
    // Pixels 0, 3, 6, 9, 12 and 15 become fully transparent while their colour bytes stay white.
    // Ignoring alpha would thus give white there, and the check for black would fail.
    for (size_t i = 0; i < 16; i += 3) rgba[4 * i + 3] = 0;
    writePng(dir / "a.png", 4, 4, rgba, PNG_FORMAT_RGBA);
    const ToolRun run = runTool({"make", "--transparent", "7", (dir / "a.png").string(), (dir / "t.flc").string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    ModuleFrames made = moduleFrames(fileBytes(dir / "t.flc"));
    ASSERT_EQ(made.frames.size(), 1u);
    // Index 7 is black; every other pixel is white.
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(made.frames[0][3 * i], i % 3 == 0 ? 0 : 255) << "pixel " << i;
}

TEST(Make, RefusedInputsLeaveNoOutput)
{
    ScratchDirectory dir;
    std::filesystem::create_directory(dir / "empty");
    writeBytes(dir / "text.gif", Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    // Buffer sizes are width x height x 3: 12 bytes for 2 x 2, 18 for 3 x 2 and 15000 for 5000 x
    // 1.
    writePng(dir / "small.png", 2, 2, Bytes(12, 9), PNG_FORMAT_RGB);
    writePng(dir / "other.png", 3, 2, Bytes(18, 9), PNG_FORMAT_RGB);
    writePng(dir / "wide.png", 5000, 1, Bytes(15000, 9), PNG_FORMAT_RGB);
    writeBytes(dir / "bar.flc", movingBar());
    // A 10 x 10 screen whose one frame claims 65535 x 65535 pixels.
    writeBytes(dir / "huge.gif", Bytes{'G', 'I', 'F', '8',  '9',  'a',  10,   0, 10, 0, 0,    0,    0, 0x2C, 0,
                                       0,   0,   0,   0xFF, 0xFF, 0xFF, 0xFF, 0, 2,  2, 0x4C, 0x01, 0, 0x3B});
    // Status 1 goes with inputs that are missing or unusable, status 2 with options or argument
    // combinations that cannot be met. The suggested 57 comes from FLI timing in 1/70 s: 50 ms is
    // 3.5 units, and 4 units are about 57 ms.
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        const char* text;
    } cases[] = {
        {"an empty folder", {"empty"}, 1, "holds no PNG"},
        {"not an image", {"text.gif"}, 1, "not an animated GIF"},
        {"a missing file", {"missing.gif"}, 1, "no such file"},
        {"frames of two sizes", {"small.png", "other.png"}, 1, "unlike the 2 x 2"},
        {"a picture too wide", {"wide.png"}, 1, "larger than"},
        {"a GIF frame far larger than its screen", {"huge.gif"}, 1, "beyond the 4096 x 4096"},
        {"FLI with a delay it cannot keep", {"--fli", "--delay", "50", "small.png"}, 2, "give --delay 57"},
        {"directions that do not divide", {"--directions", "2", "bar.flc"}, 2, "do not make 2 directions"},
        {"several inputs not all PNG", {"small.png", "bar.flc"}, 2, "must all be PNG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments{"make"};
        // Options and their numeric values pass unchanged; anything else is taken as a name in the
        // scratch directory. An input whose name begins with a digit would therefore not get its
        // path.
        for (const std::string& a : c.arguments) arguments.push_back(a[0] == '-' || isdigit(a[0]) ? a : (dir / a).string());
        arguments.push_back((dir / "out.flc").string());
        const ToolRun run = runTool(arguments);
        EXPECT_EQ(run.exitStatus, c.status) << run.err;
        EXPECT_NE(run.err.find(c.text), std::string::npos) << run.err;
        // The cases share one directory, so an output left by one would make the later ones fail
        // too; look at the first failing case.
        EXPECT_FALSE(std::filesystem::exists(dir / "out.flc"));
    }
    for (const std::string& entry : dir.entries()) EXPECT_EQ(entry.find(".tmp"), std::string::npos) << entry;
}

// Damaged and crafted files: a clear error and nothing left, or a file of the frames that decode.
TEST(Make, HostileFlicInputsFailCleanlyOrComeBackExactly)
{
    FLIC_REQUIRE_SHARED_FILES();
    ScratchDirectory dir;
    for (const auto& path : filesIn(sharedFlicDir() / "hostile")) {
        SCOPED_TRACE(path.filename().string());
        // The input stays in the shared directory, so the scratch directory holds nothing but what
        // the tool makes. That is why a refusal can be checked by the directory being empty,
        // temporaries included.
        const ToolRun run = runTool({"make", path.string(), (dir / "out.flc").string()});
        ASSERT_TRUE(run.exitStatus == 0 || run.exitStatus == 1) << run.exitStatus << " " << run.err;
        if (run.exitStatus == 1) {
            EXPECT_FALSE(run.err.empty());
            EXPECT_TRUE(dir.entries().empty()) << "left behind: " << dir.entries().front();
        } else {
            // The comparison is of frame counts, not of pixels. Both files are opened through the
            // module, so a source that the tool accepts but the module refuses fails here as well.
            EXPECT_EQ(moduleFrames(fileBytes(dir / "out.flc")).frames.size(), moduleFrames(readFile(path)).frames.size());
            // Removed so that the next refused file finds the directory empty.
            std::filesystem::remove(dir / "out.flc");
        }
    }
}

TEST(Make, DirectionsAndStampInTheHeader)
{
    ScratchDirectory dir;
    writeBytes(dir / "bar.flc", movingBar());
    // Five frames are not two directions; the first four frames of a FLIC are, through PNGs.
    ASSERT_EQ(runTool({"png", "--frames", "1-4", (dir / "bar.flc").string(), (dir / "frames").string()}).exitStatus, 0);
    const ToolRun run = runTool({"make", "--directions", "2", "--stamp", (dir / "frames").string(), (dir / "units.flc").string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const Bytes file = fileBytes(dir / "units.flc");
    // The last field read below takes bytes 108 and 109, so the length is checked before indexing.
    ASSERT_GT(file.size(), 110u);
    // Seven 16-bit fields from byte 96, low byte first: field 6, 200, is 0xC8 at 108 and 0 at 109.
    // Four frames over 2 directions leave 2 each, and 50 and 30 match the frame size.
    const uint16_t expected[] = {2, 2, 0, 0, 50, 30, 200};
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(file[96 + 2 * i] | (file[97 + 2 * i] << 8), expected[i]) << "field " << i;
    const ModuleFrames made = moduleFrames(file);
    EXPECT_EQ(made.frames.size(), 4u);
    EXPECT_TRUE(made.stamp.has_value());
}

}  // namespace
