// The memory stream: reads from the first byte after open, short reads at the end, seeks from
// every origin, positions past the end, and refusals before the first byte.
#include "hostlib/memory_stream.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using flichost::MemoryStream;

namespace {

// Each byte equals its own offset, up to 255, so a value read back tells where the stream stood.
std::vector<uint8_t> counting(size_t size)
{
    std::vector<uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), uint8_t{0});
    return bytes;
}

TEST(MemoryStream, ReadsFromTheStartAfterOpenAndShortAtTheEnd)
{
    const auto bytes = counting(100);
    MemoryStream stream(bytes.data(), bytes.size());
    // 0xEE is 238, a value the 100 source bytes, 0 to 99, do not contain, so an overwritten byte
    // shows.
    std::vector<uint8_t> got(64, 0xEE);
    ASSERT_EQ(stream.open(0), 1);
    ASSERT_EQ(stream.read(got.data(), 64), 64);
    EXPECT_EQ(got, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 64));
    std::fill(got.begin(), got.end(), 0xEE);
    // 100 less the 64 already read leaves 36, the last of them 99.
    ASSERT_EQ(stream.read(got.data(), 64), 36);
    EXPECT_EQ(got[35], 99);
    EXPECT_EQ(got[36], 0xEE) << "nothing written past the bytes answered";
    EXPECT_EQ(stream.read(got.data(), 64), 0);
    ASSERT_EQ(stream.open(0), 1) << "open again stands at the first byte";
    ASSERT_EQ(stream.read(got.data(), 1), 1);
    EXPECT_EQ(got[0], 0);
    // One byte has been read and 99 remain, so the zeros answered here come from the arguments and
    // not from the end of the data.
    EXPECT_EQ(stream.read(got.data(), 0), 0);
    EXPECT_EQ(stream.read(got.data(), -3), 0);
    EXPECT_EQ(stream.read(nullptr, 3), 0);
    EXPECT_EQ(stream.close(), 1);
    EXPECT_EQ(stream.close(), 1);
    // Neither a short read nor a refused argument counts as an error.
    EXPECT_TRUE(stream.error().empty());
}

// A refused seek must leave the position alone: those cases still read byte 10 afterwards.
TEST(MemoryStream, SeeksFromEachOrigin)
{
    const auto bytes = counting(100);
    struct Case {
        const char* name;
        // Unsigned, so steps back are passed as wrapped negatives: -4 from position 10 gives 6,
        // and -1 from the end at 100 gives 99. From origin 0 the same bits are a large position.
        uint32_t position;
        int32_t origin;
        int32_t answer;
        int nextByte;  // -1: the read answers nothing
    };
    // Each case starts at position 10.
    const Case cases[] = {
        {"absolute", 42, 0, 1, 42},
        {"absolute at the end", 100, 0, 1, -1},
        {"absolute far past the end, not taken as negative", 0xFFFFFFF0u, 0, 1, -1},
        {"forward from here", 5, 1, 1, 15},
        {"back from here", static_cast<uint32_t>(-4), 1, 1, 6},
        {"back before the first byte", static_cast<uint32_t>(-11), 1, 0, 10},
        {"back from the end", static_cast<uint32_t>(-1), 2, 1, 99},
        {"from the end to before the first byte", static_cast<uint32_t>(-101), 2, 0, 10},
        {"unknown origin", 0, 7, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream stream(bytes.data(), bytes.size());
        ASSERT_EQ(stream.open(0), 1);
        ASSERT_EQ(stream.seek(10, 0), 1);
        EXPECT_EQ(stream.seek(c.position, c.origin), c.answer);
        uint8_t byte = 0xEE;
        const int32_t got = stream.read(&byte, 1);
        // A seek to the end or past it succeeds; only the read after it comes back empty.
        if (c.nextByte < 0) {
            EXPECT_EQ(got, 0);
        } else {
            ASSERT_EQ(got, 1);
            EXPECT_EQ(byte, c.nextByte);
        }
    }
}

// A null pointer with size 0 still opens. The destination is valid, so the 0 comes from there
// being no data.
TEST(MemoryStream, EmptyDataReadNothing)
{
    MemoryStream stream(nullptr, 0);
    uint8_t byte = 0;
    ASSERT_EQ(stream.open(0), 1);
    EXPECT_EQ(stream.read(&byte, 1), 0);
}

}  // namespace
