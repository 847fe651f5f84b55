// decodeFrame: the order of frames, the ring frame, the way back to frame 1, and the stream
// calls of a decode.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "testkit/flic_writer.h"
#include "testkit/patch.h"
#include "testkit/reader_session.h"
#include "tests/module/reader_insides.h"

using namespace flictest;
using ::testing::ElementsAre;

namespace {
// A frame of exactly `size` bytes: its header and one chunk of a type no decoder takes.
Frame frameOfSize(uint32_t size) { return Frame{{chunk(5, Bytes(size - 16 - 6, 0))}}; }

FlicFile framesOfSizes(std::vector<uint32_t> sizes, std::optional<uint32_t> ringSize)
{
    FlicFile file;
    file.flc = false;
    for (uint32_t size : sizes) file.frames.push_back(frameOfSize(size));
    if (ringSize) file.ring = frameOfSize(*ringSize);
    return file;
}

uint32_t lastSeekOfFrame(const MemoryStream& stream)
{
    for (const auto& call : stream.calls())
        if (call.op == MemoryStream::Op::Seek) return static_cast<uint32_t>(call.argument);
    return 0;
}
}  // namespace

struct Step {
    uint32_t readAt;
    uint32_t nextFrame;
    uint32_t secondFrameOffset;
    uint32_t nextFrameOffset;
};

struct SequenceCase {
    const char* name;
    friend void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }
    std::function<FlicFile()> file;
    std::vector<Step> steps;  // the first is open's decode of frame 1
};

class FrameOrder : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(FrameOrder, FollowsTheFramesAndLoops)
{
    const SequenceCase& c = GetParam();
    ReaderSession s(c.file().build());
    for (size_t i = 0; i < c.steps.size(); ++i) {
        s.stream.clearLog();
        if (i == 0) {
            ASSERT_EQ(s.r().open(0), 1);
        } else {
            s.r().resume();
            ASSERT_EQ(insides(s).decodeFrame(), 1) << "decode " << i + 1;
        }
        const Step& step = c.steps[i];
        EXPECT_EQ(lastSeekOfFrame(s.stream), step.readAt) << "decode " << i + 1;
        EXPECT_EQ(insides(s).sequencer().nextFrame(), step.nextFrame) << "decode " << i + 1;
        EXPECT_EQ(insides(s).sequencer().secondFrameOffset(), step.secondFrameOffset) << "decode " << i + 1;
        EXPECT_EQ(insides(s).sequencer().nextFrameOffset(), step.nextFrameOffset) << "decode " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameOrder,
    ::testing::Values(
        SequenceCase{
            "ThreeFramesWithRing",
            [] {
                return framesOfSizes({1000, 200, 300}, 40);
            },
            {{128, 2, 1128, 1128}, {1128, 3, 1128, 1328}, {1328, 1, 1128, 1628}, {1628, 2, 1128, 1128}, {1128, 3, 1128, 1328}}},
        SequenceCase{"ThreeFramesWithoutRing",
                     [] {
                         return framesOfSizes({1000, 200, 300}, std::nullopt);
                     },
                     {{128, 2, 1128, 1128}, {1128, 3, 1128, 1328}, {1328, 1, 1128, 128}, {128, 2, 1128, 1128}, {1128, 3, 1128, 1328}}},
        SequenceCase{"TwoFramesWithRing",
                     [] {
                         return framesOfSizes({30, 30}, 30);
                     },
                     {{128, 2, 158, 158}, {158, 1, 158, 188}, {188, 2, 158, 158}, {158, 1, 158, 188}, {188, 2, 158, 158}}},
        SequenceCase{"OneFrameWithRing",
                     [] { return framesOfSizes({1000}, 30); },
                     {{128, 1, 1128, 1128}, {1128, 1, 1128, 1128}, {1128, 1, 1128, 1128}}},
        SequenceCase{"FrameCountZeroWithoutRing",
                     [] {
                         FlicFile f = framesOfSizes({30, 40}, std::nullopt);
                         f.frameCountOverride = 0;
                         return f;
                     },
                     {{128, 1, 158, 158}, {158, 1, 158, 128}, {128, 1, 158, 128}, {128, 1, 158, 128}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameDecode, StreamCallsOfOneFrame)
{
    FlicFile file;
    file.width = 2;
    file.height = 1;
    file.frames.push_back(Frame{{chunk(ChunkType::FliCopy, {7, 8}), chunk(ChunkType::Black, {})}});
    file.frames.push_back(Frame{});
    ReaderSession s(file.build());
    ASSERT_EQ(s.r().open(0), 1);
    EXPECT_THAT(s.stream.log(), ElementsAre("open(0)=1", "read(128)=128", "seek(128)", "read(16)=16", "read(6)=6", "read(4096)=24",
                                            "seek(152)", "read(6)=6", "read(4096)=16", "seek(158)", "suspend"));
}

TEST(FrameDecode, FrameWithoutChunksReadsNoChunkHeader)
{
    FlicFile file;
    file.width = 2;
    file.height = 1;
    file.frames.push_back(Frame{{chunk(ChunkType::FliCopy, {7, 8})}});
    file.frames.push_back(Frame{});
    ReaderSession s(file.build());
    ASSERT_EQ(s.r().open(0), 1);
    s.stream.clearLog();
    EXPECT_EQ(s.r().advance(1), 2);
    EXPECT_THAT(s.stream.log(), ElementsAre("resume=1", "seek(152)", "read(16)=16", "suspend"));
    EXPECT_EQ(s.picture(), (Bytes{7, 8}));
}

TEST(FrameDecode, UnknownChunkTypesAreSkippedBySize)
{
    FlicFile file;
    file.width = 2;
    file.height = 1;
    // 260's low byte is that of COLOR_256; the type is compared whole.
    file.frames.push_back(Frame{{chunk(5, {1, 2, 3}), chunk(3, {}), chunk(260, {0x01, 0x00, 0x00, 0x01, 9, 9, 9}), chunk(14, {4}),
                                 chunk(17, {}), chunk(ChunkType::FliCopy, {7, 8})}});
    ReaderSession s(file.build());
    ASSERT_EQ(s.r().open(0), 1);
    EXPECT_EQ(s.picture(), (Bytes{7, 8}));
    EXPECT_EQ(s.colorMap(), Bytes(768, 0));
}

TEST(FrameDecode, ARecordThatIsNotAFrameFailsAndChangesNothing)
{
    FlicFile file = framesOfSizes({30, 30, 30}, std::nullopt);
    file.frames[1].type = PrefixType;
    ReaderSession s(file.build());
    ASSERT_EQ(s.r().open(0), 1);
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(insides(s).decodeFrame(), 0);
        EXPECT_EQ(insides(s).sequencer().nextFrame(), 2u);
        EXPECT_EQ(insides(s).sequencer().secondFrameOffset(), 158u);
        EXPECT_EQ(insides(s).sequencer().nextFrameOffset(), 158u);
    }
}

// A frame whose size field is below its own 16 bytes once replayed the same place for ever:
// a 240-byte file played as 65535 frames. It is not a frame.
TEST(FrameDecode, FrameSmallerThanItsHeaderIsNotAFrame)
{
    for (uint32_t size : {0u, 1u, 15u}) {
        FlicFile file = framesOfSizes({30, 30}, std::nullopt);
        file.frames[1].sizeOverride = size;
        ReaderSession s(file.build());
        ASSERT_EQ(s.r().open(0), 1) << "size " << size;
        EXPECT_EQ(s.r().advance(1), 0) << "size " << size;
        EXPECT_EQ(insides(s).sequencer().nextFrameOffset(), 158u) << "size " << size;
    }
    FlicFile first = framesOfSizes({30, 30}, std::nullopt);
    first.frames[0].sizeOverride = 0;
    ReaderSession s(first.build());
    ASSERT_EQ(s.r().open(0), 1);
    EXPECT_EQ(insides(s).sequencer().secondFrameOffset(), 0u);
    EXPECT_EQ(s.r().advance(1), 0);
}

// A frame header that the file cuts short is no frame, wherever the cut falls: once the size
// and the type had arrived, the zeros in place of the rest passed for a frame of no picture
// change. A whole header whose chunks are cut off is a frame.
TEST(FrameDecode, AFrameHeaderCutShortIsNotAFrame)
{
    for (const auto& [kept, answer] : {std::pair{6u, 0}, std::pair{12u, 0}, std::pair{15u, 0}, std::pair{16u, 2}}) {
        const FlicFile file = framesOfSizes({30, 30, 30}, std::nullopt);
        Bytes bytes = file.build();
        bytes.resize(file.frameOffset(1) + kept);
        ReaderSession s(bytes);
        ASSERT_EQ(s.r().open(0), 1) << kept << " bytes";
        EXPECT_EQ(s.r().advance(1), answer) << kept << " bytes of the header";
    }
}

// Frame positions wrapped at 4 GB: after a 30-byte frame 1, a frame 2 of 4 GB - 30 bytes
// led back to frame 1, and a 188-byte file played as 65535 frames, each past the second a
// decode of the first two's bytes again. No frame follows one that ends at or past 4 GB, as
// none follows one that ends past the file.
struct EndPast4GbCase {
    const char* name;
    std::function<FlicFile()> file;
    std::vector<int32_t> answers;  // of advance(1), one after another from frame 1
};

TEST(FrameDecode, NoFrameFollowsOneEndingPast4Gb)
{
    constexpr uint64_t FourGb = uint64_t{1} << 32;
    const EndPast4GbCase cases[] = {
        {"SecondFrameEndingBackAtTheFirst",
         [] {
             FlicFile f = framesOfSizes({30, 30}, std::nullopt);
             f.frames[1].sizeOverride = static_cast<uint32_t>(FourGb - 30);
             f.frameCountOverride = 0xFFFF;
             return f;
         },
         {2, 0, 0}},
        {"ThirdFrameEndingBackAtTheFirst",
         [] {
             FlicFile f = framesOfSizes({30, 30, 30}, std::nullopt);
             f.frames[2].sizeOverride = static_cast<uint32_t>(FourGb - 60);
             f.frameCountOverride = 0xFFFF;
             return f;
         },
         {2, 3, 0, 0}},
        // A one-frame file whose frame ends past the file keeps showing it; past 4 GB is no
        // different, though the wrapped end would land inside the file's header.
        {"OnlyFrameEndingPastTheFile",
         [] {
             FlicFile f = framesOfSizes({30}, std::nullopt);
             f.frames[0].sizeOverride = 0x7FFFFFFF;
             return f;
         },
         {1, 1}},
        {"OnlyFrameEndingPast4Gb",
         [] {
             FlicFile f = framesOfSizes({30}, std::nullopt);
             f.frames[0].sizeOverride = static_cast<uint32_t>(FourGb - 128 + 16);
             return f;
         },
         {1, 1}},
    };
    for (const EndPast4GbCase& c : cases) {
        ReaderSession s(c.file().build());
        ASSERT_EQ(s.r().open(0), 1) << c.name;
        std::vector<int32_t> answers;
        for (size_t i = 0; i < c.answers.size(); ++i) answers.push_back(s.r().advance(1));
        EXPECT_EQ(answers, c.answers) << c.name;
    }
}

// Once a size below the chunk header's own 6 bytes made a frame decode the same chunk
// thousands of times; such a chunk now ends the frame.
TEST(FrameDecode, ChunkSmallerThanItsHeaderEndsTheFrame)
{
    for (uint32_t size : {0u, 1u, 5u}) {
        FlicFile file;
        file.width = 2;
        file.height = 1;
        file.frames.push_back(
            Frame{{chunk(ChunkType::FliCopy, {7, 8}), chunk(ChunkType::FliCopy, {1, 1}, size), chunk(ChunkType::FliCopy, {9, 9})}});
        file.frames[0].chunkCountOverride = 0xFFFF;
        ReaderSession s(file.build());
        ASSERT_EQ(s.r().open(0), 1);
        EXPECT_EQ(s.picture(), (Bytes{7, 8})) << "size " << size;
        EXPECT_EQ(s.stream.readCalls(), 1 + 1 + 2 + 1) << "size " << size;
    }
}

TEST(FrameDecode, MoreChunksCountedThanThereAreEndsAtTheFilesEnd)
{
    FlicFile file;
    file.width = 2;
    file.height = 1;
    file.frames.push_back(Frame{{chunk(ChunkType::FliCopy, {7, 8})}});
    file.frames[0].chunkCountOverride = 0xFFFF;
    ReaderSession s(file.build());
    ASSERT_EQ(s.r().open(0), 1);
    EXPECT_EQ(s.picture(), (Bytes{7, 8}));
    EXPECT_LT(s.stream.readCalls(), 10);
}

// A frame's chunks lie within its declared size. Walking on, a frame read the frames after it
// as its chunks, and each of those did the same: a file of many bare frame headers cost the
// square of its length. Neither the chunk count nor a chunk's size carries the walk past it.
struct FrameEndCase {
    const char* name;
    std::function<Frame()> first;
    Bytes picture;
};

TEST(FrameDecode, TheChunkWalkEndsAtTheFramesEnd)
{
    const FrameEndCase cases[] = {
        {"ChunkCountPastTheFrame",
         [] {
             Frame f{{chunk(ChunkType::FliCopy, {7, 8})}};
             f.chunkCountOverride = 0xFFFF;
             return f;
         },
         {7, 8}},
        // The second pixel would be the next chunk's first byte; it stays as it was.
        {"ChunkSizePastTheFrame", [] { return Frame{{chunk(ChunkType::FliCopy, {7}, 6 + 2)}}; }, {7, 0}},
    };
    for (const FrameEndCase& c : cases) {
        FlicFile file;
        file.width = 2;
        file.height = 1;
        file.frames.push_back(c.first());
        // Read as a chunk of frame 1, this would paint the picture.
        file.trailer = chunk(ChunkType::FliCopy, {1, 2});
        ReaderSession s(file.build());
        ASSERT_EQ(s.r().open(0), 1) << c.name;
        EXPECT_EQ(s.picture(), c.picture) << c.name;
    }
}

// A chunk's fill reads a whole buffer, past the chunk, as it always has for a frame's first
// 16 chunks; after them a fill takes no more than its chunk holds, so that a frame of many
// tiny chunks reads each byte about once.
TEST(FrameDecode, FillsPastAFramesSixteenthChunkTakeOnlyTheChunk)
{
    FlicFile file;
    file.width = 2;
    file.height = 1;
    file.frames.push_back(Frame{std::vector<Bytes>(18, chunk(5, {1, 2, 3}))});
    file.frames[0].chunks.push_back(chunk(ChunkType::Black, {}));
    file.frames[0].chunks.push_back(chunk(ChunkType::FliCopy, {7, 8}));
    ReaderSession s(file.build());
    ASSERT_EQ(s.r().open(0), 1);
    const std::vector<std::string> log = s.stream.log();
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& call) { return call.starts_with("read(4096)="); }), 16);
    EXPECT_EQ(std::count(log.begin(), log.end(), "read(3)=3"), 2);
    // The BLACK chunk has nothing to read; the last chunk's fill reads its two bytes.
    EXPECT_EQ(std::count(log.begin(), log.end(), "read(0)=0"), 0);
    EXPECT_EQ(log.end()[-3], "read(2)=2");
    EXPECT_EQ(s.picture(), (Bytes{7, 8}));
}

// A frame of thousands of BLACK chunks, each followed by a one-pixel change, once made a
// single frame take minutes on a large picture. Past 16 whole-picture chunks in a frame the
// rest are skipped; frames with a few of them decode as written.
TEST(FrameDecode, WholePictureChunksAreCappedPerFrame)
{
    FlicFile file;
    file.width = 32;
    file.height = 1;
    Frame frame{{chunk(ChunkType::FliCopy, Bytes(32, 0x77))}};
    for (uint8_t k = 1; k <= 20; ++k) {
        frame.chunks.push_back(chunk(ChunkType::Black, {}));
        frame.chunks.push_back(chunk(ChunkType::DeltaFli, {0, 0, 1, 0, 1, k, 0xFF, k}));
    }
    file.frames.push_back(frame);
    ReaderSession s(file.build());
    ASSERT_EQ(s.r().open(0), 1);
    Bytes expected(32, 0);
    for (uint8_t k = 16; k <= 20; ++k) expected[k] = k;  // the clears after the 16th are skipped
    EXPECT_EQ(s.picture(), expected);
}

// After a frame's first BLACK, a later one clears only while the frame's later clears stay
// within 256 bytes for each byte of the frame up to it; the first clears whatever was drawn.
TEST(FrameDecode, LaterBlackChunksClearWithinTheirBound)
{
    // One pixel at (x, y), x < 256, as a DELTA_FLI run of one.
    const auto pixel = [](uint8_t x, uint8_t y, uint8_t value) { return chunk(ChunkType::DeltaFli, {y, 0, 1, 0, 1, x, 0xFF, value}); };
    struct Case {
        const char* name;
        uint8_t farX, farY;  // the second pixel of each pair
        bool secondClears;
    };
    const Case cases[] = {
        {"two pixels a row apart: within the bound", 254, 0, true},
        {"two pixels at both ends of 64 KB: past it", 254, 255, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlicFile file;
        file.width = 256;
        file.height = 256;
        file.frames.push_back(Frame{{pixel(0, 0, 1), pixel(255, c.farY, 2), chunk(ChunkType::Black, {}), pixel(1, 0, 3),
                                     pixel(c.farX, c.farY, 4), chunk(ChunkType::Black, {})}});
        ReaderSession s(file.build());
        ASSERT_EQ(s.r().open(0), 1);
        Bytes expected(256 * 256, 0);
        if (!c.secondClears) {
            expected[1] = 3;
            expected[size_t{c.farY} * 256 + c.farX] = 4;
        }
        EXPECT_EQ(s.picture(), expected);
    }
}

// Each of these BYTE_RUN chunks holds less than a row. Once each one's decoder ran on through
// all the chunks after it (and painted the row with what it found there), so a frame of many
// cost many times its bytes; now a decoder stops at its own chunk's end.
TEST(FrameDecode, ChunkDecodersStopAtTheirOwnEnd)
{
    FlicFile file;
    file.width = 4;
    file.height = 1;
    Frame frame{{chunk(ChunkType::FliCopy, {1, 2, 3, 4})}};
    // Read as BYTE_RUN data, the headers that follow would paint the row black.
    for (int i = 0; i < 50; ++i) frame.chunks.push_back(chunk(ChunkType::ByteRun, {0}));
    file.frames.push_back(frame);
    ReaderSession s(file.build());
    ASSERT_EQ(s.r().open(0), 1);
    EXPECT_EQ(s.picture(), (Bytes{1, 2, 3, 4}));
}
