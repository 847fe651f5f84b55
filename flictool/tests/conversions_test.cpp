// The conversions users ask for: how often and how fast an animation plays, lossy WebP, the
// frame records past the header's count, YUV4MPEG2 for video encoders, and the pixel aspect,
// recorded or made square.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numeric>
#include <sstream>
#include <string>

#include "flictool/tests/image_readback.h"
#include "flictool/tests/module_frames.h"
#include "flictool/tests/solid_frames.h"
#include "flictool/tests/tool_runner.h"
#include "testkit/flic_writer.h"
#include "testkit/shared_files.h"

using namespace flictest;
using namespace flictooltest;

namespace {

constexpr uint32_t Width = 8, Height = 5;

// Four frames of moving noise; speed in the file's unit, the pixel aspect as the header says it.
FlicFile fourFrames(bool flc, uint32_t speed, uint16_t aspectX = 1, uint16_t aspectY = 1)
{
    Animation animation;
    animation.flc = flc;
    animation.width = Width;
    animation.height = Height;
    animation.speed = speed;
    animation.ringFrame = false;
    for (int i = 0; i < 256; ++i)
        for (const int c : {i, (i * 5) & 255, 255 - i}) animation.palette768.push_back(static_cast<uint8_t>(c));
    for (uint32_t k = 0; k < 4; ++k) {
        Bytes picture(Width * Height);
        for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>((i * 37 + k * 11) * 7);
        animation.pictures.push_back(picture);
    }
    FlicFile file = animationFile(animation);
    file.aspectX = aspectX;
    file.aspectY = aspectY;
    return file;
}

std::string slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Conversions : public ::testing::Test {
protected:
    std::string input(const FlicFile& file, const std::string& name = "in.flc")
    {
        writeBytes(scratch_ / name, file.build());
        return (scratch_ / name).string();
    }
    std::string path(const std::string& name) const { return (scratch_ / name).string(); }
    void expectRun(const std::vector<std::string>& arguments)
    {
        const ToolRun run = runTool(arguments);
        ASSERT_EQ(run.exitStatus, 0) << run.err;
    }
    ScratchDirectory scratch_;
};

// --loop N plays N times in all: GIF counts the repeats after the first play (none: no block),
// WebP the plays.
TEST_F(Conversions, LoopCountsThePlays)
{
    const std::string in = input(fourFrames(true, 100));
    struct Case {
        std::vector<std::string> loop;
        int gifRepeats;
        uint32_t webpLoops;
    };
    for (const Case& c : {Case{{}, 0, 0}, Case{{"--loop", "0"}, 0, 0}, Case{{"--loop", "1"}, -1, 1}, Case{{"--loop", "3"}, 2, 3}}) {
        SCOPED_TRACE(c.loop.empty() ? "default" : c.loop[1]);
        std::vector<std::string> gif{"gif", in, path("out.gif")}, webp{"webp", in, path("out.webp")};
        gif.insert(gif.end(), c.loop.begin(), c.loop.end());
        webp.insert(webp.end(), c.loop.begin(), c.loop.end());
        expectRun(gif);
        expectRun(webp);
        EXPECT_EQ(readGif(path("out.gif")).loopRepeats, c.gifRepeats);
        EXPECT_EQ(readWebp(path("out.webp")).loopCount, c.webpLoops);
    }
    EXPECT_EQ(runTool({"gif", in, path("x.gif"), "--loop", "-1"}).exitStatus, 2);
}

// --speed F divides every delay by F, in every timed output.
TEST_F(Conversions, SpeedDividesTheDelays)
{
    const std::string flc = input(fourFrames(true, 100), "flc.flc");  // 100 ms
    const std::string fli = input(fourFrames(false, 7), "fli.flc");   // 7/70 s: 100 ms
    for (const auto& [speed, hundredths, rate] :
         {std::tuple<std::string, int, std::string>{"2", 5, "F20:1"}, {"0.5", 20, "F5:1"}, {"1", 10, "F10:1"}}) {
        SCOPED_TRACE(speed);
        for (const std::string& in : {flc, fli}) {
            expectRun({"gif", in, path("out.gif"), "--speed", speed});
            for (const GifFrame& frame : readGif(path("out.gif")).frames) EXPECT_EQ(frame.delayHundredths, hundredths);
            expectRun({"webp", in, path("out.webp"), "--speed", speed});
            const WebpAnimation webp = readWebp(path("out.webp"));
            EXPECT_EQ(webp.frames.back().endMs, 4 * hundredths * 10);
            expectRun({"y4m", in, path("out.y4m"), "--speed", speed});
            EXPECT_NE(slurp(path("out.y4m")).substr(0, 64).find(" " + rate + " "), std::string::npos);
        }
    }
    for (const std::string wrong : {"0", "-1", "101", "fast"})
        EXPECT_EQ(runTool({"gif", flc, path("x.gif"), "--speed", wrong}).exitStatus, 2) << wrong;
}

// Lossless by default (every pixel exact); --quality Q makes a lossy WebP, close but smaller,
// and smaller still at quality 0.
TEST_F(Conversions, WebpQualityIsLossy)
{
    const Bytes example = readFile(FLIC_EXAMPLE_PATH);
    writeBytes(scratch_ / "example.flc", example);
    const ModuleFrames module = moduleFrames(example);
    expectRun({"webp", path("example.flc"), path("lossless.webp")});
    const ToolRun lossyRun = runTool({"webp", path("example.flc"), path("lossy.webp"), "--quality", "60"});
    ASSERT_EQ(lossyRun.exitStatus, 0) << lossyRun.err;
    EXPECT_NE(lossyRun.out.find(", lossy at quality 60\n"), std::string::npos) << lossyRun.out;
    EXPECT_NE(slurp(path("lossless.webp")).find("VP8L"), std::string::npos);
    const std::string lossyBytes = slurp(path("lossy.webp"));
    EXPECT_EQ(lossyBytes.find("VP8L"), std::string::npos);
    EXPECT_NE(lossyBytes.find("VP8 "), std::string::npos);
    EXPECT_LT(lossyBytes.size(), slurp(path("lossless.webp")).size());
    const WebpAnimation lossless = readWebp(path("lossless.webp")), lossy = readWebp(path("lossy.webp"));
    EXPECT_TRUE(lossless.frames[0].canvas == module.frames[0]);
    ASSERT_EQ(lossy.frames[0].canvas.size(), module.frames[0].size());
    EXPECT_FALSE(lossy.frames[0].canvas == module.frames[0]);
    double error = 0;
    for (size_t i = 0; i < module.frames[0].size(); ++i) error += std::abs(int{lossy.frames[0].canvas[i]} - int{module.frames[0][i]});
    EXPECT_LT(error / static_cast<double>(module.frames[0].size()), 8.0) << "mean error per sample";
    // Quality 0 is the lowest lossy quality, not "unset".
    const ToolRun lowest = runTool({"webp", path("example.flc"), path("q0.webp"), "--quality", "0"});
    ASSERT_EQ(lowest.exitStatus, 0) << lowest.err;
    EXPECT_NE(lowest.out.find(", lossy at quality 0\n"), std::string::npos) << lowest.out;
    const std::string lowestBytes = slurp(path("q0.webp"));
    EXPECT_EQ(lowestBytes.find("VP8L"), std::string::npos);
    EXPECT_NE(lowestBytes.find("VP8 "), std::string::npos);
    EXPECT_LT(lowestBytes.size(), lossyBytes.size());
    EXPECT_EQ(runTool({"webp", path("example.flc"), path("x.webp"), "--quality", "101"}).exitStatus, 2);
}

// A header that counts 3 frames before 5 records: --all-records exports all 5, as the module
// serves them when the header counts them.
TEST_F(Conversions, AllRecordsExportsThosePastTheCount)
{
    FlicFile file = fourFrames(true, 100);
    file.frames.push_back(file.frames[1]);  // a fifth record
    FlicFile counted = file;
    file.frameCountOverride = 3;
    const std::string in = input(file);
    const ModuleFrames module = moduleFrames(counted.build());
    ASSERT_EQ(module.frames.size(), 5u);

    expectRun({"gif", in, path("three.gif")});
    EXPECT_EQ(readGif(path("three.gif")).frames.size(), 3u);
    expectRun({"gif", in, path("all.gif"), "--all-records"});
    const GifAnimation all = readGif(path("all.gif"));
    ASSERT_EQ(all.frames.size(), 5u);
    for (size_t k = 0; k < 5; ++k) EXPECT_TRUE(all.frames[k].canvas == module.frames[k]) << "frame " << k + 1;
    expectRun({"png", in, path("frames"), "--all-records"});
    EXPECT_EQ(scratch_.entries("frames").size(), 5u);
    EXPECT_TRUE(readPng(scratch_ / "frames" / "frame-0005.png").rgb() == module.frames[4]);

    // With nothing past the count, the ring frame stays the way back to frame 1.
    Animation ring;
    ring.width = Width;
    ring.height = Height;
    ring.palette768 = Bytes(768, 40);
    ring.pictures = {Bytes(Width * Height, 1), Bytes(Width * Height, 2)};
    writeBytes(scratch_ / "ring.flc", buildAnimation(ring));
    expectRun({"gif", path("ring.flc"), path("ring.gif"), "--all-records"});
    EXPECT_EQ(readGif(path("ring.gif")).frames.size(), 2u);

    const ToolRun info = runTool({"info", in});
    EXPECT_NE(info.out.find("frame records: 5: 2 beyond the header's 3 (exported with --all-records)"), std::string::npos) << info.out;
}

// --all-records exports every record in order, whatever the header counts and whether a ring
// frame stands among them; flags other than 3 are no ring frame, for info as for the export.
// Each export is checked against the module's frames of the same records under a header that
// counts them all, with no ring frame.
TEST_F(Conversions, AllRecordsExportsEveryRecordInOrder)
{
    const FlicFile four = fourFrames(true, 100);
    // n records: the four frames, then their deltas round and round.
    const auto records = [&](size_t n) {
        FlicFile file = four;
        while (file.frames.size() < n) file.frames.push_back(four.frames[1 + (file.frames.size() - 1) % 3]);
        return file;
    };
    const auto counting = [](FlicFile file, uint16_t frames, uint16_t flags) {
        file.frameCountOverride = frames;
        file.flags = flags;
        return file;
    };
    // Four frames, a ring frame back to frame 1, and two records after it.
    FlicFile ringAmid = four;
    ringAmid.ring = four.frames[1];
    ringAmid.trailer = four.frames[2].build();
    append(ringAmid.trailer, four.frames[3].build());
    FlicFile ringAmidCounted = four;
    for (const size_t k : {1, 2, 3}) ringAmidCounted.frames.push_back(four.frames[k]);

    struct Case {
        const char* name;
        FlicFile file;
        FlicFile counted;  // the same records, all counted, no ring frame
    };
    const std::vector<Case> cases = {
        {"three counted of five", counting(records(5), 3, 0), records(5)},
        {"flags 1, three counted of five", counting(records(5), 3, 1), records(5)},
        {"flags 2, three counted of five", counting(records(5), 3, 2), records(5)},
        {"three counted of 300", counting(records(300), 3, 0), records(300)},
        {"a ring frame, then two records", ringAmid, ringAmidCounted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = input(c.file);
        const ModuleFrames module = moduleFrames(c.counted.build());
        ASSERT_EQ(module.frames.size(), c.counted.frames.size());
        expectRun({"gif", in, path("all.gif"), "--all-records"});
        const GifAnimation all = readGif(path("all.gif"));
        ASSERT_EQ(all.frames.size(), module.frames.size());
        for (size_t k = 0; k < all.frames.size(); ++k) EXPECT_TRUE(all.frames[k].canvas == module.frames[k]) << "frame " << k + 1;
    }

    // info reads flags 1 and 2 as it reads 0, with records past the count and without.
    for (const FlicFile& file : {counting(records(5), 3, 0), counting(records(4), 4, 0)}) {
        const ToolRun plain = runTool({"info", input(file, "flags.flc")});
        for (const uint16_t flags : {1, 2}) {
            const ToolRun flagged = runTool({"info", input(counting(file, *file.frameCountOverride, flags), "flags.flc")});
            EXPECT_EQ(flagged.exitStatus, plain.exitStatus) << "flags " << flags;
            EXPECT_EQ(flagged.out, plain.out) << "flags " << flags;
        }
    }
}

struct Y4m {
    std::string header;
    uint32_t width = 0, height = 0;
    std::vector<Rgb> frames;  // back to RGB
};

// Reads the stream as an encoder would and turns each frame back into RGB with BT.601 in the
// limited range, the inverse of what the header says was written.
Y4m readY4m(const std::string& bytes)
{
    Y4m stream;
    const size_t end = bytes.find('\n');
    stream.header = bytes.substr(0, end);
    std::istringstream words(stream.header);
    for (std::string word; words >> word;) {
        if (word[0] == 'W') stream.width = static_cast<uint32_t>(std::stoul(word.substr(1)));
        if (word[0] == 'H') stream.height = static_cast<uint32_t>(std::stoul(word.substr(1)));
    }
    const size_t pixels = size_t{stream.width} * stream.height;
    for (size_t at = end + 1; at < bytes.size();) {
        EXPECT_EQ(bytes.compare(at, 6, "FRAME\n"), 0) << "at byte " << at;
        at += 6;
        if (at + pixels * 3 > bytes.size()) {
            ADD_FAILURE() << "a frame cut short";
            break;
        }
        Rgb rgb;
        for (size_t i = 0; i < pixels; ++i) {
            const double y = (bytes[at + i] & 0xFF) - 16.0, pb = (bytes[at + pixels + i] & 0xFF) - 128.0,
                         pr = (bytes[at + 2 * pixels + i] & 0xFF) - 128.0;
            const double luma = y * 255 / 219, blue = pb * 255 / 224, red = pr * 255 / 224;
            for (const double value : {luma + 1.402 * red, luma - 0.344136 * blue - 0.714136 * red, luma + 1.772 * blue})
                rgb.push_back(static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)));
        }
        stream.frames.push_back(rgb);
        at += pixels * 3;
    }
    return stream;
}

int largestDifference(const Rgb& a, const Rgb& b)
{
    if (a.size() != b.size()) return 256;
    int largest = 0;
    for (size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::abs(int{a[i]} - int{b[i]}));
    return largest;
}

// The exact rate as a fraction, the aspect of one pixel, 4:4:4 in the limited range; every
// frame within 2 levels of the module's once turned back.
TEST_F(Conversions, Y4mCarriesTheExactRateAndFrames)
{
    const std::string in = input(fourFrames(false, 3, 6, 5));
    const ModuleFrames module = moduleFrames(fourFrames(false, 3, 6, 5).build());
    const ToolRun run = runTool({"y4m", in, "-"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const Y4m stream = readY4m(run.out);
    EXPECT_EQ(stream.header, "YUV4MPEG2 W8 H5 F70:3 Ip A5:6 C444 XCOLORRANGE=LIMITED XCOLORMATRIX=BT601 XYSCSS=444");
    ASSERT_EQ(stream.frames.size(), 4u);
    for (size_t k = 0; k < 4; ++k) EXPECT_LE(largestDifference(stream.frames[k], module.frames[k]), 2) << "frame " << k + 1;
    EXPECT_NE(run.err.find("wrote -: frames 1-4, 8 x 5 at 70:3 frames a second"), std::string::npos) << run.err;
}

bool haveFfmpeg()
{
    try {
        return runProgram("ffmpeg", {"-version"}).exitStatus == 0 && runProgram("ffprobe", {"-version"}).exitStatus == 0;
    } catch (const std::exception&) {
        return false;
    }
}

// ffmpeg reads every sample file's stream at the file's exact rate, every frame there, and
// its pictures converted back to RGB are within 2 levels of the module's.
TEST(Y4mThroughFfmpeg, EverySampleFileKeepsItsRateAndFrames)
{
    FLIC_REQUIRE_SHARED_FILES();
    if (!haveFfmpeg()) {
        if (std::getenv("CI") != nullptr) FAIL() << "ffmpeg and ffprobe are needed (scripts/setup.sh installs them)";
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    const ScratchDirectory scratch;
    for (const auto& file : filesIn(sharedFlicDir() / "real")) {
        SCOPED_TRACE(file.filename().string());
        const Bytes bytes = readFile(file);
        const ModuleFrames module = moduleFrames(bytes);
        const auto stream = scratch / "stream.y4m";
        const ToolRun run = runTool({"y4m", file.string(), stream.string()});
        ASSERT_EQ(run.exitStatus, 0) << run.err;

        const bool flc = (bytes[4] | (bytes[5] << 8)) == 0xAF12;
        const uint64_t speed = bytes[16] | (bytes[17] << 8) | (uint64_t{bytes[18]} << 16);
        const uint64_t ticks = flc ? speed * 7 : speed * 100;
        const uint64_t divisor = std::gcd(uint64_t{7000}, ticks == 0 ? 70 : ticks);
        const std::string rate = ticks == 0 ? "100/1" : std::to_string(7000 / divisor) + "/" + std::to_string(ticks / divisor);
        const ToolRun probe =
            runProgram("ffprobe", {"-v", "error", "-f", "yuv4mpegpipe", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                   "stream=r_frame_rate,nb_read_frames", "-of", "default=nw=1", stream.string()});
        ASSERT_EQ(probe.exitStatus, 0) << probe.err;
        EXPECT_NE(probe.out.find("r_frame_rate=" + rate + "\n"), std::string::npos) << probe.out;
        EXPECT_NE(probe.out.find("nb_read_frames=" + std::to_string(module.frames.size()) + "\n"), std::string::npos) << probe.out;

        const auto raw = scratch / "frames.rgb";
        const ToolRun decode =
            runProgram("ffmpeg", {"-v", "error", "-y", "-f", "yuv4mpegpipe", "-i", stream.string(), "-f", "rawvideo", "-pix_fmt",
                                  "rgb24", "-sws_flags", "accurate_rnd+full_chroma_int", raw.string()});
        ASSERT_EQ(decode.exitStatus, 0) << decode.err;
        const std::string rgb = slurp(raw);
        const size_t frameBytes = size_t{module.width} * module.height * 3;
        ASSERT_EQ(rgb.size(), frameBytes * module.frames.size());
        int largest = 0;
        for (size_t k = 0; k < module.frames.size(); ++k)
            largest = std::max(largest, largestDifference(Rgb(rgb.begin() + static_cast<std::ptrdiff_t>(k * frameBytes),
                                                              rgb.begin() + static_cast<std::ptrdiff_t>((k + 1) * frameBytes)),
                                                          module.frames[k]));
        EXPECT_LE(largest, 2);
    }
}

// The file's pixel aspect is recorded where the format has a place for it: PNG's pHYs, GIF's
// aspect byte ((byte + 15) / 64 = width / height of a pixel), Y4M's A. Square pixels, or a file
// that does not say, record nothing.
TEST_F(Conversions, PixelAspectIsRecorded)
{
    struct Case {
        uint16_t x, y;
        std::vector<uint32_t> physical;
        int gifByte;
        std::string y4m;
    };
    for (const Case& c : {Case{6, 5, {6, 5, 0}, 38, "A5:6"}, Case{5, 6, {5, 6, 0}, 62, "A6:5"}, Case{1, 1, {}, 0, "A1:1"},
                          Case{0, 0, {}, 0, "A1:1"}}) {
        SCOPED_TRACE(std::to_string(c.x) + ":" + std::to_string(c.y));
        const std::string in = input(fourFrames(true, 100, c.x, c.y));
        expectRun({"png", in, path("frames")});
        EXPECT_EQ(readPng(scratch_ / "frames" / "frame-0001.png").physical, c.physical);
        expectRun({"sheet", in, path("sheet.png")});
        EXPECT_EQ(readPng(path("sheet.png")).physical, c.physical);
        expectRun({"gif", in, path("out.gif")});
        EXPECT_EQ(readGif(path("out.gif")).aspectByte, c.gifByte);
        expectRun({"y4m", in, path("out.y4m")});
        EXPECT_NE(slurp(path("out.y4m")).substr(0, 80).find(" " + c.y4m + " "), std::string::npos);
    }
}

// --square-pixels adds rows for pixels taller than wide (6:5) and columns for wider ones, each
// a copy of the row or column under it, and then records square pixels.
TEST_F(Conversions, SquarePixelsAddRowsOrColumns)
{
    struct Case {
        uint16_t x, y;
        uint32_t width, height;
    };
    for (const Case& c : {Case{6, 5, 8, 6}, Case{5, 6, 10, 5}, Case{1, 1, 8, 5}}) {
        SCOPED_TRACE(std::to_string(c.x) + ":" + std::to_string(c.y));
        const FlicFile file = fourFrames(true, 100, c.x, c.y);
        const std::string in = input(file);
        const ModuleFrames module = moduleFrames(file.build());
        expectRun({"png", in, path("frames"), "--square-pixels"});
        const PngPicture png = readPng(scratch_ / "frames" / "frame-0002.png");
        ASSERT_EQ(png.width, c.width);
        ASSERT_EQ(png.height, c.height);
        EXPECT_TRUE(png.physical.empty());
        const Rgb rgb = png.rgb();
        for (uint32_t y = 0; y < c.height; ++y)
            for (uint32_t x = 0; x < c.width; ++x) {
                const uint32_t sx = (2 * x + 1) * Width / (2 * c.width), sy = (2 * y + 1) * Height / (2 * c.height);
                for (size_t s = 0; s < 3; ++s)
                    ASSERT_EQ(rgb[(size_t{y} * c.width + x) * 3 + s], module.frames[1][(size_t{sy} * Width + sx) * 3 + s])
                        << x << "," << y;
            }
        expectRun({"gif", in, path("out.gif"), "--square-pixels", "--scale", "2"});
        const GifAnimation gif = readGif(path("out.gif"));
        EXPECT_EQ(gif.width, 2 * c.width);
        EXPECT_EQ(gif.height, 2 * c.height);
        EXPECT_EQ(gif.aspectByte, 0);
    }
}

// A side that the format cannot hold is refused with the limit named and nothing written, GIF's
// 16 bits and libpng's million pixels as WebP's 16383; a side at the limit is written whole.
TEST_F(Conversions, EveryWriterRefusesASideItsFormatCannotHold)
{
    struct Case {
        std::string name;
        uint32_t width, height;
        uint16_t aspectX, aspectY;
        std::vector<std::string> options;  // the subcommand and its options, before IN OUT
        std::string refusal;               // empty: written
    };
    const std::string gif = "GIF takes at most 65535 pixels a side";
    for (const Case& c :
         {Case{"GifScaledPastIt", 4096, 1, 1, 1, {"gif", "--scale", "16"}, gif + ", the pictures are 65536 x 16"},
          Case{"GifMadeSquarePastIt", 16, 16, 4096, 1, {"gif", "--square-pixels"}, gif + ", the pictures are 16 x 65536"},
          Case{"GifOnePastIt", 65535, 2, 1, 1, {"gif", "--scale", "2"}, gif + ", the pictures are 131070 x 4"},
          Case{"GifAtIt", 65535, 1, 1, 1, {"gif"}, ""},
          Case{"PngPastAMillion", 65535, 1, 1, 1, {"png", "--scale", "16"}, "PNG takes at most 1000000 pixels a side"},
          Case{"WebpPastIt", 8192, 1, 1, 1, {"webp", "--scale", "2"}, "WebP takes at most 16383 pixels a side"}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(scratch_ / "out");
        flictest::Animation animation = solidFrames(c.width, c.height, {1, 2}, 40);
        FlicFile file = animationFile(animation);
        file.aspectX = c.aspectX;
        file.aspectY = c.aspectY;
        std::vector<std::string> arguments = c.options;
        arguments.push_back(input(file));
        arguments.push_back(path("out"));
        const ToolRun run = runTool(arguments);
        if (c.refusal.empty()) {
            ASSERT_EQ(run.exitStatus, 0) << run.err;
            EXPECT_EQ(readGif(path("out")).width, c.width);
            continue;
        }
        EXPECT_EQ(run.exitStatus, 2) << run.err;
        EXPECT_EQ(run.err.rfind("flictool: " + path("out"), 0), 0u) << run.err;
        EXPECT_NE(run.err.find(": cannot write it: " + c.refusal), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(scratch_ / "out"));
    }
}

}  // namespace
