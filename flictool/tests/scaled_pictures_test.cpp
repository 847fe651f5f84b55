// Pictures made smaller by area averaging: thumbnails from the stamp or frame 1, and contact
// sheets whose tiles shrink to fit. Compared with a plain area average worked out here.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "flictool/host_library.h"
#include "flictool/pictures/area_scale.h"
#include "flictool/pictures/contact_sheet.h"
#include "flictool/tests/image_readback.h"
#include "flictool/tests/module_frames.h"
#include "flictool/tests/tool_runner.h"
#include "testkit/flic_writer.h"
#include "testkit/shared_files.h"

using namespace flictest;
using namespace flictooltest;

namespace {

// Each output pixel the mean of the source area it covers, in exact arithmetic.
Rgb areaAverage(const Rgb& rgb, uint32_t width, uint32_t height, uint32_t toWidth, uint32_t toHeight)
{
    const double sx = static_cast<double>(width) / toWidth, sy = static_cast<double>(height) / toHeight;
    Rgb out;
    for (uint32_t j = 0; j < toHeight; ++j) {
        for (uint32_t i = 0; i < toWidth; ++i) {
            double sum[3] = {0, 0, 0};
            for (uint32_t y = static_cast<uint32_t>(j * sy); y < height && y < (j + 1) * sy; ++y) {
                const double h = std::min<double>(y + 1, (j + 1) * sy) - std::max<double>(y, j * sy);
                for (uint32_t x = static_cast<uint32_t>(i * sx); x < width && x < (i + 1) * sx; ++x) {
                    const double w = std::min<double>(x + 1, (i + 1) * sx) - std::max<double>(x, i * sx);
                    for (int c = 0; c < 3; ++c) sum[c] += w * h * rgb[(size_t{y} * width + x) * 3 + c];
                }
            }
            for (double component : sum) out.push_back(static_cast<uint8_t>(std::lround(component / (sx * sy))));
        }
    }
    return out;
}

int largestDifference(const Rgb& a, const Rgb& b)
{
    int largest = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

// Noise in odd sizes, so that every output pixel mixes several colours unevenly.
Bytes noise(std::optional<Bytes> stampChunk)
{
    Animation animation;
    animation.width = 31;
    animation.height = 17;
    animation.palette768.resize(768);
    for (size_t i = 0; i < 768; ++i) animation.palette768[i] = static_cast<uint8_t>(i * 97 + 13);
    Bytes picture(31 * 17);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * i * 31 + i * 7);
    animation.pictures = {picture, Bytes(picture.rbegin(), picture.rend())};
    animation.stampChunk = std::move(stampChunk);
    return buildAnimation(animation);
}

Bytes noiseWithoutStamp() { return noise(std::nullopt); }
// A stamp that says it is 0 x 0: no picture, so frame 1 stands in as in the other hosts.
Bytes noiseWithAnEmptyStamp() { return noise(chunk(ChunkType::PStamp, stampPayload(0, 0, ChunkType::ByteRun, Bytes{}))); }

enum class From { Stamp, Frame1 };

struct ThumbCase {
    std::string name;
    std::function<Bytes()> bytes;
    uint32_t size;
    From from;
    uint32_t width, height;  // of the thumbnail
};

void PrintTo(const ThumbCase& value, std::ostream* out) { *out << value.name; }

class Thumbnails : public ::testing::TestWithParam<ThumbCase> {};

TEST_P(Thumbnails, StampOrFrameOneMadeSmallerToFit)
{
    const ThumbCase& param = GetParam();
    const ScratchDirectory scratch;
    const Bytes bytes = param.bytes();
    writeBytes(scratch / "input.flc", bytes);
    const ModuleFrames module = moduleFrames(bytes);
    ASSERT_FALSE(module.frames.empty());

    const ToolRun run =
        runTool({"thumb", (scratch / "input.flc").string(), (scratch / "t.png").string(), "--size", std::to_string(param.size)});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find(param.from == From::Stamp ? "postage stamp" : "frame 1"), std::string::npos) << run.out;
    const PngPicture png = readPng(scratch / "t.png");
    EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_RGB);
    ASSERT_EQ(png.width, param.width);
    ASSERT_EQ(png.height, param.height);

    const bool stamp = param.from == From::Stamp;
    ASSERT_TRUE(!stamp || module.stamp);
    const Rgb& source = stamp ? *module.stamp : module.frames[0];
    const uint32_t width = stamp ? module.stampWidth : module.width, height = stamp ? module.stampHeight : module.height;
    if (width == png.width && height == png.height) {
        EXPECT_TRUE(png.rgb() == source);
    } else {
        EXPECT_LE(largestDifference(png.rgb(), areaAverage(source, width, height, png.width, png.height)), 1);
    }
}

Bytes example() { return readFile(FLIC_EXAMPLE_PATH); }

// The example is 160 x 120 with an 80 x 60 stamp.
INSTANTIATE_TEST_SUITE_P(Thumb, Thumbnails,
                         ::testing::Values(ThumbCase{"StampAtItsOwnSize", example, 80, From::Stamp, 80, 60},
                                           ThumbCase{"StampMadeSmaller", example, 30, From::Stamp, 30, 23},
                                           ThumbCase{"FrameWhenTheStampIsTooSmall", example, 128, From::Frame1, 128, 96},
                                           ThumbCase{"FrameAsItIsWhenTheSizeIsLarger", example, 1000, From::Frame1, 160, 120},
                                           ThumbCase{"FrameOfAFileWithoutStamp", noiseWithoutStamp, 9, From::Frame1, 9, 5},
                                           ThumbCase{"FrameWhenTheStampIsEmpty", noiseWithAnEmptyStamp, 9, From::Frame1, 9, 5}),
                         [](const ::testing::TestParamInfo<ThumbCase>& info) { return info.param.name; });

// A picture of one colour stays that colour at every size: the edges are not mixed with
// anything from outside the picture.
TEST(AreaScale, OneColourStaysOneColour)
{
    flictool::FramePicture picture;
    picture.width = 160;
    picture.height = 120;
    picture.pixels.assign(size_t{picture.width} * picture.height, 5);
    picture.palette[15] = 200, picture.palette[16] = 120, picture.palette[17] = 40;
    // Sizes at which a filter whose weights are rounded gave 176, 198 or 199 for 200.
    for (const flictool::PictureSize size : {flictool::PictureSize{1, 1}, {1, 8}, {1, 15}, {3, 1}, {64, 48}, {128, 96}, {159, 119}}) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        const flictool::RgbPicture scaled = flictool::scaleDownByArea(picture, size);
        ASSERT_EQ(scaled.rgb.size(), size_t{size.width} * size.height * 3);
        for (size_t i = 0; i < scaled.rgb.size(); i += 3)
            ASSERT_EQ(
                Rgb(scaled.rgb.begin() + static_cast<std::ptrdiff_t>(i), scaled.rgb.begin() + static_cast<std::ptrdiff_t>(i + 3)),
                (Rgb{200, 120, 40}))
                << "pixel " << i / 3;
    }
}

struct TileCase {
    std::string name;
    flictool::PictureSize picture;
    uint32_t tiles, columns;
};

void PrintTo(const TileCase& value, std::ostream* out) { *out << value.name; }

class SheetTiles : public ::testing::TestWithParam<TileCase> {};

// The largest tiles of the picture's shape with which the sheet stays within the limit.
TEST_P(SheetTiles, LargestThatFit)
{
    const TileCase& param = GetParam();
    const uint64_t limit = flictool::Animation::MaxPixels;
    const flictool::PictureSize tile = flictool::tileSizeToFit(param.picture, param.tiles, param.columns, limit);
    EXPECT_LE(flictool::ContactSheet::pixels(tile, param.tiles, param.columns), limit);
    EXPECT_LE(tile.width, param.picture.width);
    EXPECT_LE(tile.height, param.picture.height);
    if (tile.width == param.picture.width && tile.height == param.picture.height) return;
    const double shape = static_cast<double>(param.picture.width) / param.picture.height;
    EXPECT_NEAR(static_cast<double>(tile.width) / tile.height, shape, shape / std::min(tile.width, tile.height) + 1e-9);
    // One pixel more on the longer side no longer fits.
    const flictool::PictureSize larger =
        tile.width >= tile.height
            ? flictool::PictureSize{tile.width + 1, static_cast<uint32_t>(std::lround((tile.width + 1) / shape))}
            : flictool::PictureSize{static_cast<uint32_t>(std::lround((tile.height + 1) * shape)), tile.height + 1};
    EXPECT_GT(flictool::ContactSheet::pixels(larger, param.tiles, param.columns), limit);
}

INSTANTIATE_TEST_SUITE_P(Sheet, SheetTiles,
                         ::testing::Values(TileCase{"SmallPictureKeepsItsSize", {320, 200}, 16, 4},
                                           TileCase{"ExactlyAtTheLimit", {4096, 4096}, 1, 1},
                                           TileCase{"WidePictures", {4096, 2048}, 2, 2},
                                           TileCase{"TallPicturesInOneRow", {300, 4000}, 16, 16},
                                           TileCase{"ManyTiles", {4096, 4096}, 4096, 64}),
                         [](const ::testing::TestParamInfo<TileCase>& info) { return info.param.name; });

// Pictures too large for 1:1 tiles give a sheet of smaller tiles, frames in order, instead of
// an error. (How much smaller is the tile test's; this one stays near the limit to stay cheap.)
TEST(LargeSheet, TilesShrinkToFit)
{
    const ScratchDirectory scratch;
    const uint32_t width = 4096, height = 2048;
    Animation animation;
    animation.width = width;
    animation.height = height;
    animation.palette768 = Bytes(768, 0);
    const uint8_t colours[5][3] = {{0, 0, 0}, {200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {220, 220, 40}};
    for (int i = 1; i < 5; ++i) std::copy(colours[i], colours[i] + 3, animation.palette768.begin() + i * 3);
    Bytes leftRight(size_t{width} * height), topBottom(size_t{width} * height);
    for (size_t i = 0; i < leftRight.size(); ++i) {
        leftRight[i] = i % width < width / 2 ? 1 : 2;
        topBottom[i] = i / width < height / 2 ? 3 : 4;
    }
    animation.pictures = {leftRight, topBottom};
    writeBytes(scratch / "large.flc", buildAnimation(animation));

    const ToolRun run = runTool({"sheet", (scratch / "large.flc").string(), (scratch / "sheet.png").string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const PngPicture png = readPng(scratch / "sheet.png");
    EXPECT_LE(uint64_t{png.width} * png.height, flictool::Animation::MaxPixels);
    // Two tiles side by side, of the pictures' shape.
    const uint32_t tileWidth = (png.width - flictool::ContactSheet::Gap) / 2, tileHeight = png.height;
    EXPECT_LT(tileWidth, width);
    EXPECT_NEAR(static_cast<double>(tileWidth) / tileHeight, 2.0, 0.01);
    const Rgb rgb = png.rgb();
    auto colourAt = [&](uint32_t tile, double x, double y) {
        const size_t at = (size_t{static_cast<uint32_t>(y * tileHeight)} * png.width +
                           tile * (tileWidth + flictool::ContactSheet::Gap) + static_cast<uint32_t>(x * tileWidth)) *
                          3;
        return Rgb(rgb.begin() + static_cast<std::ptrdiff_t>(at), rgb.begin() + static_cast<std::ptrdiff_t>(at + 3));
    };
    auto colour = [&](int index) { return Rgb(colours[index], colours[index] + 3); };
    EXPECT_EQ(colourAt(0, 0.25, 0.5), colour(1));
    EXPECT_EQ(colourAt(0, 0.75, 0.5), colour(2));
    EXPECT_EQ(colourAt(1, 0.5, 0.25), colour(3));
    EXPECT_EQ(colourAt(1, 0.5, 0.75), colour(4));
}

}  // namespace

namespace {

// --fit WxH: pictures made smaller to fit the box by area averaging, never larger. PNG and WebP
// frames hold the means (PNG as RGB); GIF takes each mean's nearest colour of the frame's
// palette; a sheet fits the box as a whole.
TEST(Fit, PicturesAreTheAreaMeansWithinTheBox)
{
    const ScratchDirectory scratch;
    const Bytes example = readFile(FLIC_EXAMPLE_PATH);  // 160 x 120
    writeBytes(scratch / "example.flc", example);
    const ModuleFrames module = moduleFrames(example);
    const std::string in = (scratch / "example.flc").string();

    ASSERT_EQ(runTool({"png", in, (scratch / "frames").string(), "--fit", "64x64", "--frames", "1-3"}).exitStatus, 0);
    for (uint32_t k = 1; k <= 3; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%04u.png", k);
        const PngPicture png = readPng(scratch / "frames" / name);
        EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_RGB);
        ASSERT_EQ(png.width, 64u);
        ASSERT_EQ(png.height, 48u);
        EXPECT_LE(largestDifference(png.rgb(), areaAverage(module.frames[k - 1], 160, 120, 64, 48)), 1) << name;
    }
    ASSERT_EQ(runTool({"webp", in, (scratch / "out.webp").string(), "--fit", "64x64", "--frames", "1-3"}).exitStatus, 0);
    const WebpAnimation webp = readWebp(scratch / "out.webp");
    ASSERT_EQ(webp.width, 64u);
    ASSERT_EQ(webp.height, 48u);
    for (size_t k = 0; k < webp.frames.size(); ++k)
        EXPECT_LE(largestDifference(webp.frames[k].canvas, areaAverage(module.frames[k], 160, 120, 64, 48)), 1) << k;

    ASSERT_EQ(runTool({"sheet", in, (scratch / "sheet.png").string(), "--fit", "200x150"}).exitStatus, 0);
    const PngPicture sheet = readPng(scratch / "sheet.png");
    EXPECT_LE(sheet.width, 200u);
    EXPECT_LE(sheet.height, 150u);

    // Never larger: the file's own pictures, as palette PNGs.
    ASSERT_EQ(runTool({"png", in, (scratch / "same").string(), "--fit", "1000x1000", "--frames", "2"}).exitStatus, 0);
    const PngPicture same = readPng(scratch / "same" / "frame-0002.png");
    EXPECT_EQ(same.colourType, PNG_COLOR_TYPE_PALETTE);
    EXPECT_TRUE(same.rgb() == module.frames[1]);

    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"--fit", "0x5"}, {"--fit", "64"}, {"--fit", "64x64", "--scale", "2"}}) {
        std::vector<std::string> arguments{"png", in, (scratch / "x").string()};
        arguments.insert(arguments.end(), wrong.begin(), wrong.end());
        EXPECT_EQ(runTool(arguments).exitStatus, 2) << wrong[1];
    }
}

// Sizes at the extremes keep a row or a column, and a mean half-way between two levels
// rounds to the nearest, up: a black and white checkerboard at half size is 128 throughout.
TEST(Fit, ThinPicturesAndHalfwayMeans)
{
    struct Case {
        const char* name;
        uint32_t width, height;
        std::vector<std::string> command;  // after the input; the PNG written is "out.png" or "out/frame-0001.png"
        uint32_t toWidth, toHeight;
        bool halfway;  // every sample of the result is 128
    };
    const std::vector<Case> cases = {
        {"2000 x 2 into 64 x 64", 2000, 2, {"png", "out", "--fit", "64x64"}, 64, 1, false},
        {"2 x 2000 into 64 x 64", 2, 2000, {"png", "out", "--fit", "64x64"}, 1, 64, false},
        {"a checkerboard at half size by --fit", 16, 16, {"png", "out", "--fit", "8x8"}, 8, 8, true},
        {"a checkerboard at half size by thumb", 16, 16, {"thumb", "out.png", "--size", "8"}, 8, 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScratchDirectory scratch;
        Animation animation;
        animation.width = c.width;
        animation.height = c.height;
        animation.palette768 = Bytes(768, 0);
        std::fill_n(animation.palette768.begin() + 3, 3, 255);  // 1: white
        Bytes checker(size_t{c.width} * c.height);
        for (size_t i = 0; i < checker.size(); ++i) checker[i] = static_cast<uint8_t>(((i % c.width) + (i / c.width)) % 2);
        animation.pictures = {checker};
        animation.ringFrame = false;
        writeBytes(scratch / "in.flc", buildAnimation(animation));

        std::vector<std::string> arguments{c.command[0], (scratch / "in.flc").string(), (scratch / c.command[1]).string()};
        arguments.insert(arguments.end(), c.command.begin() + 2, c.command.end());
        const ToolRun run = runTool(arguments);
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        const PngPicture png = readPng(c.command[0] == "thumb" ? scratch / "out.png" : scratch / "out" / "frame-0001.png");
        EXPECT_EQ(png.width, c.toWidth);
        EXPECT_EQ(png.height, c.toHeight);
        if (c.halfway) {
            EXPECT_TRUE(png.rgb() == Rgb(size_t{c.toWidth} * c.toHeight * 3, 128));
        }
    }
}

// A black and white checkerboard made half as large is grey throughout: in a GIF, the
// palette's grey, the nearest colour to each mean.
TEST(Fit, GifTakesThePalettesNearestColour)
{
    const ScratchDirectory scratch;
    Animation animation;
    animation.width = 16;
    animation.height = 16;
    animation.speed = 100;
    animation.palette768 = Bytes(768, 0);
    std::fill_n(animation.palette768.begin() + 3, 3, 255);  // 1: white
    std::fill_n(animation.palette768.begin() + 6, 3, 120);  // 2: grey
    std::fill_n(animation.palette768.begin() + 9, 3, 200);  // 3: light grey
    Bytes checker(256);
    for (size_t i = 0; i < checker.size(); ++i) checker[i] = static_cast<uint8_t>(((i % 16) + (i / 16)) % 2);
    animation.pictures = {checker, checker};
    writeBytes(scratch / "checker.flc", buildAnimation(animation));

    ASSERT_EQ(runTool({"gif", (scratch / "checker.flc").string(), (scratch / "out.gif").string(), "--fit", "8x8"}).exitStatus, 0);
    const GifAnimation gif = readGif(scratch / "out.gif");
    ASSERT_EQ(gif.width, 8u);
    ASSERT_EQ(gif.height, 8u);
    EXPECT_TRUE(gif.frames[0].canvas == Rgb(8 * 8 * 3, 120));
}

}  // namespace
