// Crafted files of under 1 KB that once cost far more than their bytes: huge size claims,
// many whole-picture chunks, frames of size 0, huge stamps. For each, the bytes allocated by
// open and by each step stay within the picture (and a small constant), and the bytes
// written by a step within a stated multiple of the picture and of the file. The figures are
// printed, and the worst ratios at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <ostream>

#include "module/flic_reader.h"
#include "testkit/flic_writer.h"
#include "testkit/memory_stream.h"
#include "tests/hardening/allocation_counter.h"
#ifdef FLIC_COUNT_WRITES
#include "tests/hardening/write_counter.h"
#endif

using namespace flicmodule;

using namespace flictest;

namespace {
// The input buffer, the palettes and what a host walk needs besides the picture.
constexpr uint64_t Slack = 64 * 1024;
// At most, a step clears the picture once for its first BLACK chunk and writes the stamp
// once: 2 pictures. Each case states what it may write.
constexpr uint64_t MostPicturesWrittenPerStep = 2;
// Each byte of a chunk writes at most 256 bytes (a pair packet of DELTA_FLC: 256 for 4), and
// the BLACK chunks after a frame's first clear at most 256 bytes for each byte of the frame.
constexpr uint64_t BytesWrittenPerFileByte = 2 * 256;
constexpr int Steps = 6;

Bytes deltaFliPixel(uint16_t row, uint8_t value)
{
    return chunk(ChunkType::DeltaFli, {uint8_t(row), uint8_t(row >> 8), 1, 0, 1, 0, 1, value});
}

FlicFile sized(uint16_t width, uint16_t height)
{
    FlicFile file;
    file.width = width;
    file.height = height;
    return file;
}

struct ResourceCase {
    const char* name;
    friend void PrintTo(const ResourceCase& c, std::ostream* os) { *os << c.name; }
    std::function<Bytes()> file;
    bool opens;
    uint64_t picturesPerStep;  // how many pictures' bytes a step may write, besides the file's share
};

struct Figures {
    uint64_t picture = 0, openAllocated = 0, stepAllocated = 0, stepWritten = 0;
};

Figures measure(const Bytes& file, bool& opened)
{
    Figures f;
    MemoryStream stream(file);
    stream.recording = false;
    FlicReader reader(&stream);
    flichard::startCountingAllocations();
    opened = reader.open(0) == 1;
    flichard::stopCountingAllocations();
    f.openAllocated = flichard::allocatedBytes();
    if (!opened) return f;
    f.picture = reader.pictures().pictureSize();
    for (int step = 0; step < Steps; ++step) {
        flichard::startCountingAllocations();
#ifdef FLIC_COUNT_WRITES
        flichard::startCountingWrites();
#endif
        reader.advance(1);
#ifdef FLIC_COUNT_WRITES
        f.stepWritten = std::max(f.stepWritten, flichard::stopCountingWrites());
#endif
        flichard::stopCountingAllocations();
        f.stepAllocated = std::max(f.stepAllocated, flichard::allocatedBytes());
    }
    return f;
}

// Per step, as multiples of the picture's and the file's bytes together.
double worstWritten = 0, worstAllocated = 0;

class ResourceSweep : public ::testing::TestWithParam<ResourceCase> {};

TEST_P(ResourceSweep, WorkAndMemoryFollowTheFile)
{
    const Bytes file = GetParam().file();
    ASSERT_LT(file.size(), 1024u) << "a crafted case is meant to be small";
    bool opened = false;
    const Figures f = measure(file, opened);
    EXPECT_EQ(opened, GetParam().opens);
    EXPECT_LE(f.openAllocated, 2 * f.picture + Slack);  // the picture and frame 1's stamp
    EXPECT_LE(f.stepAllocated, f.picture + Slack);
    ASSERT_LE(GetParam().picturesPerStep, MostPicturesWrittenPerStep);
    EXPECT_LE(f.stepWritten, GetParam().picturesPerStep * f.picture + BytesWrittenPerFileByte * file.size() + Slack);
    // Against the picture and the file together, so that a tiny picture's few bytes do not look large.
    const double scale = static_cast<double>(f.picture + file.size());
    worstWritten = std::max(worstWritten, static_cast<double>(f.stepWritten) / scale);
    worstAllocated = std::max(worstAllocated, static_cast<double>(f.stepAllocated) / scale);
    std::printf("%-30s file %4zu B  picture %9llu B  open allocates %9llu B  a step allocates %8llu B, writes %9llu B (%.2f x)\n",
                GetParam().name, file.size(), static_cast<unsigned long long>(f.picture),
                static_cast<unsigned long long>(f.openAllocated), static_cast<unsigned long long>(f.stepAllocated),
                static_cast<unsigned long long>(f.stepWritten), static_cast<double>(f.stepWritten) / scale);
}

INSTANTIATE_TEST_SUITE_P(
    Crafted, ResourceSweep,
    ::testing::Values(ResourceCase{"HugeHeaderWithBlack",
                                   [] {
                                       FlicFile f = sized(65535, 65535);
                                       f.frames.push_back(Frame{{chunk(ChunkType::Black, {})}});
                                       return f.build();
                                   },
                                   false, 0},
                      ResourceCase{"BudgetPictureOfBlacks",
                                   [] {
                                       FlicFile f = sized(16384, 16384);
                                       for (int i = 0; i < 2; ++i)
                                           f.frames.push_back(Frame{std::vector<Bytes>(60, chunk(ChunkType::Black, {}))});
                                       return f.build();
                                   },
                                   true, 0},
                      ResourceCase{"BlacksBetweenPixelsAtBothEnds",
                                   [] {
                                       FlicFile f = sized(1024, 1024);
                                       Frame frame;
                                       for (int i = 0; i < 10; ++i) {
                                           frame.chunks.push_back(deltaFliPixel(0, 1));
                                           frame.chunks.push_back(deltaFliPixel(1023, 2));
                                           frame.chunks.push_back(chunk(ChunkType::Black, {}));
                                       }
                                       f.frames.push_back(frame);
                                       f.frames.push_back(frame);
                                       return f.build();
                                   },
                                   true, 1},
                      ResourceCase{"FrameOfSizeZero",
                                   [] {
                                       FlicFile f = sized(4096, 4096);
                                       f.frames.push_back(Frame{{deltaFliPixel(0, 1), deltaFliPixel(4095, 2)}});
                                       Frame empty{std::vector<Bytes>(16, chunk(ChunkType::Black, {}))};
                                       empty.sizeOverride = 0;
                                       f.frames.push_back(empty);
                                       return f.build();
                                   },
                                   true, 0},
                      ResourceCase{"ManyStampsOfThePicturesSize",
                                   [] {
                                       FlicFile f = sized(2048, 2048);
                                       f.frames.push_back(Frame{std::vector<Bytes>(
                                           30, chunk(ChunkType::PStamp, stampPayload(2048, 2048, 18, Bytes(4, 1))))});
                                       f.frames.push_back(Frame{{deltaFliPixel(7, 3)}});
                                       return f.build();
                                   },
                                   true, 1},
                      ResourceCase{"HugeStampOnATinyPicture",
                                   [] {
                                       FlicFile f = sized(1, 1);
                                       f.frames.push_back(
                                           Frame{{chunk(ChunkType::PStamp, stampPayload(65535, 65535, 18, Bytes(4, 1)))}});
                                       return f.build();
                                   },
                                   true, 0},
                      ResourceCase{"StampsOfGrowingSize",
                                   [] {
                                       FlicFile f = sized(1024, 1024);
                                       for (uint16_t side : {16, 256, 1024})
                                           f.frames.push_back(
                                               Frame{{chunk(ChunkType::PStamp, stampPayload(side, side, 18, Bytes(4, 1)))}});
                                       return f.build();
                                   },
                                   true, 0},
                      ResourceCase{"ChunksOfSizeZero",
                                   [] {
                                       FlicFile f = sized(4096, 4096);
                                       Frame frame{{chunk(ChunkType::Black, {}, 0)}};
                                       frame.chunkCountOverride = 0xFFFF;
                                       f.frames.push_back(frame);
                                       return f.build();
                                   },
                                   true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Larger crafted files whose walk once cost far more than their bytes: bare frame headers
// that each claim 65535 chunks (each frame read all the later ones as its chunks, the square
// of the file's length), and a frame of 65535 chunks of 6 bytes (each filling a whole 4 KB
// buffer). One pass through every frame reads each byte about once.
struct LargeCase {
    const char* name;
    friend void PrintTo(const LargeCase& c, std::ostream* os) { *os << c.name; }
    std::function<Bytes()> file;
};

Bytes nestedFrameHeaders(uint16_t headers)
{
    FlicFile f = sized(320, 200);
    f.frames.push_back(Frame{{chunk(ChunkType::Black, {})}});
    Frame bare;
    bare.chunkCountOverride = 0xFFFF;
    f.frames.resize(size_t{1} + headers, bare);
    return f.build();
}

class LargeFiles : public ::testing::TestWithParam<LargeCase> {};

TEST_P(LargeFiles, OnePassReadsTheFileAboutOnce)
{
    const Bytes file = GetParam().file();
    MemoryStream stream(file);
    stream.recording = false;
    FlicReader reader(&stream);
    ASSERT_EQ(reader.open(0), 1);
    const uint32_t frames = reader.facts().frameCount;
    for (uint32_t step = 0; step < frames; ++step) ASSERT_NE(reader.advance(1), 0) << "step " << step;
    // Each chunk's header and payload once, and a whole buffer for the first few of a frame.
    EXPECT_LE(stream.bytesDelivered(), 2 * file.size() + Slack);
    std::printf("%-24s file %8zu B, %5u frames: one pass reads %9zu B (%.2f x the file) in %6d reads\n", GetParam().name, file.size(),
                frames, stream.bytesDelivered(), static_cast<double>(stream.bytesDelivered()) / static_cast<double>(file.size()),
                stream.readCalls());
}

INSTANTIATE_TEST_SUITE_P(Crafted, LargeFiles,
                         ::testing::Values(LargeCase{"NestedFrames64KB", [] { return nestedFrameHeaders(4000); }},
                                           LargeCase{"NestedFrames1MiB", [] { return nestedFrameHeaders(65534); }},
                                           LargeCase{"TinyChunks",
                                                     [] {
                                                         FlicFile f = sized(320, 200);
                                                         f.frames.push_back(Frame{{chunk(ChunkType::Black, {})}});
                                                         f.frames.push_back(Frame{std::vector<Bytes>(65535, chunk(0x77, {}))});
                                                         return f.build();
                                                     }}),
                         [](const auto& info) { return std::string(info.param.name); });

#ifdef FLIC_COUNT_WRITES
// The counter sees the module's large writes: a copied picture is counted whole.
TEST(ResourceCounters, SeeTheModulesWrites)
{
    FlicFile f = sized(64, 64);
    f.frames.push_back(Frame{{chunk(ChunkType::FliCopy, Bytes(64 * 64, 5))}});
    f.frames.push_back(Frame{{chunk(ChunkType::FliCopy, Bytes(64 * 64, 6))}});
    bool opened = false;
    const Figures figures = measure(f.build(), opened);
    ASSERT_TRUE(opened);
    EXPECT_GE(figures.stepWritten, 64u * 64u);
}
#endif

#ifdef FLIC_COUNT_WRITES
// A BLACK clears only what was drawn since the picture was last black: the first after a
// drawn frame clears the picture, the next one has nothing to clear.
TEST(ResourceCounters, ABlackOnABlackPictureWritesNothing)
{
    FlicFile f = sized(1024, 1024);
    f.frames.push_back(Frame{{chunk(ChunkType::FliCopy, Bytes(1024 * 1024, 5))}});
    f.frames.push_back(Frame{{chunk(ChunkType::Black, {})}});
    f.frames.push_back(Frame{{chunk(ChunkType::Black, {})}});
    MemoryStream stream(f.build());
    stream.recording = false;
    FlicReader reader(&stream);
    ASSERT_EQ(reader.open(0), 1);
    uint64_t written[2];
    for (uint64_t& bytes : written) {
        flichard::startCountingWrites();
        ASSERT_NE(reader.advance(1), 0);
        bytes = flichard::stopCountingWrites();
    }
    EXPECT_GE(written[0], 1024u * 1024u);
    EXPECT_LT(written[1], 1024u);
}
#endif

// The worst ratios over the crafted files, for the record.
class WorstRatios : public ::testing::Environment {
public:
    void TearDown() override
    {
        std::printf("resource sweep: per step, at worst %.2f x (picture + file) written and %.2f x allocated\n", worstWritten,
                    worstAllocated);
    }
};
const auto* const worstRatios = ::testing::AddGlobalTestEnvironment(new WorstRatios);

}  // namespace
