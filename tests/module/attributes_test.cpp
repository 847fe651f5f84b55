// What the host reads: attributes, rows, and the choice of the served picture.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "host/nelo_attributes.h"
#include "testkit/flic_writer.h"
#include "testkit/reader_session.h"
#include "tests/module/reader_insides.h"

using namespace flictest;
namespace A = NeloAttribute;

namespace {
// Builds a tiny file in memory, opens it through a session and questions the reader as a host
// would, with no sample file needed. Attributes come back through a cell of pointer size, which
// holds either a number or the address of a text or palette. Writing ImageWidth is the switch
// between the full picture and the stamp, and later size, row and palette requests follow that
// choice. The two pixel sets share no value and differ in width, so a row or a width shows at once
// which picture was served.
const Bytes Pixels = {1, 2, 3, 4, 5, 6};  // 3 x 2
const Bytes StampPixels = {7, 8, 9, 10};  // 2 x 2

// Makes two frames: the first carries the whole picture, and the stamp after it when asked for;
// the second has no chunks. That gives the frame count of 2 expected below.
FlicFile pictureFile(bool flc, bool withStamp)
{
    FlicFile file;
    file.flc = flc;
    file.width = 3;
    file.height = 2;
    // The two kinds count time in different units: FLC in milliseconds, FLI in seventieths of a
    // second. A speed of 2 in an FLI is 2 x 1000 / 70 = 28.57 ms, which the reader answers as 28,
    // while the 33 of an FLC comes back unchanged.
    file.speed = flc ? 33 : 2;
    file.aspectX = 6;
    file.aspectY = 5;
    Frame frame{{chunk(ChunkType::FliCopy, Pixels)}};
    if (withStamp) frame.chunks.push_back(chunk(ChunkType::PStamp, stampCopyPayload(StampPixels, 2, 2)));
    file.frames.push_back(frame);
    file.frames.push_back(Frame{});
    return file;
}
}  // namespace

struct AttributeCase {
    const char* name;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its
    // raw bytes.
    friend void PrintTo(const AttributeCase& c, std::ostream* os) { *os << c.name; }
    bool flc;
    uint32_t id;
    uintptr_t value;
};
class Attribute : public ::testing::TestWithParam<AttributeCase> {};
TEST_P(Attribute, AnswersTheFilesValue)
{
    ReaderSession s(pictureFile(GetParam().flc, false).build());
    ASSERT_EQ(s.r().open(0), 1);
    // No expected value in the table is 0, so an answer of 1 that left the cell unwritten would
    // still fail.
    uintptr_t cell = 0;
    ASSERT_EQ(s.r().getAttribute(GetParam().id, &cell), 1);
    EXPECT_EQ(cell, GetParam().value);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, Attribute,
    ::testing::Values(AttributeCase{"ImageWidth", true, A::ImageWidth, 3}, AttributeCase{"ImageLength", true, A::ImageLength, 2},
                      AttributeCase{"BitsPerSample", true, A::BitsPerSample, 8},
                      AttributeCase{"Photometric", true, A::PhotometricInterpretation, 3},
                      AttributeCase{"IsAnimation", false, A::IsAnimation, 1}, AttributeCase{"FlcDelay", true, A::FrameDelay, 33},
                      AttributeCase{"FliDelay", false, A::FrameDelay, 28}, AttributeCase{"FrameCount", true, A::FrameCount, 2},
                      AttributeCase{"AspectX", true, A::AspectX, 6}, AttributeCase{"AspectY", false, A::AspectY, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Attribute, CompressionNamesTheKindWithAConstantText)
{
    for (bool flc : {true, false}) {
        ReaderSession s(pictureFile(flc, false).build());
        ASSERT_EQ(s.r().open(0), 1);
        const auto* first = reinterpret_cast<const char*>(s.attribute(A::Compression));
        const auto* again = reinterpret_cast<const char*>(s.attribute(A::Compression));
        EXPECT_STREQ(first, flc ? "FLC PACKBITS" : "FLI PACKBITS");
        // Compares addresses, not letters: asking twice must give the same storage, so a host may
        // keep the pointer from an earlier call.
        EXPECT_EQ(first, again);
    }
}

// Once each of these crashed the host.
TEST(Attribute, NullPointersAnswerZero)
{
    // The file has a stamp on purpose. Without one, a width of 0 would be refused anyway, and the
    // check that a null pointer does not switch pictures would prove nothing.
    ReaderSession s(pictureFile(true, true).build());
    ASSERT_EQ(s.r().open(0), 1);
    for (uint32_t id : {A::ImageWidth, A::ColorMap, A::FrameCount}) EXPECT_EQ(s.r().getAttribute(id, nullptr), 0) << id;
    EXPECT_EQ(s.r().setAttribute(A::ImageWidth, nullptr), 0);
    EXPECT_FALSE(insides(s).pictures().servingStamp());
    EXPECT_EQ(s.r().readRow(0, nullptr), 0);
    EXPECT_EQ(s.picture(), Pixels);
}

TEST(Attribute, UnservedIdsLeaveTheCellAlone)
{
    ReaderSession s(pictureFile(true, false).build());
    ASSERT_EQ(s.r().open(0), 1);
    for (uint32_t id : {0u, 255u, 260u, 261u, 321u, 16651u, 16893u, 0xFFFFFFFFu}) {
        // A value that no attribute of this file has, so any write to the cell on a refused id
        // shows up.
        uintptr_t cell = 12345;
        EXPECT_EQ(s.r().getAttribute(id, &cell), 0) << id;
        EXPECT_EQ(cell, 12345u) << id;
    }
}

TEST(Rows, CopyOneRowOfTheServedPicture)
{
    ReaderSession s(pictureFile(true, false).build());
    ASSERT_EQ(s.r().open(0), 1);
    // Two bytes more than a row needs. They keep the 0xEE fill only if readRow copies exactly the
    // picture's width of 3.
    uint8_t row[3 + 2];
    std::memset(row, 0xEE, sizeof row);
    EXPECT_EQ(s.r().readRow(1, row), 1);
    EXPECT_EQ(Bytes(row, row + 5), (Bytes{4, 5, 6, 0xEE, 0xEE}));
    EXPECT_EQ(s.r().readRow(0, row), 1);
    EXPECT_EQ(Bytes(row, row + 3), (Bytes{1, 2, 3}));
    // Rows outside the picture are refused and nothing is copied.
    std::memset(row, 0xEE, sizeof row);
    // The picture has rows 0 and 1, so 2 is the first one past the end; the negative numbers must
    // not be turned into large valid offsets.
    for (int32_t r : {2, -1, INT32_MAX, INT32_MIN}) EXPECT_EQ(s.r().readRow(r, row), 0) << r;
    EXPECT_EQ(Bytes(row, row + 5), Bytes(5, 0xEE));
}

TEST(Rows, StillServedAfterClose)
{
    ReaderSession s(pictureFile(true, false).build());
    ASSERT_EQ(s.r().open(0), 1);
    s.r().close();
    // Cleared after close, so the empty log at the end covers only the later requests: rows and
    // attributes come from memory the reader still holds, not from the stream.
    s.stream.clearLog();
    EXPECT_EQ(s.picture(), Pixels);
    EXPECT_EQ(s.attribute(A::FrameCount), 2u);
    EXPECT_TRUE(s.stream.log().empty());
}

TEST(StampMode, ServesTheStampWithTheColourCube)
{
    ReaderSession s(pictureFile(true, true).build());
    ASSERT_EQ(s.r().open(0), 1);
    // Kept as an address, to tell later whether the same table is served again.
    const uintptr_t framePalette = s.attribute(A::ColorMap);
    EXPECT_FALSE(insides(s).pictures().hasColourCube());  // asking outside stamp mode builds no cube
    // The last value has its top bit set. Taken as signed it would be negative and below the full
    // width of 3; it must count as a large width and select the full picture.
    const uint32_t zero = 0, one = 1, full = 3, huge = 0x80000000u;

    ASSERT_EQ(s.r().setAttribute(A::ImageWidth, &zero), 1);
    EXPECT_EQ(s.attribute(A::ImageWidth), 2u);
    EXPECT_EQ(s.attribute(A::ImageLength), 2u);
    EXPECT_EQ(s.attribute(A::IsAnimation), 1u);
    EXPECT_EQ(s.picture(), StampPixels);
    const uintptr_t cube = s.attribute(A::ColorMap);
    EXPECT_NE(cube, framePalette);
    EXPECT_EQ(s.attribute(A::ColorMap), cube);
    uint8_t row[2];
    // The stamp's rows are 0 and 1, so row 2 is refused in stamp mode too.
    EXPECT_EQ(s.r().readRow(2, row), 0);

    // A width between 0 and the full width cannot be served; stamp mode stays.
    EXPECT_EQ(s.r().setAttribute(A::ImageWidth, &one), 0);
    EXPECT_EQ(s.attribute(A::ImageWidth), 2u);
    // Ids other than ImageWidth change nothing.
    EXPECT_EQ(s.r().setAttribute(A::ImageLength, &full), 0);
    EXPECT_EQ(s.attribute(A::ImageWidth), 2u);

    ASSERT_EQ(s.r().setAttribute(A::ImageWidth, &huge), 1);
    EXPECT_EQ(s.attribute(A::ImageWidth), 3u);
    EXPECT_EQ(s.picture(), Pixels);
    EXPECT_EQ(s.attribute(A::ColorMap), framePalette);

    ASSERT_EQ(s.r().setAttribute(A::ImageWidth, &zero), 1);
    EXPECT_EQ(s.attribute(A::ColorMap), cube);  // built once in the reader's life
    ASSERT_EQ(s.r().setAttribute(A::ImageWidth, &full), 1);
    EXPECT_EQ(s.attribute(A::ImageWidth), 3u);
}

// The colour table in stamp mode is a 6 x 6 x 6 cube with blue changing fastest: index = 36 x red
// + 6 x green + blue, each level from 0 to 5. The expected bytes equal level x 256 / 6 rounded
// down, so level 1 gives 42 and level 5 gives 213. Entry 43 is 36 + 6 + 1, level 1 in all three
// colours.
TEST(StampMode, ColourCubeEntries)
{
    ReaderSession s(pictureFile(true, true).build());
    ASSERT_EQ(s.r().open(0), 1);
    const uint32_t zero = 0;
    ASSERT_EQ(s.r().setAttribute(A::ImageWidth, &zero), 1);
    const Bytes cube = s.colorMap();
    auto entry = [&](int i) { return Bytes(cube.begin() + 3 * i, cube.begin() + 3 * i + 3); };
    EXPECT_EQ(entry(0), (Bytes{0, 0, 0}));
    EXPECT_EQ(entry(1), (Bytes{0, 0, 42}));
    EXPECT_EQ(entry(5), (Bytes{0, 0, 213}));
    EXPECT_EQ(entry(6), (Bytes{0, 42, 0}));
    EXPECT_EQ(entry(36), (Bytes{42, 0, 0}));
    EXPECT_EQ(entry(43), (Bytes{42, 42, 42}));
    EXPECT_EQ(entry(215), (Bytes{213, 213, 213}));
    // The cube fills 216 x 3 = 648 bytes; the other 40 entries of the 768-byte table must be zero.
    // Comparing through to the end also fixes the table's size.
    EXPECT_EQ(Bytes(cube.begin() + 648, cube.end()), Bytes(120, 0));
}

// With no stamp to serve, 0 is refused like any other width below 3. The full width and anything
// above it are still accepted, although nothing changes.
TEST(StampMode, WithoutAStampTheFullPictureStaysServed)
{
    ReaderSession s(pictureFile(true, false).build());
    ASSERT_EQ(s.r().open(0), 1);
    const uint32_t zero = 0, one = 1, full = 3, wider = 4;
    EXPECT_EQ(s.r().setAttribute(A::ImageWidth, &zero), 0);
    EXPECT_EQ(s.r().setAttribute(A::ImageWidth, &one), 0);
    EXPECT_EQ(s.r().setAttribute(A::ImageWidth, &full), 1);
    EXPECT_EQ(s.r().setAttribute(A::ImageWidth, &wider), 1);
    EXPECT_EQ(s.attribute(A::ImageWidth), 3u);
    EXPECT_FALSE(insides(s).pictures().servingStamp());
}
