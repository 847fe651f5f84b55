// The postage stamp in its three kinds, and its life across frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "testkit/flic_writer.h"
#include "testkit/reader_session.h"
#include "tests/module/reader_insides.h"

using namespace flicmodule;

using namespace flictest;

namespace {
Bytes reversedTable()
{
    Bytes table(256);
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(255 - i);
    return table;
}

// A 4 x 2 picture holding 0..7, then the chunks under test, in one frame.
ReaderSession stampSession(const std::vector<Bytes>& chunks, size_t cutFromEnd = 0)
{
    FlicFile file;
    file.width = 4;
    file.height = 2;
    Frame frame{{chunk(ChunkType::FliCopy, {0, 1, 2, 3, 4, 5, 6, 7})}};
    for (const Bytes& c : chunks) frame.chunks.push_back(c);
    file.frames.push_back(frame);
    Bytes bytes = file.build();
    bytes.resize(bytes.size() - cutFromEnd);
    ReaderSession s(bytes);
    EXPECT_EQ(s.r().open(0), 1);
    return s;
}

Bytes stampOf(ReaderSession& s)
{
    const ServedPictures& p = insides(s).pictures();
    return Bytes(p.stampPixels(), p.stampPixels() + size_t{p.stampWidth()} * p.stampHeight());
}
}  // namespace

struct StampCase {
    const char* name;
    friend void PrintTo(const StampCase& c, std::ostream* os) { *os << c.name; }
    Bytes payload;
    uint32_t width, height;
    Bytes pixels;
    size_t cutFromEnd = 0;
};
class StampKinds : public ::testing::TestWithParam<StampCase> {};
TEST_P(StampKinds, DecodeIntoTheStamp)
{
    const StampCase& c = GetParam();
    ReaderSession s = stampSession({chunk(ChunkType::PStamp, c.payload)}, c.cutFromEnd);
    ASSERT_TRUE(insides(s).pictures().hasStamp());
    EXPECT_EQ(insides(s).pictures().stampWidth(), c.width);
    EXPECT_EQ(insides(s).pictures().stampHeight(), c.height);
    EXPECT_EQ(stampOf(s), c.pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StampKinds,
    ::testing::Values(
        StampCase{"CopyRows", stampCopyPayload({1, 2, 3, 4, 5, 6}, 3, 2), 3, 2, {1, 2, 3, 4, 5, 6}},
        StampCase{"ByteRunRows", stampPayload(2, 3, 15, {1, 3, 7, 1, 0xFD, 1, 2, 3}), 3, 2, {7, 7, 7, 1, 2, 3}},
        StampCase{"TranslateThePicture", stampXlatPayload(2, 2, reversedTable()), 2, 2, {255, 254, 253, 252}},
        StampCase{"UnknownInnerTypeWritesNothing", stampPayload(2, 2, 17, {9, 9, 9, 9}), 2, 2, {0, 0, 0, 0}},
        StampCase{"CopyCutShortKeepsWhatCame", stampCopyPayload({1, 2, 3, 4, 5, 6}, 3, 2), 3, 2, {1, 2, 3, 4, 0, 0}, 2},
        // Only 100 table bytes arrive: the entries that did not come translate to 0.
        StampCase{
            "TranslateWithAShortTable", stampXlatPayload(4, 2, reversedTable()), 4, 2, {255, 254, 253, 252, 251, 250, 249, 248}, 156},
        StampCase{"ZeroSizedStampIsStillAStamp", stampCopyPayload({}, 0, 0), 0, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StampTable, TopUpReadsTheRestOfTheTable)
{
    // The table's last 156 bytes are missing from the file: entries 100 and up become 0.
    Bytes table(256);
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i + 1);
    FlicFile file;
    file.width = 256;
    file.height = 1;
    Bytes picture(256);
    for (int i = 0; i < 256; ++i) picture[i] = static_cast<uint8_t>(i);
    file.frames.push_back(Frame{{chunk(ChunkType::FliCopy, picture), chunk(ChunkType::PStamp, stampXlatPayload(256, 1, table))}});
    Bytes bytes = file.build();
    bytes.erase(bytes.end() - 156, bytes.end());
    ReaderSession s(bytes);
    ASSERT_EQ(s.r().open(0), 1);
    Bytes expected(256, 0);
    for (int i = 0; i < 100; ++i) expected[i] = table[i];
    EXPECT_EQ(stampOf(s), expected);
    EXPECT_EQ(insides(s).input().available(), 100u);
    EXPECT_EQ(insides(s).input().cursor(), insides(s).input().data());
    EXPECT_FALSE(insides(s).input().moreInput());
    const auto log = s.stream.log();
    EXPECT_NE(std::find(log.begin(), log.end(), "read(156)=0"), log.end());
}

// A chunk whose size ends four entries into its table, the rest of the table after it: what
// follows the chunk is not the table's, and the entries past its end translate to 0.
TEST(StampTable, ATableCutByItsChunkTakesNothingAfterIt)
{
    ReaderSession s = stampSession({chunk(ChunkType::PStamp, stampXlatPayload(4, 2, reversedTable()), 6 + 12 + 4)});
    EXPECT_EQ(stampOf(s), (Bytes{255, 254, 253, 252, 0, 0, 0, 0}));
}

// A stamp costs a translation of the whole picture for a few bytes of file: one a frame is
// decoded, the first.
TEST(StampLife, OnlyTheFirstStampOfAFrameIsDecoded)
{
    ReaderSession s = stampSession({chunk(ChunkType::PStamp, stampCopyPayload({1, 2, 3, 4, 5, 6}, 3, 2)),
                                    chunk(ChunkType::PStamp, stampCopyPayload({9, 8, 7, 6, 5, 4}, 3, 2))});
    EXPECT_EQ(insides(s).pictures().stampWidth(), 3u);
    EXPECT_EQ(insides(s).pictures().stampHeight(), 2u);
    EXPECT_EQ(stampOf(s), (Bytes{1, 2, 3, 4, 5, 6}));
}

// A host sizes its stamp rows from ImageWidth; once a stamp larger than the picture could
// make it allocate far more than the picture, and a later stamp of another size made readRow
// write past the host's row.
struct StampSizeCase {
    const char* name;
    friend void PrintTo(const StampSizeCase& c, std::ostream* os) { *os << c.name; }
    std::vector<Bytes> chunks;
    bool stamp;
};
class StampSize : public ::testing::TestWithParam<StampSizeCase> {};
TEST_P(StampSize, NeverLargerThanThePicture)
{
    ReaderSession s = stampSession(GetParam().chunks);
    EXPECT_EQ(insides(s).pictures().hasStamp(), GetParam().stamp);
    EXPECT_LE(insides(s).pictures().stampWidth(), 4u);
    EXPECT_LE(insides(s).pictures().stampHeight(), 2u);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, StampSize,
    ::testing::Values(StampSizeCase{"Wider", {chunk(ChunkType::PStamp, stampCopyPayload(Bytes(5, 1), 5, 1))}, false},
                      StampSizeCase{"Taller", {chunk(ChunkType::PStamp, stampCopyPayload(Bytes(3, 1), 1, 3))}, false},
                      StampSizeCase{
                          "TranslateLargerThanThePicture", {chunk(ChunkType::PStamp, stampXlatPayload(4, 4, reversedTable()))}, false},
                      StampSizeCase{"Huge", {chunk(ChunkType::PStamp, stampPayload(65535, 65535, 18, Bytes(256, 1)))}, false},
                      StampSizeCase{"AsLargeAsThePicture", {chunk(ChunkType::PStamp, stampCopyPayload(Bytes(8, 1), 4, 2))}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StampLife, KeepsTheSizeTheHostWasToldAbout)
{
    FlicFile file;
    file.width = 8;
    file.height = 4;
    file.frames.push_back(Frame{{chunk(ChunkType::PStamp, stampCopyPayload({1, 2}, 2, 1))}});
    file.frames.push_back(Frame{{chunk(ChunkType::PStamp, stampCopyPayload(Bytes(8, 3), 8, 1))}});
    file.frames.push_back(Frame{{chunk(ChunkType::PStamp, stampCopyPayload({4, 5}, 2, 1))}});
    ReaderSession s(file.build());
    ASSERT_EQ(s.r().open(0), 1);
    const uint32_t zero = 0;
    ASSERT_EQ(s.r().setAttribute(NeloAttribute::ImageWidth, &zero), 1);
    ASSERT_EQ(s.attribute(NeloAttribute::ImageWidth), 2u);
    // The host's row, sized from ImageWidth, with guard bytes after it.
    for (auto [frame, row] : std::vector<std::pair<int, Bytes>>{{2, {1, 2}}, {3, {4, 5}}}) {
        ASSERT_EQ(s.r().advance(1), frame);
        EXPECT_EQ(s.attribute(NeloAttribute::ImageWidth), 2u) << "frame " << frame;
        EXPECT_TRUE(insides(s).pictures().servingStamp()) << "frame " << frame;
        Bytes host(2 + 6, 0xEE);
        ASSERT_EQ(s.r().readRow(0, host.data()), 1);
        EXPECT_EQ(Bytes(host.begin(), host.begin() + 2), row) << "frame " << frame;
        EXPECT_EQ(Bytes(host.begin() + 2, host.end()), Bytes(6, 0xEE)) << "frame " << frame;
    }
}

TEST(StampLife, FrameOneDecodedAgainReplacesItsStamp)
{
    // Without a ring frame, looping decodes frame 1 and its stamp again; LeakSanitizer would
    // catch a stamp buffer that was not released.
    FlicFile file;
    file.width = 2;
    file.height = 1;
    file.frames.push_back(Frame{{chunk(ChunkType::FliCopy, {1, 2}), chunk(ChunkType::PStamp, stampCopyPayload({5}, 1, 1))}});
    file.frames.push_back(Frame{{chunk(ChunkType::FliCopy, {3, 4})}});
    ReaderSession s(file.build());
    ASSERT_EQ(s.r().open(0), 1);
    const uint32_t zero = 0;
    ASSERT_EQ(s.r().setAttribute(256, &zero), 1);
    for (int expected : {2, 1, 2, 1}) {
        EXPECT_EQ(s.r().advance(1), expected);
        EXPECT_EQ(s.picture(), Bytes{5});
    }
}
