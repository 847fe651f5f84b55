// Files made by the encoder, read back through libflic and the module: every frame, palette,
// delay and the way back to frame 1 exact, and the compatibility rules kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "capi/flic.h"
#include "format/flic_format.h"
#include "testkit/flic_writer.h"
#include "testkit/reference_decode.h"
#include "testkit/shared_files.h"
#include "writer/chunk_coding.h"
#include "writer/flic_encoder.h"
#include "writer/tests/chunk_walk.h"

using flicwrite::Bytes;

namespace {

// The round-trip tests make pictures and palettes in a Made, encode turns them into the bytes of a
// file in memory, and readBack plays those bytes through libflic into this Served.
// expectFramesExact then compares the two, while expectCompatible looks at the raw bytes, because
// a reader that shows the right picture does not tell which chunk forms were used. The tests of
// limits, delays and directions drive the Encoder themselves where they need refused frames or an
// exact number of records. Everything is copied out of the animation before it is closed, so a
// Served stays valid on its own.
struct Served {
    bool flc = false;
    uint32_t width = 0, height = 0, frames = 0, whole = 0;
    double delayMs = 0;
    uint32_t aspectX = 0, aspectY = 0;
    std::vector<Bytes> pictures, palettes;
    Bytes loopPicture, loopPalette;  // frame 1 again, after the last
    bool hasStamp = false;
    uint32_t stampWidth = 0, stampHeight = 0;
    Bytes stamp;
};

// Hands the open animation to the caller, who must close it with flic_close. A failed open is
// recorded as a test failure and gives null, which callers have to check; EXPECT is used because
// ASSERT cannot return from a function that has a result.
flic_animation* openBytes(const Bytes& file)
{
    flic_open_options options{};
    options.module_path = FLIC_MODULE_PATH;
    flic_animation* animation = nullptr;
    const flic_status status = flic_open_memory(file.data(), file.size(), "made", &options, &animation);
    EXPECT_EQ(status, FLIC_OK) << flic_last_error();
    return animation;
}

// Plays the file once from the start and copies out what the reader serves. Pass loop as false
// when the step after the last frame is not expected to show frame 1. After a failed open the
// result is empty, with zero frames.
Served readBack(const Bytes& file, bool loop = true)
{
    Served s;
    flic_animation* a = openBytes(file);
    if (a == nullptr) return s;
    s.flc = flic_is_flc(a) != 0;
    s.width = flic_width(a), s.height = flic_height(a), s.frames = flic_frame_count(a), s.whole = flic_whole_frames(a);
    s.delayMs = flic_delay_ms(a), s.aspectX = flic_aspect_x(a), s.aspectY = flic_aspect_y(a);
    s.hasStamp = flic_has_stamp(a) != 0;
    if (s.hasStamp) {
        s.stampWidth = flic_stamp_width(a), s.stampHeight = flic_stamp_height(a);
        // The size is computed in size_t, and the pixels are copied because the pointer belongs to
        // the animation closed below.
        s.stamp.assign(flic_stamp_indices(a), flic_stamp_indices(a) + size_t{s.stampWidth} * s.stampHeight);
    }
    const size_t pixels = size_t{s.width} * s.height;
    // Frame 1 is already current after opening, so three frames take two advances. A failed
    // advance ends the loop and leaves fewer pictures than s.whole.
    for (uint32_t i = 1; i <= s.whole; ++i) {
        if (i > 1 && flic_advance(a) != FLIC_OK) {
            ADD_FAILURE() << "frame " << i << ": " << flic_last_error();
            break;
        }
        s.pictures.emplace_back(flic_frame_indices(a), flic_frame_indices(a) + pixels);
        s.palettes.emplace_back(flic_frame_palette(a), flic_frame_palette(a) + 768);
    }
    // One more advance must lead from the last frame back to frame 1. This is tried only if the
    // file holds as many whole frames as its header counts; otherwise the loop pictures stay
    // empty.
    if (loop && s.whole == s.frames) {
        EXPECT_EQ(flic_advance(a), FLIC_OK) << flic_last_error();
        s.loopPicture.assign(flic_frame_indices(a), flic_frame_indices(a) + pixels);
        s.loopPalette.assign(flic_frame_palette(a), flic_frame_palette(a) + 768);
    }
    flic_close(a);
    return s;
}

// What goes into the encoder: pictures[i] is shown with palettes[i], so both vectors need the same
// length.
struct Made {
    std::vector<Bytes> pictures, palettes;
};

// Writes all frames of made to memory with the one delay given in the options. The summary is
// optional, and its byte count is checked against the sink on each call. The encoder's exceptions
// pass through to the test.
Bytes encode(const flicwrite::EncoderOptions& options, const Made& made, flicwrite::EncodeSummary* summary = nullptr)
{
    flicwrite::MemorySink sink;
    flicwrite::Encoder encoder(sink, options);
    for (size_t i = 0; i < made.pictures.size(); ++i)
        encoder.addFrame(made.pictures[i].data(), made.pictures[i].size(), made.palettes[i].data(), made.palettes[i].size());
    // The bytes are taken only after finish, which completes the file.
    const flicwrite::EncodeSummary done = encoder.finish();
    if (summary != nullptr) *summary = done;
    EXPECT_EQ(done.fileBytes, sink.bytes.size());
    return sink.bytes;
}

// Needs a Served read with loop on and at least one made picture, since frame 1 is compared a
// second time after the wrap.
void expectFramesExact(const Served& served, const Made& made)
{
    // These two stop the function before the loop could index past the end of a short result. They
    // return from this helper only, so the calling test goes on.
    ASSERT_EQ(served.frames, made.pictures.size());
    ASSERT_EQ(served.pictures.size(), made.pictures.size());
    for (size_t i = 0; i < made.pictures.size(); ++i) {
        EXPECT_EQ(served.pictures[i], made.pictures[i]) << "frame " << i + 1;
        EXPECT_EQ(served.palettes[i], made.palettes[i]) << "palette of frame " << i + 1;
    }
    EXPECT_EQ(served.loopPicture, made.pictures[0]) << "frame 1 after the loop";
    EXPECT_EQ(served.loopPalette, made.palettes[0]) << "palette of frame 1 after the loop";
}

// The forms some readers mis-decode: none of them in a file written with the default rules.
void expectCompatible(const Bytes& file, uint32_t width, uint32_t height)
{
    const writertest::FileWalk walk = writertest::walkFile(file, width, height);
    // The records include ring frames, so the frame that leads back to the start has to keep the
    // same rules as the others.
    for (size_t r = 0; r < walk.records.size(); ++r) {
        EXPECT_FALSE(walk.records[r].chunks.empty()) << "record " << r + 1 << " has no chunks";
        for (const auto& c : walk.records[r].chunks) EXPECT_GE(c.size, 10u) << "record " << r + 1 << ", chunk type " << c.type;
    }
    // Frame 1 has no picture before it to differ from, so both kinds of delta are ruled out. at(0)
    // throws for a file without records instead of reading past the end.
    for (const auto& c : walk.records.at(0).chunks)
        EXPECT_TRUE(c.type != flicformat::ChunkType::DeltaFli && c.type != flicformat::ChunkType::DeltaFlc) << "a delta in frame 1";
    EXPECT_NE(file[flicformat::AspectXOffset], 0) << "an aspect of 0:0";
    EXPECT_NE(file[flicformat::AspectYOffset], 0) << "an aspect of 0:0";
    EXPECT_EQ(std::count(walk.runCounts.begin(), walk.runCounts.end(), 0x80), 0) << "a run count byte of 0x80";
}

// Entry i is the grey i + shift, wrapped to a byte: with shift 1, entry 0 is 1 and entry 255 is 0.
// Two shifts below 256 that differ therefore change all 256 entries.
Bytes greyPalette(uint32_t shift = 0)
{
    Bytes p(768);
    for (uint32_t i = 0; i < 256; ++i) p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = static_cast<uint8_t>(i + shift);
    return p;
}

// The same seed gives the same bytes on each run, so a failure can be repeated. Indices stay below
// colours, which must not be 0; a small number such as 3 makes short runs likely, while 256 gives
// almost none.
Bytes noise(size_t count, uint32_t seed, uint32_t colours = 256)
{
    std::mt19937 random(seed);
    Bytes b(count);
    for (auto& v : b) v = static_cast<uint8_t>(random() % colours);
    return b;
}

// One sequence of frames, described by functions so that its pictures are built only when a test
// runs.
struct MadeCase {
    const char* name;
    // googletest finds this through the argument's type and prints the name in place of the raw
    // bytes of the struct.
    friend void PrintTo(const MadeCase& c, std::ostream* os) { *os << c.name; }
    uint32_t width, height, frames;
    // Picture i (0-based) from the one before it (empty for the first).
    std::function<Bytes(uint32_t i, const Bytes& before, uint32_t w, uint32_t h)> picture;
    // Cases that leave the palette out get the same grey one for each frame.
    std::function<Bytes(uint32_t i)> palette = [](uint32_t) { return greyPalette(); };
};

// Builds the frames in order, because a picture may be made from the one before it.
Made makeFrames(const MadeCase& c)
{
    Made made;
    for (uint32_t i = 0; i < c.frames; ++i) {
        // The conditional yields a copy of the last picture, so the growing vector cannot
        // invalidate what the function reads.
        made.pictures.push_back(c.picture(i, i ? made.pictures.back() : Bytes{}, c.width, c.height));
        made.palettes.push_back(c.palette(i));
    }
    return made;
}

// Names become test names: they must be unique and hold only letters, digits and underscores. One
// test below picks runs_of_128 by its position, 8, so a case put in before it would silently
// change what that test covers.
const MadeCase madeCases[] = {
    {"palette_changes_every_frame", 16, 9, 5,
     [](uint32_t, const Bytes& b, uint32_t w, uint32_t h) { return b.empty() ? noise(size_t{w} * h, 1) : b; },
     [](uint32_t i) {
         // The picture stays the same and only red bytes change. Frame i alters 3i + 1 entries
         // spaced 7 apart: the second frame changes entries 0, 7, 14 and 21 by XOR with 8. The
         // changed entries are scattered, so they do not form one block.
         Bytes p = greyPalette();
         for (uint32_t e = 0; e < 3 * i + 1; ++e) p[3 * (7 * e % 256)] ^= static_cast<uint8_t>(4 * i + 4);
         return p;
     }},
    {"no_change_at_all", 20, 10, 4,
     [](uint32_t, const Bytes& b, uint32_t w, uint32_t h) { return b.empty() ? noise(size_t{w} * h, 2, 4) : b; }},
    {"one_pixel_changed", 33, 17, 6,
     [](uint32_t i, const Bytes& b, uint32_t w, uint32_t h) {
         // The 561 pixels start at 5, and the steps of 97 reach positions 0, 97, 194 up to 485.
         // Values from 200 up differ from the 5 they replace, so each later picture differs from
         // the one before in exactly one pixel.
         Bytes p = b.empty() ? Bytes(size_t{w} * h, 5) : b;
         p[(i * 97) % p.size()] = static_cast<uint8_t>(200 + i);
         return p;
     }},
    {"full_changes", 40, 30, 4, [](uint32_t i, const Bytes&, uint32_t w, uint32_t h) { return noise(size_t{w} * h, 10 + i); }},
    {"odd_width_last_column", 7, 5, 5,
     [](uint32_t i, const Bytes& b, uint32_t w, uint32_t h) {
         // Only column 6 of 7 changes. FLC deltas work on pairs of pixels, and in an odd width
         // this last one has no partner.
         Bytes p = b.empty() ? Bytes(size_t{w} * h, 1) : b;
         for (uint32_t y = 0; y < h; ++y) p[size_t{y} * w + w - 1] = static_cast<uint8_t>(i + y);
         return p;
     }},
    {"odd_width_moving_bar", 641, 13, 5,
     [](uint32_t i, const Bytes&, uint32_t w, uint32_t h) {
         // The bar is 37 pixels wide and moves by 50, so old and new bars never overlap: from
         // columns 0 to 36 it goes to 50 to 86. Each line then has two changed spans with 13 equal
         // pixels between them. The row's value is at least 9 and so stands out from the
         // background of 3.
         Bytes p(size_t{w} * h, 3);
         for (uint32_t y = 0; y < h; ++y)
             for (uint32_t x = 50 * i; x < std::min(w, 50 * i + 37); ++x) p[size_t{y} * w + x] = static_cast<uint8_t>(9 + y);
         return p;
     }},
    {"one_by_one", 1, 1, 4, [](uint32_t i, const Bytes&, uint32_t, uint32_t) { return Bytes{static_cast<uint8_t>(i % 2 * 7)}; }},
    {"one_wide_column", 1, 9, 3, [](uint32_t i, const Bytes&, uint32_t w, uint32_t h) { return noise(size_t{w} * h, 30 + i, 3); }},
    // Runs of exactly 128 and 256 equal pixels and literals of 128: the lengths at which a
    // count byte of 0x80 would be shortest.
    {"runs_of_128", 512, 4, 3,
     [](uint32_t i, const Bytes&, uint32_t w, uint32_t h) {
         // Blocks of 128 pixels alternate between one colour and a rising ramp, four to a line,
         // and swap roles with each frame. In frame 1 pixels 0 to 127 are all 40, and pixels 128
         // to 255 run from 128 to 250 and then from 0 to 4.
         Bytes p(size_t{w} * h);
         for (size_t k = 0; k < p.size(); ++k) p[k] = (k / 128 + i) % 2 ? static_cast<uint8_t>(k % 251) : static_cast<uint8_t>(40 + i);
         return p;
     }},
    // Mostly index 0: a BLACK chunk and a delta would be the smallest frame 1.
    {"sparse_first_frame", 300, 20, 2,
     [](uint32_t i, const Bytes&, uint32_t w, uint32_t h) {
         // Only 163 of the 6000 pixels, one in 37, are set at all. The strict variants check that
         // frame 1 still holds no delta.
         Bytes p(size_t{w} * h, 0);
         for (size_t k = 0; k < p.size(); k += 37) p[k] = static_cast<uint8_t>(k + i);
         return p;
     }},
    {"black_then_picture", 24, 8, 3,
     [](uint32_t i, const Bytes&, uint32_t w, uint32_t h) { return i == 1 ? noise(size_t{w} * h, 5) : Bytes(size_t{w} * h, 0); }},
};

// One combination of file kind and compatibility rules.
struct Variant {
    bool flc, strict;
};

class MadeFiles : public ::testing::TestWithParam<MadeCase> {};

// Each case is encoded four ways, as FLC and FLI with and without the compatible forms, since each
// pairing may pick other chunks.
TEST_P(MadeFiles, EveryFrameComesBackExactly)
{
    const MadeCase& c = GetParam();
    const Made made = makeFrames(c);
    for (const Variant v : {Variant{true, true}, Variant{true, false}, Variant{false, true}, Variant{false, false}}) {
        SCOPED_TRACE(std::string(v.flc ? "FLC" : "FLI") + (v.strict ? ", compatible" : ", smallest forms"));
        flicwrite::EncoderOptions options;
        options.flc = v.flc, options.strictCompat = v.strict;
        // FLI counts time in 1/70 s, so its delay is given as exactly three of those, about 42.86
        // ms; FLC stores whole milliseconds.
        options.width = c.width, options.height = c.height, options.delayMs = v.flc ? 40 : 1000.0 / 70 * 3;
        const Bytes file = encode(options, made);
        const Served served = readBack(file);
        EXPECT_EQ(served.flc, v.flc);
        expectFramesExact(served, made);
        if (v.strict) expectCompatible(file, c.width, c.height);
        // An independent decoder agrees where it takes the file (it allows no padding).
        if (!v.strict) {
            const flictest::DecodedFlic reference = flictest::decodeFile(file);
            // The reference also returns the ring frame, so five pictures come back as six.
            // Checking the size first keeps the comparison below within bounds.
            ASSERT_EQ(reference.pictures.size(), made.pictures.size() + 1);
            for (size_t i = 0; i < made.pictures.size(); ++i) EXPECT_EQ(reference.pictures[i], made.pictures[i]) << "frame " << i + 1;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MadeFiles, ::testing::ValuesIn(madeCases),
                         [](const ::testing::TestParamInfo<MadeCase>& info) { return std::string(info.param.name); });

// A file of the smallest forms is smaller than, or as small as, the compatible one.
TEST(Compatibility, StrictFormsCostLittleAndLooseOnesAppearWithoutThem)
{
    // Chosen by position in madeCases, and the width and height below must match that case.
    const Made made = makeFrames(madeCases[8]);  // runs_of_128
    flicwrite::EncoderOptions options;
    options.width = 512, options.height = 4;
    const Bytes strict = encode(options, made);
    // The same options are used again, so the rule switch is the only difference between the two
    // files.
    options.strictCompat = false;
    const Bytes loose = encode(options, made);
    EXPECT_LE(loose.size(), strict.size());
    const writertest::FileWalk walk = writertest::walkFile(loose, 512, 4);
    // Guards the strict test rather than the encoder: if the loose form had no 0x80 here, finding
    // none in the strict one would prove nothing.
    EXPECT_GT(std::count(walk.runCounts.begin(), walk.runCounts.end(), 0x80), 0) << "the case no longer tempts a count of 0x80";
}

TEST(Compatibility, AnUnchangedFrameHasAChunkOnlyWhenCompatible)
{
    Made made;
    made.pictures = {Bytes(64, 1), Bytes(64, 1)};
    made.palettes = {greyPalette(), greyPalette()};
    for (bool strict : {true, false}) {
        flicwrite::EncoderOptions options;
        // Without a ring frame the file has exactly two records, so record 2 is surely the
        // unchanged frame.
        options.width = 8, options.height = 8, options.strictCompat = strict, options.ringFrame = false;
        const Bytes file = encode(options, made);
        const writertest::FileWalk walk = writertest::walkFile(file, 8, 8);
        ASSERT_EQ(walk.records.size(), 2u);
        EXPECT_EQ(walk.records[1].chunks.size(), strict ? 1u : 0u);
        // readBack still steps past frame 2, so this also checks that the reader gets back to
        // frame 1 when the file has no ring.
        expectFramesExact(readBack(file), made);
    }
}

TEST(Delay, StoredExactlyOrRoundedAndSaidSo)
{
    // Speed is in milliseconds for FLC and in 1/70 s for FLI. So 66.6 ms in an FLC becomes 67 and
    // counts as rounded, 100 ms in an FLI is exactly 7, and 15 ms is 1.05 units, stored as 1 and
    // reported as rounded.
    struct Case {
        bool flc;
        double asked;
        uint32_t speed;
        bool rounded;
    } cases[] = {{true, 0, 0, false},  {true, 1, 1, false},    {true, 65, 65, false}, {true, 66.6, 67, true},
                 {false, 0, 0, false}, {false, 100, 7, false}, {false, 15, 1, true},  {false, 1000.0 / 70 * 5, 5, false}};
    Made made;
    made.pictures = {Bytes(4, 0), Bytes(4, 1)};
    made.palettes = {greyPalette(), greyPalette()};
    for (const Case& c : cases) {
        SCOPED_TRACE((c.flc ? "FLC " : "FLI ") + std::to_string(c.asked) + " ms");
        flicwrite::EncoderOptions options;
        options.flc = c.flc, options.width = 2, options.height = 2, options.delayMs = c.asked;
        flicwrite::EncodeSummary summary;
        const Bytes file = encode(options, made, &summary);
        EXPECT_EQ(summary.speed, c.speed);
        EXPECT_EQ(summary.delayRounded, c.rounded);
        // The delay announced by the encoder must be the one the reader derives from the stored
        // speed, also where it is not the delay asked for.
        EXPECT_DOUBLE_EQ(readBack(file).delayMs, summary.storedDelayMs);
    }
}

// Delays are compared as stored, not as given: 99 ms is 6.93 units and rounds to the same 7 as 100
// ms, while 200 ms is 14 and is refused.
TEST(Delay, OneDelayForTheWholeFile)
{
    flicwrite::MemorySink sink;
    flicwrite::EncoderOptions options;
    options.width = 2, options.height = 2, options.flc = false;
    flicwrite::Encoder encoder(sink, options);
    const Bytes picture(4, 1), palette = greyPalette();
    encoder.addFrame(picture.data(), 4, palette.data(), 768, 100.0);  // 7/70 s
    encoder.addFrame(picture.data(), 4, palette.data(), 768, 99.0);   // stored as 7/70 s too
    EXPECT_THROW(encoder.addFrame(picture.data(), 4, palette.data(), 768, 200.0), flicwrite::WriteError);
    // The refused frame leaves the encoder usable, and the file keeps the delay of the accepted
    // ones.
    EXPECT_EQ(encoder.finish().speed, 7u);
}

TEST(Header, AspectAndStampAsAsked)
{
    const Bytes picture = noise(320 * 200, 3);
    Bytes palette = noise(768, 4);
    flicwrite::EncoderOptions options;
    options.width = 320, options.height = 200, options.aspectX = 6, options.aspectY = 5, options.stamp = true;
    const Bytes file = encode(options, Made{{picture}, {palette}});
    const Served served = readBack(file);
    EXPECT_EQ(served.aspectX, 6u);
    EXPECT_EQ(served.aspectY, 5u);
    ASSERT_TRUE(served.hasStamp);
    EXPECT_EQ(served.stampWidth, 100u);
    EXPECT_EQ(served.stampHeight, 63u);  // 200 * 100 / 320 = 62.5, to the nearest row
    // The stamp's pixels are the cube colours nearest to the picture's, sampled.
    const uint32_t x = 37, y = 20;
    // The sample is taken at the middle of the stamp pixel, in whole numbers: row 41 * 200 / 126 =
    // 65 and column 75 * 320 / 200 = 120. The picture's index there selects three palette bytes.
    const uint8_t* rgb = &palette[3 * picture[size_t{(2 * y + 1) * 200 / 126} * 320 + (2 * x + 1) * 320 / 200]];
    EXPECT_EQ(served.stamp[size_t{y} * 100 + x], flicwrite::cubeIndex(rgb[0], rgb[1], rgb[2]));

    // A picture as small as a stamp is translated through its palette.
    options.width = 10, options.height = 6;
    const Bytes smallPicture = noise(60, 5);
    const Served small = readBack(encode(options, Made{{smallPicture}, {palette}}));
    ASSERT_TRUE(small.hasStamp);
    ASSERT_EQ(small.stamp.size(), 60u);
    for (size_t i = 0; i < 60; ++i) {
        const uint8_t* c = &palette[3 * smallPicture[i]];
        EXPECT_EQ(small.stamp[i], flicwrite::cubeIndex(c[0], c[1], c[2])) << "stamp pixel " << i;
    }
}

TEST(Limits, RefusedWithAClearText)
{
    // Each case breaks one rule and keeps the others, so the expected text can come from that rule
    // alone. The 5000 by 2 picture, for example, does bring its 10000 indices.
    struct Case {
        const char* name;
        uint32_t width, height;
        size_t indices, palette;
        uint32_t frames;
        const char* text;
    } cases[] = {
        {"no pixels", 0, 10, 0, 768, 1, "no pixels"},
        {"too wide", 5000, 2, 10000, 768, 1, "larger than"},
        {"too tall", 2, 70000, 140000, 768, 1, "larger than"},
        {"indices of another size", 4, 4, 15, 768, 1, "pixels, not"},
        {"a short palette", 4, 4, 16, 767, 1, "palette of 767"},
        {"a long palette", 4, 4, 16, 1024, 1, "palette of 1024"},
        {"no frames", 4, 4, 16, 768, 0, "at least one frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The constructor, addFrame and finish all stand inside the try, so the test does not
        // depend on which of them refuses. Any exception other than WriteError fails the test.
        try {
            flicwrite::MemorySink sink;
            flicwrite::EncoderOptions options;
            options.width = c.width, options.height = c.height;
            flicwrite::Encoder encoder(sink, options);
            const Bytes indices(c.indices, 0), palette(c.palette, 0);
            for (uint32_t i = 0; i < c.frames; ++i) encoder.addFrame(indices.data(), indices.size(), palette.data(), palette.size());
            encoder.finish();
            ADD_FAILURE() << "accepted";
        } catch (const flicwrite::WriteError& e) {
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
        }
    }
}

TEST(Limits, LargestPictureWithinTheHostsLimit)
{
    Made made;
    made.pictures = {noise(size_t{4096} * 4096, 7, 200), Bytes()};
    made.pictures[1] = made.pictures[0];
    // The noise uses indices 0 to 199, so filling with 250 changes every pixel of rows 1000 to
    // 1199 and none outside them. The shifted palette changes along with it.
    std::fill(made.pictures[1].begin() + 4096 * 1000, made.pictures[1].begin() + 4096 * 1200, 250);
    made.palettes = {greyPalette(), greyPalette(1)};
    flicwrite::EncoderOptions options;
    options.width = 4096, options.height = 4096;
    expectFramesExact(readBack(encode(options, made)), made);
}

// 65535 frames, the most a header counts, in work that grows with the frames alone.
TEST(Limits, MostFramesOfOnePixel)
{
    // Encoder and reader are driven directly here, because Made and Served would keep a palette of
    // 768 bytes for each frame, about 50 MB in each of them.
    flicwrite::MemorySink sink;
    flicwrite::EncoderOptions options;
    options.width = 1, options.height = 1, options.delayMs = 1;
    flicwrite::Encoder encoder(sink, options);
    const Bytes palette = greyPalette();
    for (uint32_t i = 0; i < flicwrite::MaxFrames; ++i) {
        // Steps of 7 make each pixel differ from the one before, so no frame is an unchanged one.
        const uint8_t pixel = static_cast<uint8_t>(i * 7);
        encoder.addFrame(&pixel, 1, palette.data(), palette.size());
    }
    const uint8_t pixel = 0;
    // One frame beyond the limit is refused, and the full file can still be finished after it.
    EXPECT_THROW(encoder.addFrame(&pixel, 1, palette.data(), palette.size()), flicwrite::WriteError);
    encoder.finish();
    flic_animation* a = openBytes(sink.bytes);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(flic_frame_count(a), flicwrite::MaxFrames);
    // Runs one step beyond the last frame: at i = 65535 the remainder is 0, which expects frame 1
    // again. ASSERT stops at the first wrong frame instead of reporting thousands.
    for (uint32_t i = 0; i <= flicwrite::MaxFrames; ++i) {
        ASSERT_EQ(flic_frame_indices(a)[0], static_cast<uint8_t>(i % flicwrite::MaxFrames * 7)) << "frame " << i + 1;
        ASSERT_EQ(flic_advance(a), FLIC_OK);
    }
    flic_close(a);
}

TEST(Directions, EachDirectionEndsWithItsOwnRing)
{
    flicwrite::EncoderOptions options;
    options.width = 6, options.height = 4, options.delayMs = 80;
    // Two directions of three frames each, so six frames have to be added before finish.
    options.directions = flicwrite::DirectionLayout{2, 3, 84, 68, 240, 240, 1120};
    Made made;
    for (uint32_t i = 0; i < 6; ++i) {
        made.pictures.push_back(noise(24, 40 + i, 5));
        // Frames 0 to 2 get shift 0 and frames 3 to 5 shift 1, so the palette changes where the
        // second direction begins.
        made.palettes.push_back(greyPalette(i / 3));
    }
    Bytes file = encode(options, made);
    const uint16_t expected[] = {2, 3, 84, 68, 240, 240, 1120};
    // The seven fields are 16-bit numbers, low byte first, from byte 96 on. The last, 1120, is
    // 0x60 at byte 108 and 0x04 at byte 109.
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(file[96 + 2 * i] | (file[97 + 2 * i] << 8), expected[i]) << "field " << i;
    EXPECT_EQ(file[flicformat::FramesOffset], 6);
    EXPECT_EQ(file[flicformat::FlagsOffset], 0) << "no ring for the file as a whole";
    // Six frames and one ring for each of the two directions.
    EXPECT_EQ(writertest::walkFile(file, 6, 4).records.size(), 8u);
    // Every record, the rings included, as the reader decodes it once the count says 8.
    file[flicformat::FramesOffset] = 8;
    // No loop check: after record 8 there is nothing that leads back to record 1.
    const Served served = readBack(file, false);
    ASSERT_EQ(served.pictures.size(), 8u);
    // The made picture expected in each record: a direction's three frames, then its own first one
    // again.
    const size_t order[] = {0, 1, 2, 0, 3, 4, 5, 3};
    for (size_t r = 0; r < 8; ++r) {
        EXPECT_EQ(served.pictures[r], made.pictures[order[r]]) << "record " << r + 1;
        EXPECT_EQ(served.palettes[r], made.palettes[order[r]]) << "record " << r + 1;
    }
}

TEST(Directions, AnUnfinishedLayoutIsRefused)
{
    flicwrite::MemorySink sink;
    flicwrite::EncoderOptions options;
    options.width = 2, options.height = 2;
    // Eight directions of two frames need 16 frames, and only five are added. The missing ones can
    // be noticed only at finish, so each addFrame must succeed.
    options.directions = flicwrite::DirectionLayout{8, 2, 0, 0, 2, 2, 100};
    flicwrite::Encoder encoder(sink, options);
    const Bytes picture(4, 1), palette = greyPalette();
    for (int i = 0; i < 5; ++i) encoder.addFrame(picture.data(), 4, palette.data(), 768);
    EXPECT_THROW(encoder.finish(), flicwrite::WriteError);
}

// Every sample file, re-encoded as the same kind, serves the same frames, palettes and delay.
TEST(SampleFiles, ReencodedFilesServeTheSameFrames)
{
    FLIC_REQUIRE_SHARED_FILES();
    uint64_t originalBytes = 0, writtenBytes = 0;
    for (const auto& path : flictest::filesIn(flictest::sharedFlicDir() / "real")) {
        SCOPED_TRACE(path.filename().string());
        const Bytes original = flictest::readFile(path);
        // Only the frames are wanted from the sample, so its own way back to frame 1 is not
        // checked.
        const Served before = readBack(original, false);
        // Without a whole frame there is nothing to encode, and the encoder refuses an empty file.
        if (before.pictures.empty()) continue;
        // Holds the whole frames only, so a sample cut off at its end is written with fewer frames
        // than its header counts.
        Made made{before.pictures, before.palettes};
        flicwrite::EncoderOptions options;
        options.flc = before.flc, options.width = before.width, options.height = before.height;
        options.delayMs = before.delayMs;
        options.aspectX = static_cast<uint16_t>(before.aspectX), options.aspectY = static_cast<uint16_t>(before.aspectY);
        flicwrite::EncodeSummary summary;
        const Bytes file = encode(options, made, &summary);
        const Served after = readBack(file);
        expectFramesExact(after, made);
        // Compared exactly: a delay read from a file of the same kind is already one that can be
        // stored, so nothing may be rounded.
        EXPECT_EQ(after.delayMs, before.delayMs);
        EXPECT_FALSE(summary.delayRounded);
        // An aspect the file does not say is written as square.
        const bool said = before.aspectX != 0 && before.aspectY != 0;
        EXPECT_EQ(after.aspectX, said ? before.aspectX : 1);
        EXPECT_EQ(after.aspectY, said ? before.aspectY : 1);
        expectCompatible(file, before.width, before.height);
        originalBytes += original.size();
        writtenBytes += file.size();
    }
    // The totals are for information and decide nothing. The casts make the values match the
    // format whatever type uint64_t is.
    std::printf("sample files: %llu bytes re-encoded as %llu\n", static_cast<unsigned long long>(originalBytes),
                static_cast<unsigned long long>(writtenBytes));
}

}  // namespace
