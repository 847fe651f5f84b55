// The input buffer: when it reads, how much, and what it keeps.
#include "chunks/input_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "testkit/flic_writer.h"
#include "testkit/memory_stream.h"
#include "testkit/reader_session.h"

using namespace flicmodule;

using namespace flictest;

namespace {
// Counting bytes to refill from.
Bytes countingBytes(size_t count, uint8_t first, uint8_t step)
{
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i * step);
    return bytes;
}

// A file of one frame of one chunk, with `trailer` after it.
Bytes oneChunkFile(uint32_t width, uint32_t height, const Bytes& chunkBytes, const Bytes& trailer = {})
{
    FlicFile file;
    file.width = static_cast<uint16_t>(width);
    file.height = static_cast<uint16_t>(height);
    file.frames.push_back(Frame{{chunkBytes}});
    file.trailer = trailer;
    return file.build();
}

// The stream calls of opening such a file: the header's and the frame's and chunk's headers',
// then the chunk's own, as given, and the suspension after the open.
std::vector<std::string> openCalls(const std::vector<std::string>& chunkCalls)
{
    std::vector<std::string> calls{"open(0)=1", "read(128)=128", "seek(128)", "read(16)=16", "read(6)=6"};
    calls.insert(calls.end(), chunkCalls.begin(), chunkCalls.end());
    calls.push_back("suspend");
    return calls;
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
    // A whole first fill, then the stream's bytes. Of the fill, the window keeps `unread`
    // bytes from `unreadOffset` on, as a decoder hands it back; a fill cut one byte short says
    // that the stream has no more.
    Bytes data = countingBytes(InputBuffer::Size, 0xA0, 1);
    const size_t streamAt = data.size();
    append(data, countingBytes(c.streamLeft, 1, 7));
    StreamFaults faults;
    if (c.moreInput == 0) faults.shortAt = InputBuffer::Size - 1;
    MemoryStream stream(data, faults);
    InputBuffer in(&stream);
    ASSERT_TRUE(in.allocate());
    in.startChunk(UINT32_MAX, true);
    ASSERT_EQ(in.moreInput(), c.moreInput != 0);
    ASSERT_LE(c.unreadOffset + c.unread, in.available());
    in.handBack(in.cursor() + c.unreadOffset, in.cursor() + c.unreadOffset + c.unread);
    in.setRowLength(c.stride);
    stream.clearLog();
    const Bytes unreadBefore(in.cursor(), in.cursor() + c.unread);

    in.refill();

    EXPECT_EQ(stream.log(), c.calls);
    EXPECT_EQ(in.available(), c.availableAfter);
    EXPECT_EQ(in.moreInput() ? 1 : 0, c.moreInputAfter);
    if (c.calls.empty()) {
        EXPECT_EQ(in.cursor(), in.data() + c.unreadOffset);
    } else {
        // The unread bytes move to the front, the stream's next bytes follow them.
        ASSERT_EQ(in.cursor(), in.data());
        EXPECT_EQ(Bytes(in.data(), in.data() + c.unread), unreadBefore);
        const uint32_t added = c.availableAfter - c.unread;
        EXPECT_EQ(Bytes(in.data() + c.unread, in.data() + c.availableAfter),
                  Bytes(data.begin() + static_cast<long>(streamAt), data.begin() + static_cast<long>(streamAt + added)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefillBuffer,
    ::testing::Values(RefillCase{"TwentyUnreadWithStrideTenMoveAndFill", 10, 100, 20, 1, 5000, {"read(4076)=4076"}, 4096, 1},
                      RefillCase{"TwentyOneUnreadWithStrideTenIsEnough", 10, 100, 21, 1, 5000, {}, 21, 1},
                      RefillCase{"NoMoreInputChangesNothing", 10, 100, 5, 0, 5000, {}, 5, 0},
                      RefillCase{"EmptyBufferReadsAWholeBlock", 10, 0, 0, 1, 5000, {"read(4096)=4096"}, 4096, 1},
                      RefillCase{"WideRowsOnAFullBufferAskForNothing", 3000, 0, 4096, 1, 5000, {"read(0)=0"}, 4096, 1},
                      RefillCase{"ShortStreamEndsTheInput", 10, 50, 3, 1, 5, {"read(4093)=5"}, 8, 0},
                      RefillCase{"AtTheEndOfTheStream", 10, 50, 3, 1, 0, {"read(4093)=0"}, 3, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChunkReset, FillsFromTheByteAfterTheChunkHeader)
{
    MemoryStream stream(countingBytes(100, 1, 7));
    InputBuffer in(&stream);
    ASSERT_TRUE(in.allocate());
    in.setRowLength(10);
    in.startChunk(5000, true);
    EXPECT_EQ(stream.log(), (std::vector<std::string>{"read(4096)=100"}));
    EXPECT_EQ(in.available(), 100u);
    EXPECT_FALSE(in.moreInput());
    EXPECT_EQ(in.cursor(), in.data());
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
    ReaderSession s(oneChunkFile(width, height, chunk(flictest::ChunkType::ByteRun, payload)));
    ASSERT_EQ(s.r().open(0), 1);
    EXPECT_EQ(s.stream.log(), openCalls({"read(4096)=4096", "read(4080)=704", "seek(4950)"}));
    EXPECT_EQ(s.picture(), pixels);
}

// FLI_COPY refills at a row start only when the row is not all buffered, however many rows
// it copies at a time.
TEST(ChunkReset, FliCopyRefillsOnlyWhenARowIsShort)
{
    const uint32_t width = 1000, height = 10;
    Bytes pixels(width * height);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 13 + i / 1000);
    ReaderSession s(oneChunkFile(width, height, chunk(flictest::ChunkType::FliCopy, pixels)));
    ASSERT_EQ(s.r().open(0), 1);
    EXPECT_EQ(s.stream.log(), openCalls({"read(4096)=4096", "read(4000)=4000", "read(4000)=1904", "seek(10150)"}));
    EXPECT_EQ(s.picture(), pixels);
}

// A row exactly as long as the buffer: the chunk's first fill holds row 0 whole, so row 0 is
// copied without a refill, and row 1 refills once.
TEST(ChunkReset, FliCopyRowAsLongAsTheBuffer)
{
    const uint32_t width = 4096, height = 2;
    Bytes pixels(width * height);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 5 + i / 4096);
    ReaderSession s(oneChunkFile(width, height, chunk(flictest::ChunkType::FliCopy, pixels)));
    ASSERT_EQ(s.r().open(0), 1);
    EXPECT_EQ(s.stream.log(), openCalls({"read(4096)=4096", "read(4096)=4096", "seek(8342)"}));
    EXPECT_EQ(s.picture(), pixels);
}

// A chunk whose payload is all in the buffer gives nothing more to read on for: the row that
// it cuts short keeps what came, and the stream is not asked again.
TEST(ChunkReset, NoReadingOnOnceTheChunkIsAllBuffered)
{
    ReaderSession s(oneChunkFile(100, 1, chunk(flictest::ChunkType::FliCopy, Bytes(50, 7)), Bytes(5000, 9)));
    ASSERT_EQ(s.r().open(0), 1);
    EXPECT_EQ(s.stream.log(), openCalls({"read(4096)=4096", "seek(200)"}));
    Bytes expected(100, 0);
    std::fill(expected.begin(), expected.begin() + 50, 7);
    EXPECT_EQ(s.picture(), expected);
}

// Delta records far shorter than the refill distance: the record or group that starts with
// at most two rows' bytes unread refills, whether or not the rest of it is buffered, and no
// other does. 400 records of 10 changed pixels in rows of 100: the first fill reads 4096; a
// DELTA_FLI record takes 13 bytes after the 4-byte header, so record 300 starts with 192
// unread and asks for 3904; a DELTA_FLC group takes 14 after 2, so group 279 starts with
// 188 unread and asks for 3908. Each gets the rest of its chunk.
TEST(ChunkReset, DeltaRecordsRefillWhereTwoRowsMayNotFit)
{
    const uint32_t width = 100, height = 400;
    struct Case {
        uint16_t type;
        std::vector<std::string> reads;
    };
    for (const Case& c : {Case{flictest::ChunkType::DeltaFli, {"read(4096)=4096", "read(3904)=1108", "seek(5354)"}},
                          Case{flictest::ChunkType::DeltaFlc, {"read(4096)=4096", "read(3908)=1506", "seek(5752)"}}}) {
        Bytes payload;
        Bytes pixels(width * height, 0);
        const bool fli = c.type == flictest::ChunkType::DeltaFli;
        if (fli) {
            put16(payload, 0);
            put16(payload, static_cast<uint16_t>(height));
        } else {
            put16(payload, static_cast<uint16_t>(height));
        }
        for (uint32_t row = 0; row < height; ++row) {
            if (fli) {
                put8(payload, 1);
            } else {
                put16(payload, 1);
            }
            put8(payload, 0);
            put8(payload, fli ? 10 : 5);
            for (uint32_t i = 0; i < 10; ++i) {
                const auto value = static_cast<uint8_t>(row * 3 + i);
                put8(payload, value);
                pixels[row * width + i] = value;
            }
        }
        ReaderSession s(oneChunkFile(width, height, chunk(c.type, payload)));
        ASSERT_EQ(s.r().open(0), 1);
        EXPECT_EQ(s.stream.log(), openCalls(c.reads)) << "type " << c.type;
        EXPECT_EQ(s.picture(), pixels) << "type " << c.type;
    }
}

#if defined(FLIC_CHECKED)
// The checked build stops at a broken invariant instead of reading on: a window handed back
// past the bytes the buffer holds.
TEST(CheckedBuild, AWindowPastTheBufferedBytesStops)
{
    MemoryStream stream(countingBytes(100, 1, 7));
    InputBuffer in(&stream);
    ASSERT_TRUE(in.allocate());
    in.startChunk(100, true);
    EXPECT_DEATH(in.handBack(in.cursor(), in.cursor() + 200), "invariant broken");
}
#endif
