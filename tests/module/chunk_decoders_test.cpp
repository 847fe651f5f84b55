// The chunk decoders, each on a small picture: worked examples and bad input. A case's
// expectation lists every pixel, with Same for "as the picture was before the chunk".
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "chunks/picture.h"
#include "testkit/flic_writer.h"
#include "testkit/reader_session.h"
#include "tests/module/decode_on_base.h"

using namespace flictest;

namespace {
// Lies outside 0 to 255, so it can't collide with a pixel value; this is why expected pixels are
// held as int and not as uint8_t.
constexpr int Same = -1;

// Overlays a case's list on the same base picture that decodeOnBase draws first, so an entry of
// Same demands the base value at that position. With {S, 7} on a 2x1 picture, pixel 0 keeps its
// base value and pixel 1 must be 7.
Bytes expectedPicture(uint32_t width, uint32_t height, const std::vector<int>& pixels)
{
    Bytes base = basePicture(width, height);
    // A miscounted list is reported here under its own message. The check is EXPECT because ASSERT
    // can't be used in a function that returns a value, so execution goes on to the loop.
    EXPECT_EQ(pixels.size(), base.size()) << "case lists the wrong number of pixels";
    // Bounded by both sizes, since a list of the wrong length still gets here and must not index
    // past either vector.
    for (size_t i = 0; i < pixels.size() && i < base.size(); ++i)
        if (pixels[i] != Same) base[i] = static_cast<uint8_t>(pixels[i]);
    return base;
}

std::vector<int> repeat(int value, size_t count) { return std::vector<int>(count, value); }
// Concatenates the parts in row order. For example, join({repeat(S, 16), repeat(1, 8)}) on rows of
// 8 pixels means two untouched rows followed by a row of ones.
std::vector<int> join(std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}
}  // namespace

// One table row, filled by aggregate initialisation, so the order of the fields is the order of
// the values in the tables below.
struct ChunkCase {
    const char* name;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name in place of a
    // dump of its bytes.
    friend void PrintTo(const ChunkCase& c, std::ostream* os) { *os << c.name; }
    uint32_t width, height;
    // Applied in this order within one frame, after the base picture, so a later chunk sees what
    // the earlier ones drew.
    std::vector<Bytes> chunks;
    // Row by row, width * height entries; a chunk may run on from one row into the next, so the
    // list has no row breaks.
    std::vector<int> expected;
};

// Shared by the four chunk tables below. The prefix of each table becomes part of the test name,
// so RowCountZeroChangesNothing can stand in both delta tables, but within one table the names
// must differ.
class ChunkDecoding : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(ChunkDecoding, GivesThePicture)
{
    const ChunkCase& c = GetParam();
    EXPECT_EQ(decodeOnBase(c.width, c.height, c.chunks), expectedPicture(c.width, c.height, c.expected));
}

// A one-letter alias that keeps the pixel lists short enough to be read as rows.
const int S = Same;

// The case tables keep a case to a line or two, where it reads as one; clang-format would give
// every field of a case a line of its own.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    ByteRun, ChunkDecoding,
    ::testing::Values(
        ChunkCase{"ReplicateThenLiteral", 8, 1, {chunk(ChunkType::ByteRun, {0x55, 0x03, 0x11, 0xFB, 1, 2, 3, 4, 5})},
                  {0x11, 0x11, 0x11, 1, 2, 3, 4, 5}},
        ChunkCase{"ZeroCountPacketWritesNothing", 4, 1, {chunk(ChunkType::ByteRun, {0, 0x00, 0x77, 0x04, 0x22})}, {0x22, 0x22, 0x22, 0x22}},
        ChunkCase{"RunPastRowEndIsOverwrittenByTheNextRow", 4, 2,
                  {chunk(ChunkType::ByteRun, {0x00, 0x06, 0xAA, 0x00, 0x02, 0xBB, 0xFE, 0xCC, 0xDD})},
                  {0xAA, 0xAA, 0xAA, 0xAA, 0xBB, 0xBB, 0xCC, 0xDD}},
        ChunkCase{"LastRunPastThePictureIsCut", 4, 2,
                  {chunk(ChunkType::ByteRun, {0x00, 0x04, 0x01, 0x00, 0x7F, 0x02})}, {1, 1, 1, 1, 2, 2, 2, 2}},
        ChunkCase{"LiteralOf128", 128, 1,
                  {chunk(ChunkType::ByteRun,
                         [] {
                             // 0x01 is the row's leading byte, whose value has no effect on the
                             // result. A count of 0x80 or more announces a literal of 0x100 -
                             // count bytes, so 0x80 gives 128, the longest one a packet can hold.
                             Bytes b = {0x01, 0x80};
                             for (int i = 0; i < 128; ++i) b.push_back(static_cast<uint8_t>(i));
                             return b;
                         }())},
                  [] {
                      // Pixel i must hold i, so a literal that is cut, shifted or repeated shows
                      // at the first wrong position.
                      std::vector<int> v;
                      for (int i = 0; i < 128; ++i) v.push_back(i);
                      return v;
                  }()},
        ChunkCase{"ReplicateOf127", 127, 1, {chunk(ChunkType::ByteRun, {0x01, 0x7F, 0x09})}, repeat(9, 127)},
        ChunkCase{"DataEndingMidRowKeepTheRest", 4, 2, {chunk(ChunkType::ByteRun, {0x00, 0x04, 0x01, 0x00, 0x02})},
                  {1, 1, 1, 1, S, S, S, S}},
        // A decoder takes nothing past its own chunk, whatever follows in the file.
        ChunkCase{"StopsAtTheEndOfItsChunk", 4, 2, {chunk(ChunkType::ByteRun, {0x00, 0x04, 0x01, 0x00, 0x04, 0x02}, 6 + 3)},
                  {1, 1, 1, 1, S, S, S, S}},
        ChunkCase{"LiteralCutShortWritesNothingOfIt", 4, 1, {chunk(ChunkType::ByteRun, {0x00, 0x01, 0x05, 0xFD, 0x01})},
                  {5, S, S, S}},
        // Row 0 ends on a run split at 127; row 1's record starts with bytes that could pass
        // for one more packet of the same value. The merge must stop at the row's end.
        ChunkCase{"SplitRunEndingTheRowIsNotMergedWithTheNext", 254, 2,
                  {chunk(ChunkType::ByteRun, {0x02, 0x7F, 0x02, 0x7F, 0x02, 0x02, 0x02, 0x09, 0x7F, 0x08, 0x7D, 0x07})},
                  join({repeat(2, 254), repeat(9, 2), repeat(8, 127), repeat(7, 125)})}),
    [](const auto& info) { return std::string(info.param.name); });

// A third argument to chunk() is the declared size, with 6 for the header: 6 + 5 leaves a copy
// five pixels although eight bytes follow. In BlackThenDeltaFli the bytes mean first row 1, one
// record, one packet, skip 1, literal of 1, so the 9 lands on pixel 4 + 1 = 5. The last two cases
// draw between two BLACK chunks, where the second must clear again.
INSTANTIATE_TEST_SUITE_P(
    FliCopyAndBlack, ChunkDecoding,
    ::testing::Values(
        ChunkCase{"CopyRows", 4, 3, {chunk(ChunkType::FliCopy, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})},
                  {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        ChunkCase{"CopyCutShortKeepsTheRest", 4, 3, {chunk(ChunkType::FliCopy, {1, 2, 3, 4, 5, 6})}, {1, 2, 3, 4, 5, 6, S, S, S, S, S, S}},
        ChunkCase{"CopyStopsAtTheEndOfItsChunk", 4, 2, {chunk(ChunkType::FliCopy, {1, 2, 3, 4, 5, 6, 7, 8}, 6 + 5)},
                  {1, 2, 3, 4, 5, S, S, S}},
        ChunkCase{"BlackClearsAll", 3, 2, {chunk(ChunkType::Black, {})}, repeat(0, 6)},
        ChunkCase{"BlackThenDeltaFli", 4, 2, {chunk(ChunkType::Black, {}), chunk(ChunkType::DeltaFli, {1, 0, 1, 0, 1, 1, 0x01, 9})},
                  {0, 0, 0, 0, 0, 9, 0, 0}},
        ChunkCase{"BlackThenDeltaFlc", 4, 2,
                  {chunk(ChunkType::Black, {}), chunk(ChunkType::DeltaFlc, {1, 0, 0xFF, 0xFF, 1, 0, 2, 0xFF, 7, 8})},
                  {0, 0, 0, 0, 0, 0, 7, 8}},
        ChunkCase{"BlackClearsScatteredDrawing", 4, 3,
                  {chunk(ChunkType::Black, {}), chunk(ChunkType::DeltaFli, {0, 0, 1, 0, 1, 1, 0x01, 9}),
                   chunk(ChunkType::DeltaFli, {2, 0, 1, 0, 1, 3, 0x01, 8}), chunk(ChunkType::Black, {})},
                  repeat(0, 12)},
        ChunkCase{"BlackAfterBlackAfterDrawingStillClears", 2, 1,
                  {chunk(ChunkType::Black, {}), chunk(ChunkType::FliCopy, {3, 4}), chunk(ChunkType::Black, {})}, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// The payload opens with first row and record count as low-byte-first words; a record is a packet
// count, then skip, count and data. In SkipsCountFromTheEndOfTheLastRun, skip 1 and a literal of 2
// fill columns 1 and 2, then skip 2 moves from column 3 to 5, where 0xFD repeats 0xCC 0x100 - 0xFD
// = 3 times. Runs are clipped at the picture's end and not at the row's, so two pixels from column
// 1 of a row of 2 end in the next row.
INSTANTIATE_TEST_SUITE_P(
    DeltaFli, ChunkDecoding,
    ::testing::Values(
        // first row 2, 3 records on 6 rows: rows 0, 1 and 5 stay whatever the records say.
        ChunkCase{"OnlyTheCountedRowsChange", 8, 6,
                  {chunk(ChunkType::DeltaFli, {2, 0, 3, 0, 1, 0, 0xF8, 1, 1, 0, 0xF8, 2, 1, 0, 0xF8, 3})},
                  join({repeat(S, 16), repeat(1, 8), repeat(2, 8), repeat(3, 8), repeat(S, 8)})},
        ChunkCase{"SkipsCountFromTheEndOfTheLastRun", 8, 1,
                  {chunk(ChunkType::DeltaFli, {0, 0, 1, 0, 0x02, 0x01, 0x02, 0xA0, 0xA1, 0x02, 0xFD, 0xCC})},
                  {S, 0xA0, 0xA1, S, S, 0xCC, 0xCC, 0xCC}},
        ChunkCase{"EmptyRecordMovesToTheNextRow", 2, 2, {chunk(ChunkType::DeltaFli, {0, 0, 2, 0, 0x00, 0x01, 0x01, 0x01, 0x05})},
                  {S, S, S, 5}},
        ChunkCase{"ZeroLengthPacketOnlySkips", 4, 1, {chunk(ChunkType::DeltaFli, {0, 0, 1, 0, 0x02, 0x03, 0x00, 0x00, 0x01, 0x07})},
                  {S, S, S, 7}},
        ChunkCase{"Replicate128FillsTheRow", 128, 1, {chunk(ChunkType::DeltaFli, {0, 0, 1, 0, 0x01, 0x00, 0x80, 0x99})}, repeat(0x99, 128)},
        ChunkCase{"RowCountZeroChangesNothing", 2, 2, {chunk(ChunkType::DeltaFli, {0, 0, 0, 0, 1, 0, 0x01, 0x09})}, repeat(S, 4)},
        ChunkCase{"RowsPastTheBottomAreDropped", 2, 2,
                  {chunk(ChunkType::DeltaFli, {1, 0, 3, 0, 1, 0, 0xFE, 4, 1, 0, 0xFE, 5, 1, 0, 0xFE, 6})}, {S, S, 4, 4}},
        ChunkCase{"FirstRowPastTheBottomChangesNothing", 2, 2, {chunk(ChunkType::DeltaFli, {0xFF, 0xFF, 1, 0, 1, 0, 0xFE, 4})},
                  repeat(S, 4)},
        ChunkCase{"RunPastTheRowRunsOnIntoTheNext", 2, 2, {chunk(ChunkType::DeltaFli, {0, 0, 1, 0, 1, 1, 0xFE, 4})}, {S, 4, 4, S}},
        ChunkCase{"RunPastThePictureIsCut", 2, 2, {chunk(ChunkType::DeltaFli, {1, 0, 1, 0, 1, 0x00, 0x80, 4})},
                  {S, S, 4, 4}},
        ChunkCase{"CutShortInARowKeepsTheRest", 4, 2, {chunk(ChunkType::DeltaFli, {0, 0, 2, 0, 2, 0, 0xFE, 1, 0, 0x03, 9})},
                  {1, 1, S, S, S, S, S, S}}),
    [](const auto& info) { return std::string(info.param.name); });

// In SkipLastByteAndPackets, the word 0xFFFF skips 0x10000 - 0xFFFF = 1 row, 0x805A puts 0x5A in
// that row's last column, and 2 is the packet count. The first packet writes one pair at columns 0
// and 1; the second skips column 2 and writes A1 B2 at 3 and 4. Counts are in pairs, so an odd
// width can cut a pair in half, as in PairPastThePictureIsCut.
INSTANTIATE_TEST_SUITE_P(
    DeltaFlc, ChunkDecoding,
    ::testing::Values(
        ChunkCase{"SkipLastByteAndPackets", 6, 2,
                  {chunk(ChunkType::DeltaFlc, {1, 0, 0xFF, 0xFF, 0x5A, 0x80, 0x02, 0x00, 0x00, 0x01, 0x01, 0x02, 0x01, 0xFF, 0xA1, 0xB2})},
                  {S, S, S, S, S, S, 0x01, 0x02, S, 0xA1, 0xB2, 0x5A}},
        ChunkCase{"SkipWordsDoNotCountAsRows", 1, 4,
                  {chunk(ChunkType::DeltaFlc, {2, 0, 0xFE, 0xFF, 0x01, 0x00, 0x00, 0xFF, 0x07, 0x07, 0x01, 0x00, 0x00, 0xFF, 0x08, 0x08})},
                  {S, S, 7, 8}},
        ChunkCase{"LastByteWordAloneCountsAsARow", 3, 2,
                  {chunk(ChunkType::DeltaFlc, {2, 0, 0x42, 0x80, 0x00, 0x00, 0x43, 0x80, 0x00, 0x00})}, {S, S, 0x42, S, S, 0x43}},
        ChunkCase{"PacketOverwritesTheLastByteWord", 4, 1,
                  {chunk(ChunkType::DeltaFlc, {1, 0, 0x11, 0x80, 0x01, 0x00, 0x00, 0x02, 0xAA, 0xBB, 0xCC, 0xDD})}, {0xAA, 0xBB, 0xCC, 0xDD}},
        ChunkCase{"ReplicatedPairAlternates", 4, 1, {chunk(ChunkType::DeltaFlc, {1, 0, 1, 0, 0x00, 0xFE, 0x10, 0x20})},
                  {0x10, 0x20, 0x10, 0x20}},
        ChunkCase{"OddSkipPutsPairsAtOddColumns", 4, 1, {chunk(ChunkType::DeltaFlc, {1, 0, 1, 0, 0x01, 0x01, 0x12, 0x34})},
                  {S, 0x12, 0x34, S}},
        ChunkCase{"Pair128TimesIs256Bytes", 256, 1, {chunk(ChunkType::DeltaFlc, {1, 0, 1, 0, 0x00, 0x80, 0x12, 0x34})},
                  [] {
                      std::vector<int> v;
                      // Count byte 0x80 means 0x100 - 0x80 = 128 repeats of the pair, hence 256
                      // pixels from two data bytes.
                      for (int i = 0; i < 128; ++i) {
                          v.push_back(0x12);
                          v.push_back(0x34);
                      }
                      return v;
                  }()},
        ChunkCase{"RowCountZeroChangesNothing", 2, 1, {chunk(ChunkType::DeltaFlc, {0, 0, 1, 0, 0, 1, 9, 9})}, repeat(S, 2)},
        // Read signed, 0x8001 would be no group at all.
        ChunkCase{"RowCountIsUnsigned", 4, 2, {chunk(ChunkType::DeltaFlc, {0x01, 0x80, 0x07, 0x80, 0x00, 0x00})},
                  {S, S, S, 7, S, S, S, S}},
        ChunkCase{"SkipPastTheBottomEndsTheChunk", 2, 2, {chunk(ChunkType::DeltaFlc, {2, 0, 0x00, 0xC0, 0x01, 0x00, 0x00, 0x01, 5, 5})},
                  repeat(S, 4)},
        ChunkCase{"LastByteOnARowPastTheBottomIsDropped", 2, 1,
                  {chunk(ChunkType::DeltaFlc, {2, 0, 0x00, 0x00, 0x44, 0x80, 0x00, 0x00})}, repeat(S, 2)},
        ChunkCase{"PairPastThePictureIsCut", 3, 1, {chunk(ChunkType::DeltaFlc, {1, 0, 1, 0, 0x02, 0xFD, 0x01, 0x02})}, {S, S, 1}},
        ChunkCase{"CutShortInAGroupKeepsTheRest", 4, 2,
                  {chunk(ChunkType::DeltaFlc, {2, 0, 1, 0, 0, 0xFF, 6, 6, 1, 0, 0, 0x02, 1, 2})}, {6, 6, S, S, S, S, S, S}}),
    [](const auto& info) { return std::string(info.param.name); });

// The palette decoders work on the 768-byte palette; expectations list changed entries.
struct PaletteCase {
    const char* name;
    friend void PrintTo(const PaletteCase& c, std::ostream* os) { *os << c.name; }
    std::vector<Bytes> chunks;
    // Entry number, then its red, green and blue bytes.
    std::vector<std::pair<int, std::array<uint8_t, 3>>> entries;  // all others stay 0
};
class PaletteDecoding : public ::testing::TestWithParam<PaletteCase> {};
// Puts the case's chunks into one frame of a 1x1 file, opens it and compares the whole palette, so
// a colour written to an unlisted entry fails too.
TEST_P(PaletteDecoding, ChangesTheNamedEntries)
{
    FlicFile file;
    file.width = 1;
    file.height = 1;
    file.frames.push_back(Frame{GetParam().chunks});
    ReaderSession s(file.build());
    // Fatal, because a file that did not open has no palette worth comparing.
    ASSERT_EQ(s.r().open(0), 1);
    Bytes expected(768, 0);
    // Entry n occupies bytes 3n to 3n + 2; entry 2, for example, is bytes 6 to 8.
    for (const auto& [index, rgb] : GetParam().entries)
        for (int k = 0; k < 3; ++k) expected[3 * index + k] = rgb[k];
    EXPECT_EQ(s.colorMap(), expected);
}

// A packet is skip, count, then three bytes per colour. In TwoPacketsWithSkips, skip 1 and two
// colours fill entries 1 and 2, and skip 3 moves from 3 to 6. COLOR_64 levels are multiplied by 4
// and keep their low 8 bits: 63 gives 252, 64 gives 0, 65 gives 4. The position doesn't wrap at
// 256: after entry 255 a further skip leads past the end, and those colours are dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, PaletteDecoding,
    ::testing::Values(
        PaletteCase{"TwoPacketsWithSkips",
                    {chunk(ChunkType::Color256, {2, 0, 1, 2, 10, 11, 12, 20, 21, 22, 3, 1, 30, 31, 32})},
                    {{1, {10, 11, 12}}, {2, {20, 21, 22}}, {6, {30, 31, 32}}}},
        PaletteCase{"SixtyFourLevelsAreScaled", {chunk(ChunkType::Color64, {1, 0, 1, 2, 1, 2, 63, 64, 65, 255})},
                    {{1, {4, 8, 252}}, {2, {0, 4, 252}}}},
        PaletteCase{"SkipCountsFromTheLastColour", {chunk(ChunkType::Color256, {2, 0, 0, 1, 1, 1, 1, 0, 1, 2, 2, 2})},
                    {{0, {1, 1, 1}}, {1, {2, 2, 2}}}},
        PaletteCase{"EachChunkStartsAtEntryZero",
                    {chunk(ChunkType::Color256, {1, 0, 5, 1, 9, 9, 9}), chunk(ChunkType::Color64, {1, 0, 1, 1, 1, 1, 1})},
                    {{1, {4, 4, 4}}, {5, {9, 9, 9}}}},
        PaletteCase{"PacketCountZeroReadsNothing", {chunk(ChunkType::Color256, {0, 0, 0, 1, 9, 9, 9})}, {}},
        PaletteCase{"ColoursPastEntry255AreDropped", {chunk(ChunkType::Color256, {1, 0, 254, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3})},
                    {{254, {1, 1, 1}}, {255, {2, 2, 2}}}},
        PaletteCase{"SkipsPastTheEndAreDropped",
                    {chunk(ChunkType::Color256, {3, 0, 255, 1, 1, 1, 1, 255, 1, 2, 2, 2, 255, 1, 3, 3, 3})}, {{255, {1, 1, 1}}}},
        PaletteCase{"StopsAtTheEndOfItsChunk", {chunk(ChunkType::Color256, {2, 0, 0, 1, 5, 5, 5, 0, 1, 6, 6, 6}, 6 + 7)},
                    {{0, {5, 5, 5}}}},
        PaletteCase{"CutShortKeepsTheRest", {chunk(ChunkType::Color256, {2, 0, 0, 1, 5, 5, 5, 0, 2, 6, 6, 6})}, {{0, {5, 5, 5}}}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(PaletteDecoding, CountZeroSetsAll256Entries)
{
    Bytes rgb(768);
    // Steps of 5 pass through 256 different byte values before repeating, so a palette shifted by
    // a few bytes can't compare equal.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 5);
    FlicFile file;
    file.width = 1;
    file.height = 1;
    file.frames.push_back(Frame{{chunk(ChunkType::Color256, fullPalettePayload(rgb))}});
    ReaderSession s(file.build());
    ASSERT_EQ(s.r().open(0), 1);
    EXPECT_EQ(s.colorMap(), rgb);
}

// Levels are scaled in lanes of 16 bytes with a byte-wise tail: every packet length from one
// colour to a full palette, starting at an entry that puts the tail anywhere in a lane.
TEST(PaletteDecoding, SixtyFourLevelsScaleAtEveryLength)
{
    // Three bytes per colour: 5 colours make 15 bytes, one short of a lane; 6 make 18, a lane and
    // a tail of 2; 16 make 48, three lanes with no tail.
    for (uint32_t colours : {1u, 5u, 6u, 11u, 16u, 21u, 85u, 255u, 256u}) {
        // Makes the packet end exactly at entry 255, so the tail is also the end of the palette.
        const uint32_t first = 256 - colours;
        // One packet, with its skip and count. 256 does not fit the count byte and becomes 0,
        // which stands for a full palette.
        Bytes payload{1, 0, static_cast<uint8_t>(first), static_cast<uint8_t>(colours)};
        Bytes expected(768, 0);
        for (uint32_t i = 0; i < 3 * colours; ++i) {
            // Goes beyond 63 on purpose, so that scaling overflows: with 21 colours, byte 7 is 7 *
            // 7 + 21 = 70, and 70 * 4 = 280 must come out as 24 without a carry into the
            // neighbouring byte.
            const auto level = static_cast<uint8_t>(i * 7 + colours);
            payload.push_back(level);
            expected[3 * first + i] = static_cast<uint8_t>(level * 4);
        }
        FlicFile file;
        file.width = 1;
        file.height = 1;
        file.frames.push_back(Frame{{chunk(ChunkType::Color64, payload)}});
        ReaderSession s(file.build());
        ASSERT_EQ(s.r().open(0), 1);
        EXPECT_EQ(s.colorMap(), expected) << colours << " colours";
    }
}

// The clipping writer itself, with guard bytes around the target.
TEST(PictureWriter, NeverWritesOutsideItsTarget)
{
    // Four guard bytes, ten pixels for a 5x2 picture, four guard bytes, with one value throughout
    // so that a stray write stands out.
    Bytes memory(4 + 10 + 4, 0xEE);
    flicmodule::Picture picture(memory.data() + 4, 5, 2);
    const Bytes source{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Asks for 100 pixels from position 8, of which two fit.
    picture.fill(8, 0x11, 100);
    picture.copy(9, source.data(), source.size());
    // Starts at 7, so three pixels remain and the second pair is cut after its first byte.
    picture.fillPairs(7, 0x21, 0x22, 50);
    // Position 10 is the first one past the picture.
    picture.put(10, 0x33);
    picture.put(~uint64_t{0}, 0x33);
    // Position plus length wraps around 64 bits to 7, which a bounds check on the sum would
    // accept; nothing may be written.
    picture.fill(~uint64_t{0} - 2, 0x44, 10);
    EXPECT_EQ(Bytes(memory.begin(), memory.begin() + 4), Bytes(4, 0xEE));
    EXPECT_EQ(Bytes(memory.end() - 4, memory.end()), Bytes(4, 0xEE));
    // The pairs come after the fill and the copy and overwrite pixels 8 and 9, which leaves 0x21,
    // 0x22, 0x21 at the end and the first seven pixels untouched.
    EXPECT_EQ(Bytes(memory.begin() + 4, memory.end() - 4), (Bytes{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0x21, 0x22, 0x21}));
}

// BLACK clears what was drawn since the picture was last all 0, whichever way it was drawn:
// the drawing here is dense enough for the decoders' batched paths, which note what they
// changed once per batch rather than once per write.
struct DrawnThenBlackCase {
    const char* name;
    friend void PrintTo(const DrawnThenBlackCase& c, std::ostream* os) { *os << c.name; }
    // Encodes `drawing` as one chunk; the delta kinds encode it as a change from `zeros`, which is
    // the state BLACK leaves.
    std::function<Bytes(const Bytes& zeros, const Bytes& drawing, uint32_t width, uint32_t height)> chunkOf;
};

class DrawnThenBlack : public ::testing::TestWithParam<DrawnThenBlackCase> {};

TEST_P(DrawnThenBlack, ClearsEveryPixelDrawn)
{
    constexpr uint32_t Width = 320, Height = 48;
    const Bytes zeros(Width * Height, 0);
    // Starts from 0 and then gets values from 1 to 200, so a drawn pixel can't be mistaken for a
    // cleared one. The last column is drawn in each row, to reach the far end of the span that
    // BLACK has to clear.
    Bytes drawing = zeros;
    // Short runs and literals spread over every row, up to both of its ends.
    for (uint32_t y = 0; y < Height; ++y)
        for (uint32_t x = 0; x < Width; ++x)
            if ((x + 3 * y) % 5 < 2 || x == Width - 1) drawing[y * Width + x] = static_cast<uint8_t>(1 + (x * 7 + y) % 200);
    const Bytes drawn = GetParam().chunkOf(zeros, drawing, Width, Height);
    const Bytes black = chunk(ChunkType::Black, {});

    // Checked first, since the clearing test below would also pass for a chunk that drew nothing.
    // The leading BLACK replaces the base picture with the zeros the deltas were encoded against.
    EXPECT_EQ(decodeOnBase(Width, Height, {black, drawn}), drawing) << "the chunk did not draw the picture";
    EXPECT_EQ(decodeOnBase(Width, Height, {black, drawn, black}), zeros);
}

// BYTE_RUN codes whole rows and needs no earlier picture, so its lambda ignores `zeros`.
INSTANTIATE_TEST_SUITE_P(
    BatchedPaths, DrawnThenBlack,
    ::testing::Values(
        DrawnThenBlackCase{"DeltaFli", [](const Bytes& zeros, const Bytes& drawing, uint32_t w,
                                          uint32_t h) { return chunk(ChunkType::DeltaFli, deltaFliPayload(zeros, drawing, w, h)); }},
        DrawnThenBlackCase{"DeltaFlc", [](const Bytes& zeros, const Bytes& drawing, uint32_t w,
                                          uint32_t h) { return chunk(ChunkType::DeltaFlc, deltaFlcPayload(zeros, drawing, w, h)); }},
        DrawnThenBlackCase{"ByteRun", [](const Bytes&, const Bytes& drawing, uint32_t w,
                                         uint32_t h) { return chunk(ChunkType::ByteRun, byteRunPayload(drawing, w, h)); }}),
    [](const auto& info) { return std::string(info.param.name); });
