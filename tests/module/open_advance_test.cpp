// open and advance: taking in the header, the buffers, frame numbers and the stream's bracketing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "testkit/flic_writer.h"
#include "testkit/patch.h"
#include "testkit/reader_session.h"
#include "tests/module/reader_insides.h"

using namespace flicmodule;

using namespace flictest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {
// Frames whose single FLI_COPY chunk sets every pixel to the frame's number.
FlicFile numberedFrames(int count, bool flc = true)
{
    // Frame numbers start at 1, so a drawn frame is always told apart from the cleared picture,
    // which is all 0. The six bytes per frame are the 3 by 2 pixels; a test that changes the size
    // must replace the frames too if it expects them to fill the picture.
    FlicFile file;
    file.flc = flc;
    file.width = 3;
    file.height = 2;
    for (int i = 1; i <= count; ++i) file.frames.push_back(Frame{{chunk(ChunkType::FliCopy, Bytes(6, static_cast<uint8_t>(i)))}});
    return file;
}
}  // namespace

TEST(Open, TakesInTheHeader)
{
    FlicFile file = numberedFrames(2);
    file.width = 100;
    file.height = 50;
    file.aspectX = 6;
    file.aspectY = 5;
    file.depth = 16;  // depth is not read: pictures are 8 bits per pixel
    // Frames without chunks draw nothing, so what open itself puts into the picture and palette
    // stays visible for the last two checks.
    file.frames = {Frame{}, Frame{}};
    ReaderSession s(file.build());
    ASSERT_EQ(s.r().open(0), 1);
    const FlicReader& r = insides(s);
    EXPECT_EQ(r.facts().width, 100u);
    EXPECT_EQ(r.facts().height, 50u);
    EXPECT_EQ(r.facts().stride, 100u);
    EXPECT_EQ(r.facts().frameCount, 2u);
    EXPECT_EQ(r.facts().aspectX, 6u);
    EXPECT_EQ(r.facts().aspectY, 5u);
    EXPECT_EQ(FlicFacts::BitsPerPixel, 8);
    EXPECT_TRUE(r.facts().isFlc);
    // Nothing has drawn yet: the picture and palette are cleared, not left over memory.
    EXPECT_EQ(s.picture(), Bytes(5000, 0));
    // 256 colours of three bytes each.
    EXPECT_EQ(s.colorMap(), Bytes(768, 0));
}

struct DelayCase {
    bool flc;
    uint32_t speed;
    uint32_t delay;
    friend void PrintTo(const DelayCase& c, std::ostream* os) { *os << (c.flc ? "FLC" : "FLI") << " speed " << c.speed; }
};
// An FLC's speed is already in milliseconds and passes unchanged. An FLI's counts 1/70 seconds, so
// the delay is speed * 1000 / 70 rounded down: 4 gives 4000 / 70 = 57, and 7 gives exactly 100.
class FrameDelay : public ::testing::TestWithParam<DelayCase> {};
TEST_P(FrameDelay, IsMillisecondsForBothKinds)
{
    FlicFile file = numberedFrames(1, GetParam().flc);
    file.speed = GetParam().speed;
    ReaderSession s(file.build());
    ASSERT_EQ(s.r().open(0), 1);
    EXPECT_EQ(insides(s).facts().frameDelay, GetParam().delay);
}
// For 0x00418938, which is 4294968, the product 4294968000 is just above 2^32, so it takes more
// than 32 bits to reach 61356685. For an FLI speed of 0xFFFFFFFF even the quotient is too large
// for 32 bits, and the answer stays at the maximum.
INSTANTIATE_TEST_SUITE_P(Cases, FrameDelay,
                         ::testing::Values(DelayCase{false, 1, 14}, DelayCase{false, 4, 57}, DelayCase{false, 5, 71},
                                           DelayCase{false, 7, 100}, DelayCase{false, 0, 0},
                                           DelayCase{false, 0x10000, 936228},  // bytes 18 and 19 belong to speed
                                           DelayCase{true, 5, 5}, DelayCase{true, 0x10000, 0x10000},
                                           // Once the product wrapped at 32 bits (to 10 ms); now it is exact, or saturates.
                                           DelayCase{false, 0x00418938, 61356685}, DelayCase{false, 0xFFFFFFFF, 0xFFFFFFFF},
                                           DelayCase{true, 0xFFFFFFFF, 0xFFFFFFFF}));

struct RingCase {
    uint16_t flags;
    int32_t ring;
    friend void PrintTo(const RingCase& c, std::ostream* os) { *os << "flags " << c.flags; }
};
// The flags count as a whole value, not bit by bit: 7 has both bits of 3 set and still means no
// ring frame.
class RingFlag : public ::testing::TestWithParam<RingCase> {};
TEST_P(RingFlag, OnlyThreeMarksARingFrame)
{
    FlicFile file = numberedFrames(1);
    file.flags = GetParam().flags;
    ReaderSession s(file.build());
    ASSERT_EQ(s.r().open(0), 1);
    EXPECT_EQ(insides(s).facts().hasRingFrame, GetParam().ring);
}
INSTANTIATE_TEST_SUITE_P(Cases, RingFlag,
                         ::testing::Values(RingCase{3, 1}, RingCase{0, 0}, RingCase{1, 0}, RingCase{2, 0}, RingCase{7, 0}));

TEST(Open, FrameOnePositionByKind)
{
    // FLI: 128 whatever oframe1 says.
    FlicFile fli = numberedFrames(1, false);
    // The file is only 156 bytes long (128 header, 16 frame header, 6 chunk header, 6 pixels), so
    // a reader that followed 999 would find no frame and leave the picture cleared.
    fli.oframe1Override = 999;
    ReaderSession a(fli.build());
    ASSERT_EQ(a.r().open(0), 1);
    EXPECT_EQ(insides(a).sequencer().firstFrameOffset(), 128u);
    EXPECT_EQ(a.picture(), Bytes(6, 1));

    // FLC: where oframe1 says; the bytes before it are never read.
    FlicFile flc = numberedFrames(1);
    // The 172 filler bytes after the 128-byte header put frame 1 at 300, and the builder's own
    // oframe1 is left in place.
    flc.prefix = Bytes(172, 0xEE);
    ReaderSession b(flc.build());
    ASSERT_EQ(b.r().open(0), 1);
    EXPECT_EQ(insides(b).sequencer().firstFrameOffset(), 300u);
    EXPECT_EQ(b.picture(), Bytes(6, 1));

    // FLC with oframe1 left at 0: frame 1 follows the header.
    FlicFile unset = numberedFrames(1);
    unset.oframe1Override = 0;
    ReaderSession c(unset.build());
    ASSERT_EQ(c.r().open(0), 1);
    EXPECT_EQ(insides(c).sequencer().firstFrameOffset(), 128u);
    EXPECT_EQ(c.picture(), Bytes(6, 1));
}

// Once such a file never showed a frame: the prefix record at 128 is not a frame.
TEST(Open, APrefixRecordWhereOframe1IsZeroIsSteppedOver)
{
    FlicFile file = numberedFrames(3);
    // The record is 26 bytes, a 6-byte header and 20 of payload, so frame 1 really starts at 154.
    file.prefix = chunk(PrefixType, Bytes(20, 0x55));
    file.oframe1Override = 0;
    ReaderSession s(file.build());
    ASSERT_EQ(s.r().open(0), 1);
    EXPECT_EQ(s.picture(), Bytes(6, 1));
    EXPECT_EQ(insides(s).sequencer().firstFrameOffset(), 128u + 26u);
    // Without a ring frame the way back to frame 1 goes past the prefix too.
    for (int frame : {2, 3, 1, 2}) {
        EXPECT_EQ(s.r().advance(1), frame);
        EXPECT_EQ(s.picture(), Bytes(6, static_cast<uint8_t>(frame)));
    }
}

// A record of the prefix's type smaller than a record header is no prefix: it stays where
// frame 1 should be, and frame 1 is not a frame.
TEST(Open, APrefixRecordOfUnderSixteenBytesIsNotSteppedOver)
{
    for (const uint32_t size : {1u, 6u, 15u}) {
        SCOPED_TRACE(size);
        FlicFile file = numberedFrames(3);
        Bytes prefix;
        put32(prefix, size);
        put16(prefix, PrefixType);
        // The six bytes of size and type are written in any case, so a claimed size of 1 still
        // leaves six bytes in the file; only 15 gets padding.
        prefix.resize(std::max<size_t>(size, prefix.size()), 0x55);
        file.prefix = prefix;
        file.oframe1Override = 0;
        ReaderSession s(file.build());
        // The answer of open is not checked here; the test is about where frame 1 is looked for
        // and that nothing gets drawn.
        s.r().open(0);
        EXPECT_EQ(insides(s).sequencer().firstFrameOffset(), 128u);
        EXPECT_EQ(s.picture(), Bytes(6, 0));
        EXPECT_EQ(s.r().advance(1), 0);
    }
}

// 16384 * 16384 is 2^28 bytes at one byte per pixel, the largest picture served; RefusedOpen has
// the case one row higher. The Black chunk carries no payload, so the file itself stays tiny.
TEST(Open, APictureAtTheBudgetIsServed)
{
    FlicFile file;
    file.width = 16384;
    file.height = 16384;
    file.frames.push_back(Frame{{chunk(ChunkType::Black, {})}});
    ReaderSession s(file.build());
    ASSERT_EQ(s.r().open(0), 1);
    EXPECT_EQ(s.attribute(NeloAttribute::ImageLength), 16384u);
}

TEST(Open, ModeOtherThanZeroIsRefusedWithoutStreamCalls)
{
    ReaderSession s(numberedFrames(2).build());
    EXPECT_EQ(s.r().open(1), 0);
    EXPECT_THAT(s.stream.log(), IsEmpty());
    ASSERT_EQ(s.r().open(0), 1);
    // From here on the log must hold nothing but the close, which shows that neither the refused
    // open nor the two repeated ones touch the stream.
    s.stream.clearLog();
    EXPECT_EQ(s.r().open(1), 0);
    EXPECT_EQ(s.r().open(0), 1);  // already open: no stream call, no decode
    s.r().close();
    EXPECT_EQ(s.r().open(0), 1);  // open after close keeps the decoded state
    EXPECT_THAT(s.stream.log(), ElementsAre("close=1"));
    EXPECT_EQ(s.picture(), Bytes(6, 1));
}

// A stream that fails to open leaves the reader in Created, so a later open(0) starts from the
// beginning. This differs from a refused header, after which RefusedOpen expects no second try.
TEST(Open, AStreamThatDoesNotOpenIsTriedAgain)
{
    ReaderSession s(numberedFrames(2).build());
    s.stream.openAnswer = 0;
    EXPECT_EQ(s.r().open(0), 0);
    EXPECT_EQ(insides(s).state(), FlicReader::State::Created);
    s.stream.openAnswer = 1;
    EXPECT_EQ(s.r().open(0), 1);
    EXPECT_EQ(s.stream.openCalls(), 2);
}

// The file is a function, so its bytes are built when the case runs and not when the suite is
// registered. The calls are the whole log up to the refusal.
struct RefusedCase {
    const char* name;
    friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
    std::function<Bytes()> file;
    std::vector<std::string> calls;
};
class RefusedOpen : public ::testing::TestWithParam<RefusedCase> {};

// After such a failure the reader has no buffers and must refuse every later request,
// and its destruction closes the stream once.
TEST_P(RefusedOpen, LeavesAReaderThatRefusesEverything)
{
    MemoryStream stream(GetParam().file());
    {
        // The inner block ends the reader's life before the stream's, so the close made by its
        // destructor can still be read from the log.
        FlicReader reader(&stream);
        EXPECT_EQ(reader.open(0), 0);
        EXPECT_EQ(stream.log(), GetParam().calls);
        stream.clearLog();
        EXPECT_EQ(reader.open(0), 0);
        EXPECT_EQ(reader.advance(1), 0);
        EXPECT_EQ(reader.advance(0), 0);
        uint8_t row[8] = {};
        EXPECT_EQ(reader.readRow(0, row), 0);
        // A value no answer would leave by chance: a refused getAttribute must not write to the
        // caller's cell.
        uintptr_t cell = 77;
        EXPECT_EQ(reader.getAttribute(256, &cell), 0);
        EXPECT_EQ(cell, 77u);
        const uint32_t zero = 0;
        EXPECT_EQ(reader.setAttribute(256, &zero), 0);
        EXPECT_THAT(stream.log(), IsEmpty());
    }
    EXPECT_THAT(stream.log(), ElementsAre("close=1"));
}

// The cases refuse at different points, but each stops after the one header read: no seek to a
// frame and no suspend follows. The short headers fail on the count of bytes read, the others on
// what the full 128 bytes say.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedOpen,
                         ::testing::Values(RefusedCase{"HeaderOf127Bytes",
                                                       [] {
                                                           Bytes b = numberedFrames(1).build();
                                                           b.resize(127);
                                                           return b;
                                                       },
                                                       {"open(0)=1", "read(128)=127"}},
                                           RefusedCase{"UnknownMagic",
                                                       [] {
                                                           Bytes b = numberedFrames(1).build();
                                                           patch16(b, HeaderField::Magic, 0xAF13);
                                                           return b;
                                                       },
                                                       {"open(0)=1", "read(128)=128"}},
                                           RefusedCase{"EmptyStream", [] { return Bytes{}; }, {"open(0)=1", "read(128)=0"}},
                                           // A few bytes of header may not claim gigabytes.
                                           RefusedCase{"PictureOf65535By65535",
                                                       [] {
                                                           FlicFile f = numberedFrames(1);
                                                           // 65535 * 65535 is 4294836225, which still fits in
                                                           // 32 bits, so the size is refused for its amount and
                                                           // not because the product wrapped.
                                                           f.width = f.height = 65535;
                                                           return f.build();
                                                       },
                                                       {"open(0)=1", "read(128)=128"}},
                                           RefusedCase{"PictureOneRowAboveTheBudget",
                                                       [] {
                                                           FlicFile f = numberedFrames(1);
                                                           f.width = 16384;
                                                           // One row more than the largest picture served, so
                                                           // 16384 bytes too many.
                                                           f.height = 16385;
                                                           return f.build();
                                                       },
                                                       {"open(0)=1", "read(128)=128"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Advance, AnswersFrameNumbersAndLoops)
{
    ReaderSession s(numberedFrames(3).build());
    ASSERT_EQ(s.r().open(0), 1);
    EXPECT_EQ(s.r().advance(0), 1);
    EXPECT_EQ(s.picture(), Bytes(6, 1));
    for (int expected : {2, 3, 1, 2}) {
        EXPECT_EQ(s.r().advance(1), expected);
        EXPECT_EQ(s.picture(), Bytes(6, static_cast<uint8_t>(expected)));
    }
    // The loop above ended on frame 2, so four steps go through 3, 1 and 2 to 3: one call may pass
    // the end of the file.
    EXPECT_EQ(s.r().advance(4), 3);
}

TEST(Advance, BracketsItsWorkWithResumeAndSuspend)
{
    ReaderSession s(numberedFrames(3).build());
    ASSERT_EQ(s.r().open(0), 1);
    s.stream.clearLog();
    // advance(0) steps nowhere and reads nothing, yet it still resumes and suspends the stream.
    EXPECT_EQ(s.r().advance(0), 1);
    EXPECT_THAT(s.stream.log(), ElementsAre("resume=1", "suspend"));

    s.stream.clearLog();
    // A negative count is refused before the stream is resumed, so there is nothing to suspend
    // either.
    EXPECT_EQ(s.r().advance(-1), 0);
    EXPECT_THAT(s.stream.log(), IsEmpty());

    // When resume fails, no suspend may follow, and the sequencer must not move: frame 2 is still
    // next, so a later call can go on from the same place.
    s.stream.resumeAnswer = 0;
    EXPECT_EQ(s.r().advance(1), 0);
    EXPECT_THAT(s.stream.log(), ElementsAre("resume=0"));
    EXPECT_EQ(insides(s).sequencer().nextFrame(), 2u);
}

TEST(Advance, StopsAtARecordThatIsNotAFrame)
{
    FlicFile file = numberedFrames(3);
    // Index 2 is frame 3, so the request for three steps below succeeds once and then fails.
    file.frames[2].type = 0;
    ReaderSession s(file.build());
    ASSERT_EQ(s.r().open(0), 1);
    s.stream.clearLog();
    // The answer is 0 for the whole request, but the step already made is kept: picture and frame
    // number stay at 2, and the stream is suspended on the failure path too.
    EXPECT_EQ(s.r().advance(3), 0);
    EXPECT_EQ(s.stream.log().back(), "suspend");
    EXPECT_EQ(s.picture(), Bytes(6, 2));
    EXPECT_EQ(s.r().advance(0), 2);
}

TEST(Advance, BadFrameOneStillOpens)
{
    FlicFile file = numberedFrames(3);
    // A bad frame 1 does not make open fail, since the header was good. The sequencer stays before
    // frame 1, and the offset of frame 2 stays 0 because it was never learned.
    file.frames[0].type = 0x1234;
    ReaderSession s(file.build());
    ASSERT_EQ(s.r().open(0), 1);
    EXPECT_EQ(insides(s).sequencer().nextFrame(), 1u);
    EXPECT_EQ(insides(s).sequencer().secondFrameOffset(), 0u);
    // With frame 1 still next, the number before it in a loop of three is 3, although nothing has
    // been drawn and the picture is still cleared.
    EXPECT_EQ(s.r().advance(0), 3);
    EXPECT_EQ(s.picture(), Bytes(6, 0));
}

TEST(Advance, OneFrameFileEndingAfterItsFrameKeepsShowingIt)
{
    for (bool ring : {false, true}) {
        FlicFile file = numberedFrames(1);
        // This ring frame has no chunk, so it draws nothing and the pixels of frame 1 must survive
        // the step through it. Without it, the step goes back to frame 1 itself.
        if (ring) file.ring = Frame{};
        ReaderSession s(file.build());
        ASSERT_EQ(s.r().open(0), 1);
        for (int step = 0; step < 3; ++step) {
            EXPECT_EQ(s.r().advance(1), 1) << "ring " << ring;
            EXPECT_EQ(s.picture(), Bytes(6, 1));
        }
    }
}

// The same file cut after its header has no frame 1 to keep showing: stepping finds nothing.
TEST(Advance, OneFrameFileEndingAfterItsHeaderHasNoFrame)
{
    FlicFile file = numberedFrames(1);
    file.frames.clear();
    // The header goes on claiming one frame although no record follows it. open accepts that, and
    // each step then answers 0; the second call checks that the first failure did not turn into a
    // frame.
    file.frameCountOverride = 1;
    ReaderSession s(file.build());
    ASSERT_EQ(s.r().open(0), 1);
    EXPECT_EQ(s.r().advance(1), 0);
    EXPECT_EQ(s.r().advance(1), 0);
}
