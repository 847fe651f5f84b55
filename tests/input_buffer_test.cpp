// The input buffer: when refillBuffer reads, how much, and what it keeps.
#include <gtest/gtest.h>

#include <ostream>

#include <numeric>

#include "reader/input_buffer.h"
#include "tests/support/flic_writer.h"
#include "tests/support/reader_session.h"

using namespace flictest;

namespace {
// A one-frame file followed by a long tail of counting bytes to refill from.
Bytes fileWithTail(size_t tailBytes)
{
    FlicFile file;
    file.frames.push_back(Frame{});
    Bytes tail(tailBytes);
    for (size_t i = 0; i < tailBytes; ++i) tail[i] = static_cast<uint8_t>(i * 7 + 1);
    file.trailer = tail;
    return file.build();
}
}  // namespace

struct RefillCase {
    const char* name;
    friend void PrintTo(const RefillCase& c, std::ostream* os) { *os << c.name; }
    uint32_t stride;
    uint32_t unreadOffset;  // where the unread bytes start in the buffer
    uint32_t unread;
    int32_t moreInput;
    size_t streamLeft;  // bytes the stream still holds
    std::vector<std::string> calls;
    uint32_t availableAfter;
    int32_t moreInputAfter;
};

class RefillBuffer : public ::testing::TestWithParam<RefillCase> {};

TEST_P(RefillBuffer, ReadsOnlyWhenARowMightNotFit)
{
    const RefillCase& c = GetParam();
    ReaderSession s(fileWithTail(8192));
    ASSERT_EQ(s.r().open(0), 1);
    FlicReader& r = s.r();
    const size_t streamAt = s.stream.data().size() - c.streamLeft;
    s.stream.seek(static_cast<uint32_t>(streamAt), 0);
    s.stream.clearLog();
    for (uint32_t i = 0; i < FlicReader::BufferSize; ++i) r.buffer[i] = static_cast<uint8_t>(0xA0 + i);
    r.stride = c.stride;
    r.cursor = r.buffer + c.unreadOffset;
    r.available = c.unread;
    r.moreInput = c.moreInput;
    const Bytes unreadBefore(r.cursor, r.cursor + c.unread);

    r.refillBuffer();

    EXPECT_EQ(s.stream.log(), c.calls);
    EXPECT_EQ(r.available, c.availableAfter);
    EXPECT_EQ(r.moreInput, c.moreInputAfter);
    if (c.calls.empty()) {
        EXPECT_EQ(r.cursor, r.buffer + c.unreadOffset);
    } else {
        // The unread bytes move to the front, the stream's next bytes follow them.
        ASSERT_EQ(r.cursor, r.buffer);
        EXPECT_EQ(Bytes(r.buffer, r.buffer + c.unread), unreadBefore);
        const Bytes& data = s.stream.data();
        const uint32_t added = c.availableAfter - c.unread;
        EXPECT_EQ(Bytes(r.buffer + c.unread, r.buffer + c.availableAfter),
                  Bytes(data.begin() + static_cast<long>(streamAt), data.begin() + static_cast<long>(streamAt + added)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefillBuffer,
    ::testing::Values(
        RefillCase{"TwentyUnreadWithStrideTenMoveAndFill", 10, 100, 20, 1, 5000, {"read(4076)=4076"}, 4096, 1},
        RefillCase{"TwentyOneUnreadWithStrideTenIsEnough", 10, 100, 21, 1, 5000, {}, 21, 1},
        RefillCase{"NoMoreInputChangesNothing", 10, 100, 5, 0, 5000, {}, 5, 0},
        RefillCase{"EmptyBufferReadsAWholeBlock", 10, 0, 0, 1, 5000, {"read(4096)=4096"}, 4096, 1},
        RefillCase{"WideRowsOnAFullBufferAskForNothing", 3000, 0, 4096, 1, 5000, {"read(0)=0"}, 4096, 1},
        RefillCase{"ShortStreamEndsTheInput", 10, 50, 3, 1, 5, {"read(4093)=5"}, 8, 0},
        RefillCase{"AtTheEndOfTheStream", 10, 50, 3, 1, 0, {"read(4093)=0"}, 3, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChunkReset, FillsFromTheByteAfterTheChunkHeader)
{
    ReaderSession s(fileWithTail(100));
    ASSERT_EQ(s.r().open(0), 1);
    s.stream.seek(static_cast<uint32_t>(s.stream.data().size() - 100), 0);
    s.stream.clearLog();
    s.r().startChunkInput(5000);
    EXPECT_EQ(s.stream.log(), (std::vector<std::string>{"read(4096)=100"}));
    EXPECT_EQ(s.r().available, 100u);
    EXPECT_EQ(s.r().moreInput, 0);
    EXPECT_EQ(s.r().cursor, s.r().buffer);
}

// 400 rows of 10 pixels, each coded in 12 bytes, at the very end of the file: the reset reads
// 4096 bytes; at the 341st row 16 bytes are left, so that row asks for 4080 and gets the last
// 704; the final 60 rows come from the buffer without another stream call.
TEST(ChunkReset, ByteRunAtTheEndOfTheFileRefillsOnce)
{
    const uint32_t width = 10, height = 400;
    Bytes payload;
    Bytes pixels;
    for (uint32_t row = 0; row < height; ++row) {
        const Bytes literal = {static_cast<uint8_t>(row), 1, 2, 3, 4, 5, 6, 7, 8, static_cast<uint8_t>(row >> 8)};
        payload.push_back(1);
        payload.push_back(static_cast<uint8_t>(-10));
        append(payload, literal);
        append(pixels, literal);
    }
    ASSERT_EQ(payload.size(), 4800u);
    FlicFile file;
    file.width = width;
    file.height = height;
    file.frames.push_back(Frame{{chunk(flictest::ChunkType::ByteRun, payload)}});
    ReaderSession s(file.build());
    ASSERT_EQ(s.r().open(0), 1);
    EXPECT_EQ(s.stream.log(), (std::vector<std::string>{"open(0)=1", "read(128)=128", "seek(128)", "read(16)=16", "read(6)=6",
                                                        "read(4096)=4096", "read(4080)=704", "seek(4950)", "suspend"}));
    EXPECT_EQ(s.picture(), pixels);
}

// FLI_COPY refills at a row start only when the row is not all buffered, however many rows
// it copies at a time.
TEST(ChunkReset, FliCopyRefillsOnlyWhenARowIsShort)
{
    const uint32_t width = 1000, height = 10;
    Bytes pixels(width * height);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 13 + i / 1000);
    FlicFile file;
    file.width = width;
    file.height = height;
    file.frames.push_back(Frame{{chunk(flictest::ChunkType::FliCopy, pixels)}});
    ReaderSession s(file.build());
    ASSERT_EQ(s.r().open(0), 1);
    EXPECT_EQ(s.stream.log(), (std::vector<std::string>{"open(0)=1", "read(128)=128", "seek(128)", "read(16)=16", "read(6)=6",
                                                        "read(4096)=4096", "read(4000)=4000", "read(4000)=1904", "seek(10150)",
                                                        "suspend"}));
    EXPECT_EQ(s.picture(), pixels);
}
