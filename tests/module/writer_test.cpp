// Tests of the test-side FLIC writer, its reference decoder, the patch helpers and MemoryStream.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "testkit/flic_writer.h"
#include "testkit/memory_stream.h"
#include "testkit/patch.h"
#include "testkit/reference_decode.h"

namespace flictest {
namespace {

// ---------------------------------------------------------------------------------------------
// Container layout

TEST(FlicWriterLayout, ChunkHeaderHoldsSizeAndTypeLittleEndian)
{
    // The size field counts the six header bytes as well: 6 + 3 payload bytes = 9.
    EXPECT_EQ(chunk(ChunkType::ByteRun, {0xA1, 0xA2, 0xA3}), (Bytes{0x09, 0x00, 0x00, 0x00, 0x0F, 0x00, 0xA1, 0xA2, 0xA3}));
    // An explicit third argument goes into the size field as it is, while the payload is still the
    // one byte given.
    EXPECT_EQ(chunk(0x0104, {0xA1}, 0x12345678u), (Bytes{0x78, 0x56, 0x34, 0x12, 0x04, 0x01, 0xA1}));
}

TEST(FlicWriterLayout, FlcHeaderFieldsLandAtTheirOffsets)
{
    // The two bytes of each multi-byte value set here differ, so a swapped byte order or a field
    // at the wrong offset shows up in the comparison.
    FlicFile file;
    file.flc = true;
    file.width = 0x0203;
    file.height = 0x0405;
    file.depth = 8;
    file.speed = 0x0A0B0C0D;
    file.aspectX = 0x1112;
    file.aspectY = 0x1314;
    file.prefix = {0xEE, 0xEE, 0xEE, 0xEE};
    file.frames.push_back(Frame{});                         // 16 bytes, no chunks
    file.frames.push_back(Frame{{chunk(0x0033, {0x77})}});  // 16 + 7 bytes
    // The ring frame is written after the others but is not counted: the frames field below stays
    // 2.
    file.ring = Frame{};
    const Bytes bytes = file.build();

    // 128 + 4 + 16 + 23 + 16 = 187 = 0xBB
    const Bytes expectedStart = {
        0xBB, 0x00, 0x00, 0x00,  // size
        0x12, 0xAF,              // magic
        0x02, 0x00,              // frames
        0x03, 0x02, 0x05, 0x04,  // width, height
        0x08, 0x00,              // depth
        0x03, 0x00,              // flags: ring marker because a ring frame is present
        0x0D, 0x0C, 0x0B, 0x0A,  // speed
    };
    // The length is asserted first because the slices below take fixed ranges from the file.
    ASSERT_EQ(bytes.size(), 187u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 20), expectedStart);
    EXPECT_EQ(Bytes(bytes.begin() + 38, bytes.begin() + 42), (Bytes{0x12, 0x11, 0x14, 0x13}));
    // oframe1 = 128 + prefix, oframe2 = oframe1 + 16
    EXPECT_EQ(Bytes(bytes.begin() + 80, bytes.begin() + 88), (Bytes{0x84, 0, 0, 0, 0x94, 0, 0, 0}));
    // Samples of the header bytes between and around the checked fields, which have to stay zero.
    for (size_t i : {20, 21, 22, 30, 37, 42, 60, 79, 88, 100, 127}) EXPECT_EQ(bytes[i], 0) << "offset " << i;
    EXPECT_EQ(Bytes(bytes.begin() + 128, bytes.begin() + 132), file.prefix);

    // The frame headers hold the size including their own 16 bytes, the type, then the chunk
    // count: 0x17 = 16 + 7 for the frame with one chunk, and a count of 0 for the two empty ones.
    const Bytes expectedFrames = {
        0x10, 0x00, 0x00, 0x00, 0xFA, 0xF1, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0,  // frame 1
        0x17, 0x00, 0x00, 0x00, 0xFA, 0xF1, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0,  // frame 2
        0x07, 0x00, 0x00, 0x00, 0x33, 0x00, 0x77,                                // its chunk
        0x10, 0x00, 0x00, 0x00, 0xFA, 0xF1, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0,  // ring frame
    };
    EXPECT_EQ(Bytes(bytes.begin() + 132, bytes.end()), expectedFrames);
}

// Builds the same file twice, first with derived header values and then with overrides. In the
// first build oframe1 is 128 although the three prefix bytes put frame 1 at 131, unlike the FLC
// header, which points past the prefix.
TEST(FlicWriterLayout, FliHeaderSaysFrameOneAt128AndOverridesWin)
{
    FlicFile file;
    file.flc = false;
    file.flags = 7;
    file.prefix = {1, 2, 3};
    file.frames.push_back(Frame{});
    file.ring = Frame{};  // flags already set: kept as given
    Bytes bytes = file.build();
    EXPECT_EQ(read16(bytes, HeaderField::Magic), FliMagic);
    EXPECT_EQ(read16(bytes, HeaderField::Flags), 7);
    EXPECT_EQ(read32(bytes, HeaderField::Oframe1), 128u);
    EXPECT_EQ(read32(bytes, HeaderField::Size), bytes.size());

    // Overrides replace what the fields say and leave the layout alone, which is how a test gets a
    // file whose header contradicts its contents.
    file.frameCountOverride = 9;
    file.oframe1Override = 300;
    file.frames[0].type = 0x1234;
    file.frames[0].chunkCountOverride = 5;
    file.frames[0].sizeOverride = 99;
    file.trailer = {0xDD};
    bytes = file.build();
    EXPECT_EQ(read16(bytes, HeaderField::Frames), 9);
    EXPECT_EQ(read32(bytes, HeaderField::Oframe1), 300u);
    const size_t frame = file.frameOffset(0);
    // 128 header bytes and 3 of prefix; the override of 300 does not move the frame.
    EXPECT_EQ(frame, 131u);
    EXPECT_EQ(read32(bytes, frame + FrameField::Size), 99u);
    EXPECT_EQ(read16(bytes, frame + FrameField::Type), 0x1234);
    EXPECT_EQ(read16(bytes, frame + FrameField::Chunks), 5);
    // An overridden size changes the field, not where the next frame is written.
    EXPECT_EQ(file.frameOffset(1), frame + 16);
    // The trailer comes after the ring frame, at the very end of the file.
    EXPECT_EQ(bytes.back(), 0xDD);
}

TEST(FlicWriterLayout, FrameOffsetsPointAtEachFrameHeader)
{
    FlicFile file;
    // A prefix chunk of 6 + 10 = 16 bytes, so frame 1 starts at 128 + 16 = 144.
    file.prefix = chunk(PrefixType, Bytes(10, 0x55));
    file.frames.push_back(Frame{{chunk(ChunkType::Black, {})}});
    file.frames.push_back(Frame{{chunk(ChunkType::FliCopy, Bytes(64, 1)), chunk(0x0003, {1, 2, 3})}});
    file.frames.push_back(Frame{});
    file.ring = Frame{{chunk(ChunkType::Black, {})}};
    const Bytes bytes = file.build();

    EXPECT_EQ(file.frameOffset(0), 128u + 16u);
    EXPECT_EQ(read32(bytes, HeaderField::Oframe1), file.frameOffset(0));
    EXPECT_EQ(read32(bytes, HeaderField::Oframe2), file.frameOffset(1));
    // The bound is inclusive because the index after the last frame stands for the ring frame.
    // Adding a frame's size field to its offset has to give the next frame's offset, and for the
    // ring frame the end of the file.
    for (size_t i = 0; i <= file.frames.size(); ++i) {
        const size_t at = file.frameOffset(i);
        EXPECT_EQ(read16(bytes, at + FrameField::Type), FrameType) << "frame index " << i;
        const size_t next = at + read32(bytes, at + FrameField::Size);
        if (i < file.frames.size())
            EXPECT_EQ(next, file.frameOffset(i + 1)) << "frame index " << i;
        else
            EXPECT_EQ(next, bytes.size());
    }
    // With three frames and a ring frame, index 3 is the last that names a frame.
    EXPECT_THROW(file.frameOffset(5), std::out_of_range);
}

// ---------------------------------------------------------------------------------------------
// Payload bytes written out by hand: these pin the sign conventions that a round trip through
// a decoder sharing the same misreading would not catch.

TEST(FlicWriterPayloads, ByteRunReplicatesRunsOfThreeAndCopiesTheRest)
{
    // Row 1: run of 4, then 2 literal bytes. Row 2: 2 equal bytes stay literal.
    EXPECT_EQ(byteRunPayload({5, 5, 5, 5, 1, 2, 7, 7, 8, 8, 8, 8}, 6, 2),
              (Bytes{0x02, 0x04, 0x05, 0xFE, 0x01, 0x02, 0x02, 0xFE, 0x07, 0x07, 0x04, 0x08}));
    // In byte runs a negative count introduces literals: 0xFD is -3, so three bytes follow even
    // though they are equal.
    EXPECT_EQ(byteRunPayloadLiteralOnly({5, 5, 5}, 3, 1), (Bytes{0x01, 0xFD, 5, 5, 5}));
    // 130 equal bytes: 127 + 3; 130 literal bytes: 128 + 2.
    EXPECT_EQ(byteRunPayload(Bytes(130, 9), 130, 1), (Bytes{0x02, 0x7F, 9, 0x03, 9}));
    // A count byte reaches 127 as a run but -128 as a literal, so 130 literal bytes split into 128
    // + 2. The second count therefore stands at 1 + 1 + 128 = 130, and 0xFE is -2.
    const Bytes literal = byteRunPayloadLiteralOnly(Bytes(130, 9), 130, 1);
    ASSERT_EQ(literal.size(), 1u + 1u + 128u + 1u + 2u);
    EXPECT_EQ(literal[1], 0x80);
    EXPECT_EQ(literal[130], 0xFE);
}

// The signs are the reverse of byte runs: a positive count copies literals and a negative one
// repeats a byte, so 0xFC (-4) fills row 3 with CC. Rows 0 and 4 do not change and fall outside
// the sent range, while row 2 lies inside it and costs a packet count of 0.
TEST(FlicWriterPayloads, DeltaFliCopiesOnPositiveAndReplicatesOnNegative)
{
    const Bytes before(4 * 5, 0);
    Bytes after = before;
    after[1 * 4 + 1] = 0xA0;  // row 1: one literal byte at column 1
    after[3 * 4 + 0] = 0xCC;  // row 3: replicate CC over the whole row
    after[3 * 4 + 1] = 0xCC;
    after[3 * 4 + 2] = 0xCC;
    after[3 * 4 + 3] = 0xCC;
    EXPECT_EQ(deltaFliPayload(before, after, 4, 5), (Bytes{0x01, 0x00, 0x03, 0x00,  // first row 1, 3 rows
                                                           0x01, 0x01, 0x01, 0xA0,  // row 1
                                                           0x00,                    // row 2 unchanged
                                                           0x01, 0x00, 0xFC, 0xCC}));
    // Equal pictures give a first row of 0 and a row count of 0.
    EXPECT_EQ(deltaFliPayload(before, before, 4, 5), (Bytes{0, 0, 0, 0}));
}

// Words ahead of a row's packets are told apart by their top bits. 0xFFFE is -2 and skips two
// rows; 0x805A carries the last pixel 5A in its low byte, since column 4 of a 5-pixel row belongs
// to no pair; a plain 1 is the packet count. The leading word counts the rows sent, not the
// skipped ones.
TEST(FlicWriterPayloads, DeltaFlcSkipsRowsAndSendsTheOddLastPixelAsAWord)
{
    const Bytes before(5 * 4, 0);
    Bytes after = before;
    after[2 * 5 + 2] = 0x12;                                            // row 2: pair (columns 2,3) changes
    after[2 * 5 + 4] = 0x5A;                                            // row 2: the last pixel of the odd-width row
    after[3 * 5 + 0] = 0x34;                                            // row 3: pair at column 0, repeated pair at 2 is not worth it
    EXPECT_EQ(deltaFlcPayload(before, after, 5, 4), (Bytes{0x02, 0x00,  // two groups
                                                           0xFE, 0xFF, 0x5A, 0x80, 0x01, 0x00,  // skip 2 rows, last byte 5A, 1 packet
                                                           0x02, 0x01, 0x12, 0x00,              // skip 2 columns, one literal pair
                                                           0x01, 0x00, 0x00, 0x01, 0x34, 0x00}));  // row 3
    EXPECT_EQ(deltaFlcPayload(before, before, 5, 4), (Bytes{0, 0}));

    // Three equal pairs become one repeated pair with count 0xFD (-3), and the seventh pixel, 9,
    // goes into the word 0x8009.
    const Bytes repeated = {1, 2, 1, 2, 1, 2, 9};
    EXPECT_EQ(deltaFlcPayload(Bytes(7, 0), repeated, 7, 1), (Bytes{0x01, 0x00, 0x09, 0x80, 0x01, 0x00, 0x00, 0xFD, 0x01, 0x02}));
}

TEST(FlicWriterPayloads, PaletteAndStampPayloads)
{
    // Each run is written as a skip byte, a colour count and the colours: 1, 2 and six bytes, then
    // 3, 1 and three bytes.
    EXPECT_EQ(colorPayload({{1, {{10, 11, 12}, {20, 21, 22}}}, {3, {{30, 31, 32}}}}),
              (Bytes{0x02, 0x00, 0x01, 0x02, 10, 11, 12, 20, 21, 22, 0x03, 0x01, 30, 31, 32}));
    // An empty run is refused, because a count byte of 0 stands for 256 colours, as the full
    // palette below shows.
    EXPECT_THROW(colorPayload({PaletteRun{}}), std::invalid_argument);

    Bytes rgb(768);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i);
    const Bytes full = fullPalettePayload(rgb);
    ASSERT_EQ(full.size(), 4u + 768u);
    EXPECT_EQ(Bytes(full.begin(), full.begin() + 4), (Bytes{0x01, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Bytes(full.begin() + 4, full.end()), rgb);
    // Six-bit levels are the eight-bit ones divided by 4, after four leading bytes: 255 gives 63,
    // 3 gives 0 and 4 gives 1.
    const Bytes six = color64FromRgb(rgb);
    EXPECT_EQ(six[4 + 255], 63);
    EXPECT_EQ(six[4 + 3], 0);
    EXPECT_EQ(six[4 + 4], 1);

    // The stamp header holds the height before the width. The inner chunk's size includes its own
    // six header bytes: 6 + 6 pixels = 0x0C.
    EXPECT_EQ(stampCopyPayload({1, 2, 3, 4, 5, 6}, 3, 2),
              (Bytes{0x02, 0x00, 0x03, 0x00, 0x01, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x10, 0x00, 1, 2, 3, 4, 5, 6}));
    // The inner size is 6 + 8 = 0x0E: three bytes for the row of sevens and five for the literal
    // row.
    EXPECT_EQ(stampByteRunPayload({7, 7, 7, 1, 2, 3}, 3, 2),
              (Bytes{0x02, 0x00, 0x03, 0x00, 0x01, 0x00, 0x0E, 0x00, 0x00, 0x00, 0x0F, 0x00,  //
                     0x01, 0x03, 0x07, 0x01, 0xFD, 1,    2,    3}));
    // The translation table is 256 bytes whatever the stamp's size, so the inner size is 6 + 256 =
    // 0x0106 for this 4 x 2 stamp.
    const Bytes xlat = stampXlatPayload(4, 2, Bytes(256, 0xAB));
    ASSERT_EQ(xlat.size(), 12u + 256u);
    EXPECT_EQ(Bytes(xlat.begin(), xlat.begin() + 12), (Bytes{0x02, 0x00, 0x04, 0x00, 0x01, 0x00, 0x06, 0x01, 0x00, 0x00, 0x12, 0x00}));
}

// The reference decoder itself, on data written by hand rather than by the writer.
TEST(ReferenceDecoder, DecodesHandWrittenPayloads)
{
    // The packet count 0x55 is wrong on purpose: the decoder has to ignore it and end the row once
    // its 8 pixels are filled, 3 from the run and 5 from the literal.
    EXPECT_EQ(decodeByteRunPayload({0x55, 0x03, 0x11, 0xFB, 1, 2, 3, 4, 5}, 8, 1), (Bytes{0x11, 0x11, 0x11, 1, 2, 3, 4, 5}));
    // A run of length 0 still uses up its value byte, 0x99 here; taking that byte for a count
    // would put the rest of the row out of step.
    EXPECT_EQ(decodeByteRunPayload({0x00, 0x00, 0x99, 0x04, 0xAA, 0x00, 0x02, 0xBB, 0xFE, 0xCC, 0xDD}, 4, 2),
              (Bytes{0xAA, 0xAA, 0xAA, 0xAA, 0xBB, 0xBB, 0xCC, 0xDD}));
    EXPECT_THROW(decodeByteRunPayload({0x00, 0x06, 0xAA}, 4, 1), std::runtime_error);        // run leaves the row
    EXPECT_THROW(decodeByteRunPayload({0x00, 0x04, 0xAA, 0x00}, 4, 1), std::runtime_error);  // left over

    // The 0xEE fill shows which pixels were left alone. The first packet skips one column and
    // writes columns 1 and 2, the second skips two more and repeats CC over columns 5 to 7, so
    // skips count from the end of the previous packet.
    Bytes row(8, 0xEE);
    applyDeltaFli(row, {0, 0, 1, 0, 0x02, 0x01, 0x02, 0xA0, 0xA1, 0x02, 0xFD, 0xCC}, 8, 1);
    EXPECT_EQ(row, (Bytes{0xEE, 0xA0, 0xA1, 0xEE, 0xEE, 0xCC, 0xCC, 0xCC}));

    // 0xFFFF skips row 0. In row 1 the packets write the pair 01 02, skip one column and write A1
    // B2 once (0xFF is -1). The last-pixel word is obeyed on an even width too and puts 5A in
    // column 5.
    Bytes picture(6 * 2, 0xEE);
    applyDeltaFlc(picture, {0x01, 0x00, 0xFF, 0xFF, 0x5A, 0x80, 0x02, 0x00, 0x00, 0x01, 0x01, 0x02, 0x01, 0xFF, 0xA1, 0xB2}, 6, 2);
    EXPECT_EQ(picture, (Bytes{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0x01, 0x02, 0xEE, 0xA1, 0xB2, 0x5A}));

    // The skip of 1 passes over one whole colour, three bytes. Six-bit values are multiplied by 4
    // and kept to eight bits: 63 becomes 252, while 64 becomes 256 and wraps to 0.
    Bytes palette(768, 0xEE);
    applyColorPayload(palette, {0x01, 0x00, 0x01, 0x02, 1, 2, 63, 64, 65, 255}, true);
    EXPECT_EQ(Bytes(palette.begin(), palette.begin() + 9), (Bytes{0xEE, 0xEE, 0xEE, 4, 8, 252, 0, 4, 252}));
    EXPECT_EQ(palette[9], 0xEE);
}

// ---------------------------------------------------------------------------------------------
// Round trips: every encoder, decoded by the strict reference decoder, gives back its picture.

using PixelFunction = std::function<uint8_t(uint32_t x, uint32_t y)>;

// Repeatable noise from a small integer hash; unsigned overflow wraps, so it gives the same bytes
// on every platform. The seed is added to y, so seed 2 yields the picture of seed 1 moved up by
// one row.
uint8_t noise(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x9E3779B1u ^ (y + seed) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return static_cast<uint8_t>(h >> 8);
}

// One picture pair for the encoders: the deltas go from before to after, the byte run uses after
// alone. The name becomes part of the test's name, so it has to be unique and made of characters
// gtest accepts there.
struct PictureCase {
    std::string name;
    uint32_t width, height;
    PixelFunction before, after;
};

// Row by row without padding, so pixel (x, y) lands at y * width + x, the layout the encoders
// take. The size is widened before multiplying so that the product is not formed in 32 bits.
Bytes render(const PixelFunction& pixel, uint32_t width, uint32_t height)
{
    Bytes out;
    out.reserve(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) out.push_back(pixel(x, y));
    return out;
}

// The picture table below copies these function objects while it is being initialised, so they
// have to be defined above it.
const PixelFunction kNoise = [](uint32_t x, uint32_t y) { return noise(x, y, 1); };
const PixelFunction kOtherNoise = [](uint32_t x, uint32_t y) { return noise(x, y, 2); };
// Values 0 to 2: short runs of every length, so literal and replicate packets alternate.
const PixelFunction kLumpyNoise = [](uint32_t x, uint32_t y) { return static_cast<uint8_t>(noise(x, y, 3) % 3); };

// Several cases aim at field limits. EveryOtherPixelChanged has 500 separate changes in a row,
// more than a one-byte packet count holds. TallWithLongUnchangedStretch needs a skip of 16389
// rows: -16389 as one word is 0xBFFB, whose top bits are those of a last-pixel word, so it cannot
// be sent in one piece. RowsUnchanged has to stay at index 7, where a later test looks it up.
const std::vector<PictureCase> kPictureCases = {
    {"AllOneColour", 300, 4, [](uint32_t, uint32_t) { return uint8_t{0}; }, [](uint32_t, uint32_t) { return uint8_t{0x42}; }},
    {"Noise", 37, 9, kNoise, kOtherNoise},
    {"LumpyNoise", 64, 16, kLumpyNoise, kNoise},
    {"NoiseToLumpy", 64, 16, kNoise, kLumpyNoise},
    {"Width1", 1, 7, kNoise, kOtherNoise},
    {"Width3", 3, 5, kLumpyNoise, kOtherNoise},
    {"Width161", 161, 3, kNoise, kLumpyNoise},
    {"RowsUnchanged", 21, 40, kNoise,
     [](uint32_t x, uint32_t y) { return (y == 3 || y == 7 || y == 38) ? uint8_t(x) : noise(x, y, 1); }},
    {"OnlyLastPixelOddWidth", 9, 4, kNoise,
     [](uint32_t x, uint32_t y) { return (x == 8 && y == 3) ? uint8_t(noise(x, y, 1) + 1) : noise(x, y, 1); }},
    {"OnlyLastPixelEvenWidth", 8, 4, kNoise,
     [](uint32_t x, uint32_t y) { return (x == 7 && y == 3) ? uint8_t(noise(x, y, 1) + 1) : noise(x, y, 1); }},
    {"FarApartChanges", 700, 2, [](uint32_t, uint32_t) { return uint8_t{1}; },
     // Skips of exactly 256 bytes: after column 0 in row 0, after the pair at column 0 in row 1.
     [](uint32_t x, uint32_t y) { return (x == 0 || x == 257 + y || x == 600 || x == 699) ? uint8_t{2} : uint8_t{1}; }},
    {"TallWithLongUnchangedStretch", 1, 16390, kNoise,
     [](uint32_t x, uint32_t y) { return y == 16389 ? uint8_t(noise(x, y, 1) ^ 1) : noise(x, y, 1); }},
    {"EveryOtherPixelChanged", 1000, 2, [](uint32_t, uint32_t) { return uint8_t{1}; },
     [](uint32_t x, uint32_t) { return (x % 2 == 0) ? uint8_t{2} : uint8_t{1}; }},
    {"EveryThirdPixelChanged", 999, 1, [](uint32_t, uint32_t) { return uint8_t{1}; },
     [](uint32_t x, uint32_t) { return (x % 3 == 1) ? uint8_t{2} : uint8_t{1}; }},
    {"Identical", 10, 10, kNoise, kNoise},
    {"Width5000", 5000, 2, kLumpyNoise, kNoise},
};

class EncoderRoundTrip : public ::testing::TestWithParam<PictureCase> {
protected:
    // Rendered anew on each call; the pixel functions depend on x and y alone, so repeated calls
    // agree.
    Bytes before() const { return render(GetParam().before, GetParam().width, GetParam().height); }
    Bytes after() const { return render(GetParam().after, GetParam().width, GetParam().height); }
};

// Both encoders have to survive the strict decoder, which throws when a run leaves its row or
// bytes are left over, so a wrong length fails as well as a wrong pixel.
TEST_P(EncoderRoundTrip, ByteRunDecodesToThePicture)
{
    const auto& c = GetParam();
    EXPECT_EQ(decodeByteRunPayload(byteRunPayload(after(), c.width, c.height), c.width, c.height), after());
    EXPECT_EQ(decodeByteRunPayload(byteRunPayloadLiteralOnly(after(), c.width, c.height), c.width, c.height), after());
}

TEST_P(EncoderRoundTrip, DeltaFliTurnsPreviousIntoNext)
{
    const auto& c = GetParam();
    const Bytes payload = deltaFliPayload(before(), after(), c.width, c.height);
    // Starting from the old picture matters: a delta leaves skipped pixels as they are, so a
    // change the encoder missed keeps its old value and fails the comparison.
    Bytes picture = before();
    applyDeltaFli(picture, payload, c.width, c.height);
    EXPECT_EQ(picture, after());
}

// The odd widths among the cases also exercise the last-pixel word, since pairs cannot reach the
// final column there.
TEST_P(EncoderRoundTrip, DeltaFlcTurnsPreviousIntoNext)
{
    const auto& c = GetParam();
    const Bytes payload = deltaFlcPayload(before(), after(), c.width, c.height);
    Bytes picture = before();
    applyDeltaFlc(picture, payload, c.width, c.height);
    EXPECT_EQ(picture, after());
}

INSTANTIATE_TEST_SUITE_P(Pictures, EncoderRoundTrip, ::testing::ValuesIn(kPictureCases),
                         [](const ::testing::TestParamInfo<PictureCase>& info) { return info.param.name; });

// A FLI delta sends one contiguous range, from row 3 to row 38, which makes 38 - 3 + 1 = 36 rows
// including unchanged ones. An FLC delta can skip rows anywhere, so its count is the 3 rows that
// differ.
TEST(EncoderRoundTripLimits, DeltasTouchOnlyTheRowsThatChange)
{
    const Bytes before = render(kNoise, 21, 40);
    const Bytes after = render(kPictureCases[7].after, 21, 40);  // rows 3, 7 and 38 change
    const Bytes fli = deltaFliPayload(before, after, 21, 40);
    EXPECT_EQ(read16(fli, 0), 3);
    EXPECT_EQ(read16(fli, 2), 36);
    EXPECT_EQ(read16(deltaFlcPayload(before, after, 21, 40), 0), 3);
}

// A 2 x 2 picture needs 4 bytes. In the delta calls the first picture fits and the second does
// not, so the second one's size has to be checked too.
TEST(EncoderRoundTripLimits, MismatchedPictureSizesAreRejected)
{
    EXPECT_THROW(byteRunPayload(Bytes(5), 2, 2), std::invalid_argument);
    EXPECT_THROW(deltaFliPayload(Bytes(4), Bytes(5), 2, 2), std::invalid_argument);
    EXPECT_THROW(deltaFlcPayload(Bytes(4), Bytes(5), 2, 2), std::invalid_argument);
}

// ---------------------------------------------------------------------------------------------
// Whole animations

struct AnimationCase {
    // Also the suffix of the test's name.
    std::string name;
    bool flc;
    bool ring;
    uint32_t width;
};

class AnimationRoundTrip : public ::testing::TestWithParam<AnimationCase> {};

TEST_P(AnimationRoundTrip, EveryFrameDecodesToItsPicture)
{
    const auto& c = GetParam();
    Animation animation;
    animation.flc = c.flc;
    animation.ringFrame = c.ring;
    animation.width = c.width;
    animation.height = 6;
    animation.speed = 42;
    // The second and third pictures are equal, so one of the frames is a delta that changes
    // nothing.
    animation.pictures = {render(kNoise, c.width, 6), render(kLumpyNoise, c.width, 6), render(kLumpyNoise, c.width, 6),
                          render([](uint32_t x, uint32_t y) { return uint8_t(x + y); }, c.width, 6)};
    animation.palette768 = render([](uint32_t x, uint32_t) { return uint8_t(255 - x); }, 768, 1);
    animation.stampChunk = chunk(ChunkType::PStamp, stampXlatPayload(2, 2, Bytes(256, 7)));

    const Bytes file = buildAnimation(animation);
    EXPECT_EQ(read16(file, HeaderField::Magic), c.flc ? FlcMagic : FliMagic);
    // Four pictures, with or without the ring frame, which shows in the flags and not in the
    // count.
    EXPECT_EQ(read16(file, HeaderField::Frames), 4);
    EXPECT_EQ(read16(file, HeaderField::Flags), c.ring ? 3 : 0);
    EXPECT_EQ(read32(file, HeaderField::Speed), 42u);

    const DecodedFlic decoded = decodeFile(file);
    std::vector<Bytes> expected = animation.pictures;
    // The decoder returns the ring frame's picture as one more entry, and that has to be the first
    // picture again.
    if (c.ring) expected.push_back(animation.pictures.front());
    EXPECT_EQ(decoded.pictures, expected);
    for (const Bytes& palette : decoded.palettes) EXPECT_EQ(palette, animation.palette768);

    // Frame 1: palette, picture, then the stamp (so a translated stamp sees frame 1's picture).
    const FlicFile layout = animationFile(animation);
    // The first chunk follows the frame header, and a chunk's size field is its first field, so
    // adding the value read there leads to the next chunk.
    const size_t frame1 = layout.frameOffset(0) + FrameHeaderSize;
    EXPECT_EQ(read16(file, frame1 + ChunkField::Type), ChunkType::Color256);
    const size_t second = frame1 + read32(file, frame1);
    EXPECT_EQ(read16(file, second + ChunkField::Type), ChunkType::ByteRun);
    EXPECT_EQ(read16(file, second + read32(file, second) + ChunkField::Type), ChunkType::PStamp);
    // Frame 2 starts directly with its delta, of the kind that goes with the file's type.
    EXPECT_EQ(read16(file, layout.frameOffset(1) + FrameHeaderSize + ChunkField::Type),
              c.flc ? ChunkType::DeltaFlc : ChunkType::DeltaFli);
}

INSTANTIATE_TEST_SUITE_P(Kinds, AnimationRoundTrip,
                         ::testing::Values(AnimationCase{"FlcWithRing", true, true, 10},
                                           AnimationCase{"FlcNoRingOddWidth", true, false, 7},
                                           AnimationCase{"FliWithRing", false, true, 9}, AnimationCase{"FliNoRing", false, false, 16}),
                         [](const ::testing::TestParamInfo<AnimationCase>& info) { return info.param.name; });

// Storing six bits divides by 4 and decoding multiplies by 4, which clears the two low bits: 7 is
// stored as 1 and comes back as 4, the same as 7 & 0xFC.
TEST(AnimationPalette, SixtyFourLevelPaletteLosesTheLowBits)
{
    Animation animation;
    animation.width = 2;
    animation.height = 1;
    animation.pictures = {{0, 1}};
    animation.palette768 = render([](uint32_t x, uint32_t) { return uint8_t(x * 7); }, 768, 1);
    animation.palette64 = true;
    // Without a ring frame there is one frame, hence one decoded palette.
    animation.ringFrame = false;
    const DecodedFlic decoded = decodeFile(buildAnimation(animation));
    ASSERT_EQ(decoded.palettes.size(), 1u);
    for (size_t i = 0; i < 768; ++i) EXPECT_EQ(decoded.palettes[0][i], animation.palette768[i] & 0xFC) << "byte " << i;
}

// ---------------------------------------------------------------------------------------------
// Patch helpers

TEST(Patch, WritesLittleEndianAndRefusesOutOfRange)
{
    Bytes bytes(8, 0);
    // An odd offset: patches need no alignment.
    patch16(bytes, 1, 0xA1B2);
    patch32(bytes, 4, 0x01020304);
    patch8(bytes, 0, 0x77);
    EXPECT_EQ(bytes, (Bytes{0x77, 0xB2, 0xA1, 0x00, 0x04, 0x03, 0x02, 0x01}));
    EXPECT_EQ(withPatch16(Bytes(2), 0, 0x1234), (Bytes{0x34, 0x12}));
    // In 8 bytes the last offsets that fit are 7, 6 and 4 for one, two and four bytes; these are
    // one past each.
    EXPECT_THROW(patch8(bytes, 8, 0), std::out_of_range);
    EXPECT_THROW(patch16(bytes, 7, 0), std::out_of_range);
    EXPECT_THROW(patch32(bytes, 5, 0), std::out_of_range);
    // SIZE_MAX - 1 + 4 wraps round to 2, so a bounds check that simply added offset and width
    // would let this through.
    EXPECT_THROW(patch32(bytes, SIZE_MAX - 1, 0), std::out_of_range);
}

// ---------------------------------------------------------------------------------------------
// MemoryStream

TEST(MemoryStreamTest, LogsCallsInTheirShortForms)
{
    MemoryStream stream(Bytes{1, 2, 3, 4, 5});
    // The calls go through the host's interface, as a reader would make them.
    NeloStream& host = stream;
    uint8_t buffer[8] = {};
    host.open(0);
    host.resume();
    EXPECT_EQ(host.read(buffer, 2), 2);
    // An origin of 0 is left out of the log, so this appears as seek(4), while the relative seek
    // further down appears as seek(1,1).
    host.seek(4, 0);
    EXPECT_EQ(host.read(buffer, 8), 1);
    EXPECT_EQ(buffer[0], 5);
    host.seek(1, 1);
    host.suspend();
    host.close();
    host.close();
    EXPECT_EQ(stream.log(), (std::vector<std::string>{"open(0)=1", "resume=1", "read(2)=2", "seek(4)", "read(8)=1", "seek(1,1)",
                                                      "suspend", "close=1", "close=1"}));
    EXPECT_EQ(stream.closeCalls(), 2);
    // The read from offset 4 ended at 5 and the relative seek added 1, so the position may lie
    // past the end of the data.
    EXPECT_EQ(stream.position(), 6u);
    stream.clearLog();
    EXPECT_TRUE(stream.log().empty());
}

TEST(MemoryStreamTest, KnobsShapeTheAnswers)
{
    Bytes data(100);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
    MemoryStream stream(data);
    stream.openAnswer = 0;
    stream.resumeAnswer = 0;
    stream.closeAnswer = 0;
    // The limits combine: requests for 64 bytes give 10, 10 and then the 5 left before endAt,
    // although the data has 100 bytes.
    stream.faults.maxRead = 10;
    stream.faults.endAt = 25;
    stream.faults.zeroFromCall = 4;
    uint8_t buffer[64] = {};
    EXPECT_EQ(stream.open(0), 0);
    EXPECT_EQ(stream.resume(), 0);
    EXPECT_EQ(stream.close(), 0);
    EXPECT_EQ(stream.read(buffer, 64), 10);
    EXPECT_EQ(stream.read(buffer, 64), 10);
    EXPECT_EQ(buffer[0], 10);
    EXPECT_EQ(stream.read(buffer, 64), 5);  // endAt
    // A negative size reads nothing but still counts as a call, number 3 from zero, which makes
    // the read after the seek number 4, where the failures begin.
    EXPECT_EQ(stream.read(buffer, -1), 0);
    stream.seek(0, 0);
    EXPECT_EQ(stream.read(buffer, 1), 0);  // fourth read call (0-based) and later fail
    // With the fault removed the same request succeeds again.
    stream.faults.zeroFromCall.reset();
    EXPECT_EQ(stream.read(buffer, 1), 1);
    // Seeking past the end is accepted and the position kept; it is the read after it that returns
    // 0.
    stream.seek(5000, 0);
    EXPECT_EQ(stream.position(), 5000u);
    EXPECT_EQ(stream.read(buffer, 1), 0);
    EXPECT_EQ(stream.log(), (std::vector<std::string>{"open(0)=0", "resume=0", "close=0", "read(64)=10", "read(64)=10", "read(64)=5",
                                                      "read(-1)=0", "seek(0)", "read(1)=0", "read(1)=1", "seek(5000)", "read(1)=0"}));
}

}  // namespace
}  // namespace flictest
