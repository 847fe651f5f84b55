// Rows whose data are longer than the input buffer holds at the row's start.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>

#include "testkit/flic_writer.h"
#include "testkit/reader_session.h"

using namespace flictest;

namespace {
// The standard fixes the sequence of mt19937 for a given seed, so every run gets the same pixels;
// the cast keeps the low eight bits of each draw.
Bytes noise(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes pixels(count);
    for (auto& p : pixels) p = static_cast<uint8_t>(random());
    return pixels;
}
}  // namespace

struct WideCase {
    const char* name;
    friend void PrintTo(const WideCase& c, std::ostream* os) { *os << c.name; }
    uint16_t width, height;
    uint16_t type;
    // Takes pixels, width and height; copyEncode ignores the last two so that it fits the same
    // pointer type.
    Bytes (*encode)(const Bytes&, uint32_t, uint32_t);
};

Bytes copyEncode(const Bytes& pixels, uint32_t, uint32_t) { return fliCopyPayload(pixels); }

class WideRows : public ::testing::TestWithParam<WideCase> {};
TEST_P(WideRows, DecodeExactlyWhatWasEncoded)
{
    const WideCase& c = GetParam();
    const Bytes first = noise(size_t{c.width} * c.height, 1);
    // A band of each row changes; its data are longer than the buffer in the wide cases.
    Bytes second = first;
    // Width 5000 gives columns 1250 to 3749, 2500 changed pixels; width 65535 gives 16383 to
    // 24382, because the cap of 8000 applies instead of half the width, 32767.
    const uint32_t bandStart = c.width / 4, bandEnd = bandStart + std::min<uint32_t>(c.width / 2, 8000);
    // XOR with a nonzero value changes every byte in the band, whatever the noise put there.
    for (uint32_t row = 0; row < c.height; ++row)
        for (uint32_t column = bandStart; column < bandEnd; ++column) second[size_t{row} * c.width + column] ^= 0x5A;
    FlicFile file;
    file.width = c.width;
    file.height = c.height;
    file.frames.push_back(Frame{{chunk(c.type, c.encode(first, c.width, c.height))}});
    file.frames.push_back(Frame{{chunk(ChunkType::DeltaFlc, deltaFlcPayload(first, second, c.width, c.height))}});
    // This delta leads back from second to first, so it gives the right picture only on top of
    // what the frame before left.
    file.frames.push_back(Frame{{chunk(ChunkType::DeltaFli, deltaFliPayload(second, first, c.width, c.height))}});
    ReaderSession s(file.build());
    ASSERT_EQ(s.r().open(0), 1);
    EXPECT_TRUE(s.picture() == first);
    EXPECT_EQ(s.r().advance(1), 2);
    EXPECT_TRUE(s.picture() == second);
    EXPECT_EQ(s.r().advance(1), 3);
    EXPECT_TRUE(s.picture() == first);
}

// Both widths exceed the 4096 bytes of the input buffer, so no row of frame 1 can be buffered
// whole; 65535 is the largest width a uint16_t holds.
INSTANTIATE_TEST_SUITE_P(Cases, WideRows,
                         ::testing::Values(WideCase{"Copy5000", 5000, 3, ChunkType::FliCopy, copyEncode},
                                           WideCase{"LiteralByteRun5000", 5000, 3, ChunkType::ByteRun, byteRunPayloadLiteralOnly},
                                           WideCase{"Copy65535", 65535, 2, ChunkType::FliCopy, copyEncode},
                                           WideCase{"LiteralByteRun65535", 65535, 2, ChunkType::ByteRun, byteRunPayloadLiteralOnly}),
                         [](const auto& info) { return std::string(info.param.name); });
