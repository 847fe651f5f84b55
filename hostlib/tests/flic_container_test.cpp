// The container walk: its verdict on frame 1 for each kind of damage, the layouts writers
// make (each checked against the frames the module serves through its exports), and the
// sample files.
#include "hostlib/flic_container.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "flictool/tests/tool_runner.h"
#include "format/flic_format.h"
#include "hostlib/animation.h"
#include "hostlib/container_report.h"
#include "hostlib/file_stream.h"
#include "hostlib/memory_stream.h"
#include "testkit/fixture_files.h"
#include "testkit/flic_writer.h"
#include "testkit/memory_stream.h"
#include "testkit/shared_files.h"

using namespace flictest;
using flichost::FlicContainer;

namespace {

// The tests build FLIC files with the writer, change chosen fields or cut bytes off, and check
// what the container walk says of the result. The walk reads the header, finds frame 1 and follows
// the records, giving nothing when there is no FLIC header and otherwise a description with the
// reason for the first record that is not whole. One table covers damage to frame 1; another lists
// layouts whose whole frames are also played through the module, so that walk and decoder must
// agree. Further tests cover positions past 4 GB, the layout with directions, the report and the
// sample files.
std::optional<FlicContainer> walk(const Bytes& bytes)
{
    flichost::MemoryStream stream(bytes.data(), bytes.size());
    stream.open(0);
    return flichost::walkFlicContainer(stream);
}

// Empty when frame 1 is whole, else why not.
std::string frameOneProblem(const Bytes& bytes)
{
    const auto container = walk(bytes);
    if (!container) return "no FLIC header";
    return container->whyNotWhole(1);
}

// Two pictures differ by the same multiple of 17 at every pixel, and the largest value is 47 * 3 +
// 3 * 17 = 192, so nothing wraps. A frame served in another's place therefore matches at no pixel.
Bytes picture(uint8_t shift)
{
    Bytes pixels(8 * 6);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 3 + shift * 17);
    return pixels;
}

// flc chooses between FLC and FLI, and ring whether a ring frame follows the last picture. Tests
// that count records past the header's count, or need the last frame to end the file, turn the
// ring off.
flictest::Animation fourFrames(bool flc = true, bool ring = true)
{
    flictest::Animation animation;
    animation.flc = flc;
    animation.width = 8;
    animation.height = 6;
    animation.ringFrame = ring;
    animation.palette768 = Bytes(768);
    for (size_t i = 0; i < 768; ++i) animation.palette768[i] = static_cast<uint8_t>(i * 7);
    animation.pictures = {picture(0), picture(1), picture(2), picture(3)};
    return animation;
}

// Each call builds a new file, so a case may change its copy freely. Frame 1 has two chunks, a
// palette and then the picture, which is why the cases below speak of chunks 1 and 2.
FlicFile twoFrames()
{
    flictest::Animation animation = fourFrames();
    animation.pictures.resize(2);
    return animationFile(animation);
}

// size must not exceed the number of bytes; a larger one would run past the end of the vector.
Bytes cut(const Bytes& bytes, size_t size) { return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)); }

TEST(FlicContainer, FrameOneIsWholeOrSaysWhatIsWrong)
{
    // bytes is a function, so a file is built only when its case runs. problem need only be part
    // of the walk's answer.
    struct Case {
        const char* name;
        std::function<Bytes()> bytes;
        const char* problem;  // nullptr: whole
    };
    const Case cases[] = {
        {"whole", [] { return twoFrames().build(); }, nullptr},
        {"frame 2 cut short does not matter", [] { return cut(twoFrames().build(), twoFrames().frameOffset(1) + 10); }, nullptr},
        {"only the padding byte after the last chunk missing",
         [] {
             FlicFile file = twoFrames();
             // With one frame and no ring frame, frame 1 is the last record and ends where the
             // file ends. A size one larger than its real bytes then claims exactly one byte that
             // is not there.
             file.frames.resize(1);
             file.ring.reset();
             file.frames[0].sizeOverride = file.frames[0].byteSize() + 1;
             return file.build();
         },
         nullptr},
        {"two bytes of padding missing",
         [] {
             FlicFile file = twoFrames();
             file.frames.resize(1);
             file.ring.reset();
             // One missing byte is allowed as padding after the last chunk; a second can no longer
             // be explained that way.
             file.frames[0].sizeOverride = file.frames[0].byteSize() + 2;
             return file.build();
         },
         "frame 1 is cut short"},
        {"the last chunk one byte short",
         [] {
             FlicFile file = twoFrames();
             file.frames.resize(1);
             file.ring.reset();
             const Bytes whole = file.build();
             // Here the frame's size is left true and a byte is removed. Chunk 2 counts that byte
             // as its own, so it is data and not padding, and the frame is not whole.
             return cut(whole, whole.size() - 1);
         },
         "chunk 2 of frame 1 is cut short (the file ends after"},
        {"cut inside a chunk", [] { return cut(twoFrames().build(), twoFrames().frameOffset(0) + 16 + 30); },
         "chunk 1 of frame 1 is cut short"},
        {"cut inside the frame header", [] { return cut(twoFrames().build(), twoFrames().frameOffset(0) + 8); },
         "frame 1 is cut short"},
        {"header cut short", [] { return cut(twoFrames().build(), 100); }, "no FLIC header"},
        {"not a frame record",
         [] {
             FlicFile file = twoFrames();
             // The header is 128 bytes long and nothing stands before frame 1, hence byte 128 in
             // the message.
             file.frames[0].type = 0x1234;
             return file.build();
         },
         "frame 1 is not a frame record (type 0x1234 at byte 128)"},
        {"frame smaller than its header",
         [] {
             FlicFile file = twoFrames();
             // A record's size includes its own 16-byte header, so 2 cannot be true, and stepping
             // on by it would land inside that header.
             file.frames[0].sizeOverride = 2;
             return file.build();
         },
         "frame 1 is smaller than its own header"},
        // Read at 32-bit positions, its end would wrap round to the file's header.
        {"frame 1 claiming about 4 GB in a small file",
         [] {
             FlicFile file = twoFrames();
             file.frames.resize(1);
             file.ring.reset();
             // Frame 1 starts at 128, so its end is 128 + 0xFFFFFFF0 = 2^32 + 112. Kept in 32 bits
             // that would be 112, which lies inside the file and would look like a frame that
             // fits.
             file.frames[0].sizeOverride = 0xFFFFFFF0u;
             return file.build();
         },
         "frame 1 is cut short (the file ends after"},
        {"a chunk whose end is 4 GB exactly",
         [] {
             FlicFile file = twoFrames();
             file.frames.resize(1);
             file.ring.reset();
             file.frames[0].sizeOverride = 0xFFFFFFF0u;
             // The chunk starts at 128 + 16 = 144 and its size brings its end to exactly 2^32,
             // which is 0 in 32 bits. The frame claims to end 112 bytes later, so the chunk stays
             // within its frame and only the end of the file can refuse it.
             file.frames[0].chunks[0] = chunk(ChunkType::Black, Bytes(10), static_cast<uint32_t>((uint64_t{1} << 32) - 128 - 16));
             return file.build();
         },
         "chunk 1 of frame 1 is cut short"},
        {"chunk of size 0",
         [] {
             FlicFile file = twoFrames();
             // A chunk's size includes its header, so 0 is too small, and stepping on by it would
             // leave the walk at the same chunk.
             file.frames[0].chunks[1] = chunk(ChunkType::Black, {}, 0);
             return file.build();
         },
         "chunk 2 of frame 1 is smaller than its own header"},
        {"chunk past its frame",
         [] {
             FlicFile file = twoFrames();
             // The chunk claims 4000 bytes but carries 10, and its frame is far smaller than 4000.
             // The answer must blame the frame's end, not the end of the file.
             file.frames[0].chunks[0] = chunk(ChunkType::Black, Bytes(10), 4000);
             return file.build();
         },
         "chunk 1 of frame 1 runs past the end of its frame"},
        {"more chunks counted than there are",
         [] {
             FlicFile file = twoFrames();
             // Both real chunks are read; the third would start where the frame ends, so there is
             // no room for it.
             file.frames[0].chunkCountOverride = 9;
             return file.build();
         },
         "chunk 3 of frame 1 runs past the end of its frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string problem = frameOneProblem(c.bytes());
        // A whole frame must give an empty answer, since any text at all is a reason. Damage is
        // matched by part of the text, which leaves room for byte counts around it.
        if (c.problem == nullptr)
            EXPECT_EQ(problem, "");
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}

// A layout, what the walk must find in it, and the writer's pictures that the module must
// serve as frames 1 to wholeFrames.
struct Layout {
    const char* name;
    std::function<Bytes()> bytes;
    std::vector<int> pictures;  // indices into fourFrames().pictures, frame by frame
    // Counts frames only; a whole ring frame is told by ringWhole.
    uint32_t wholeFrames;
    std::function<uint64_t()> firstFrameOffset;
    // Set only when a real prefix record was stepped over; other bytes before frame 1 leave it
    // empty.
    std::optional<uint64_t> prefixOffset;
    // Records found past the header's count. They are counted but not listed among the container's
    // records.
    uint64_t extraRecords;
    bool ringWhole;
    const char* missing;  // part of the reason the first frame that is not whole is not; "" when all are
};

// The four frames with oframe1 0, behind a record of the prefix's type and `size` bytes.
Bytes behindAPrefixRecord(uint32_t size)
{
    FlicFile file = animationFile(fourFrames(true, false));
    Bytes prefix;
    put32(prefix, size);
    put16(prefix, PrefixType);
    // The six bytes of size and type are followed by 0x55 up to size, which must be at least 6 or
    // the resize would cut into them.
    prefix.resize(size, 0x55);
    file.prefix = prefix;
    // With 0 here the header does not say where frame 1 is, so the walk has to step over the
    // prefix record by its size.
    file.oframe1Override = 0;
    return file.build();
}

std::vector<Layout> layouts()
{
    const auto at128 = [] { return uint64_t{128}; };
    std::vector<Layout> all;
    all.push_back({"plain FLC with a ring frame",
                   [] { return buildAnimation(fourFrames()); },
                   {0, 1, 2, 3},
                   4,
                   at128,
                   std::nullopt,
                   0,
                   true,
                   ""});
    // A prefix record with oframe1 0: frame 1 (and the loop's way back) is the record after it.
    all.push_back({"prefix with oframe1 0",
                   [] { return behindAPrefixRecord(40); },
                   {0, 1, 2, 3},
                   4,
                   [] { return uint64_t{168}; },
                   128,
                   0,
                   false,
                   ""});
    // Smaller than a record header, a prefix record is not stepped over: frame 1 is no frame.
    all.push_back({"a prefix record of 15 bytes",
                   [] { return behindAPrefixRecord(15); },
                   {},
                   0,
                   at128,
                   std::nullopt,
                   0,
                   false,
                   "frame 1 is not a frame record (type 0xF100 at byte 128)"});
    all.push_back({"oframe1 past a gap",
                   [] {
                       FlicFile file = animationFile(fourFrames());
                       // The 52 bytes of 0xEE are no record that could be stepped over, so only
                       // the header's oframe1 leads to frame 1, at 128 + 52 = 180.
                       file.prefix = Bytes(52, 0xEE);
                       return file.build();
                   },
                   {0, 1, 2, 3},
                   4,
                   [] { return uint64_t{180}; },
                   std::nullopt,
                   0,
                   true,
                   ""});
    all.push_back({"FLI with bytes where FLC keeps oframe1",
                   [] {
                       FlicFile file = animationFile(fourFrames(false));
                       // 0x12345 is 74565, far past the end of this small file. Frame 1 must still
                       // be found at 128, which holds only if the field is ignored for FLI.
                       file.oframe1Override = 0x12345;
                       return file.build();
                   },
                   {0, 1, 2, 3},
                   4,
                   at128,
                   std::nullopt,
                   0,
                   true,
                   ""});
    all.push_back({"records past the header's count",
                   [] {
                       FlicFile file = animationFile(fourFrames(true, false));
                       // The header counts two of the four records. There is no ring frame, so the
                       // other two are both extra.
                       file.frameCountOverride = 2;
                       return file.build();
                   },
                   {0, 1},
                   2,
                   at128,
                   std::nullopt,
                   2,
                   false,
                   ""});
    all.push_back({"empty frames",
                   [] {
                       FlicFile file = animationFile(fourFrames());
                       file.frames.insert(file.frames.begin() + 1, Frame{});
                       // Position 3 already counts the frame inserted above, giving picture 0,
                       // empty, picture 1, empty, pictures 2 and 3. An empty frame changes nothing
                       // on screen, so the module serves the picture before it again: 0, 0, 1, 1,
                       // 2, 3.
                       file.frames.insert(file.frames.begin() + 3, Frame{});
                       return file.build();
                   },
                   {0, 0, 1, 1, 2, 3},
                   6,
                   at128,
                   std::nullopt,
                   0,
                   true,
                   ""});
    all.push_back({"unknown and odd-sized chunks",
                   [] {
                       FlicFile file = animationFile(fourFrames());
                       auto& chunks = file.frames[1].chunks;
                       // The added chunks stand before and after those that draw frame 2, with one
                       // and five bytes of data. Both the walk and the module must pass them by
                       // their sizes to reach what follows.
                       chunks.insert(chunks.begin(), chunk(3, Bytes(1, 0x77)));
                       chunks.push_back(chunk(260, Bytes(5, 0x99)));
                       return file.build();
                   },
                   {0, 1, 2, 3},
                   4,
                   at128,
                   std::nullopt,
                   0,
                   true,
                   ""});
    all.push_back({"a flagged ring frame that is missing",
                   [] {
                       FlicFile file = animationFile(fourFrames());
                       file.ring.reset();
                       // The ring frame is gone but the header still announces one. The four
                       // frames stay whole, and the reason given is about the ring frame alone.
                       file.flags = 3;
                       return file.build();
                   },
                   {0, 1, 2, 3},
                   4,
                   at128,
                   std::nullopt,
                   0,
                   false,
                   "the ring frame is cut short"});
    all.push_back({"the last frame's pad byte missing",
                   [] {
                       FlicFile file = animationFile(fourFrames(true, false));
                       // The size claims one byte more than the file has. Frame 4 still counts as
                       // whole and no reason is given.
                       file.frames[3].sizeOverride = file.frames[3].byteSize() + 1;
                       return file.build();
                   },
                   {0, 1, 2, 3},
                   4,
                   at128,
                   std::nullopt,
                   0,
                   false,
                   ""});
    all.push_back({"a cut inside frame 3",
                   [] {
                       const FlicFile file = animationFile(fourFrames());
                       // 20 bytes into frame 3 are its 16-byte header and four bytes of the six in
                       // its first chunk's header. Frames 1 and 2 remain whole, and the incomplete
                       // third is listed as the last record.
                       return cut(file.build(), file.frameOffset(2) + 20);
                   },
                   {0, 1},
                   2,
                   at128,
                   std::nullopt,
                   0,
                   false,
                   "chunk 1 of frame 3 is cut short"});
    return all;
}

// A frame 1 placed far past the end is told with where the file really ends, not with the
// place it never reaches.
TEST(FlicContainer, AFrameOnePastTheEndTellsWhereTheFileEnds)
{
    FlicFile file = twoFrames();
    // oframe1 now points nearly 4 GB in. The message must give the size of the real file, a few
    // hundred bytes or so, because nothing exists at the place the header names.
    file.oframe1Override = 0xF6000000u;
    const Bytes bytes = file.build();
    const auto container = walk(bytes);
    ASSERT_TRUE(container);
    EXPECT_EQ(container->firstMissing, "frame 1 is cut short (the file ends at byte " + std::to_string(bytes.size()) + ")");
}

// A frame whose chunk passes 4 GB in a file that goes on past it is out of a stream's reach,
// not cut short. The file is sparse: 4 GB of it take no room.
TEST(FlicContainer, AFramePastFourGbIsOutOfReachNotCutShort)
{
    const flictooltest::ScratchDirectory scratch;
    const std::filesystem::path path = scratch / "past-4gb.flc";
    FlicFile file;
    // One frame with one chunk is enough; the sizes written over it below are what matter.
    file.frames = {Frame{{chunk(5, Bytes(10, 0))}}};
    Bytes bytes = file.build();
    // The chunk fills its frame after the 16-byte header, so both end at the same byte and neither
    // runs past the other.
    const uint64_t frameSize = 0xFFFFFFF0u, chunkSize = frameSize - FrameHeaderSize;
    // Sizes are stored lowest byte first, so the frame's becomes F0 FF FF FF and, just after the
    // frame header, the chunk's becomes E0 FF FF FF.
    for (int i = 0; i < 4; ++i) bytes[file.frameOffset(0) + i] = static_cast<uint8_t>(frameSize >> (8 * i));
    for (int i = 0; i < 4; ++i) bytes[file.frameOffset(0) + FrameHeaderSize + i] = static_cast<uint8_t>(chunkSize >> (8 * i));
    flictooltest::writeBytes(path, bytes);
    // 128 + 0xFFFFFFF0 = 4294967408, which is 112 bytes past 4 GB. The sum is taken in 64 bits so
    // that it does not wrap.
    const uint64_t frameEnd = file.frameOffset(0) + frameSize;
    for (const auto& [fileSize, reason] :
         {std::pair{frameEnd + 100, "chunk 1 of frame 1 runs past 4 GB, where a FLIC stream cannot be read (frame 1 ends at byte " +
                                        std::to_string(frameEnd) + ")"},
          std::pair{uint64_t{1} << 31, std::string("chunk 1 of frame 1 is cut short (the file ends after 2147483520 of the ") +
                                           std::to_string(frameSize) + " bytes of frame 1)"}}) {
        // The file first grows to 100 bytes past the frame's end, so the frame's bytes all exist
        // but not all can be reached. Then it shrinks to 2 GB, where the frame really is cut:
        // 2147483648 - 128 = 2147483520 of its bytes are left.
        std::filesystem::resize_file(path, fileSize);
        flichost::FileStream stream(path);
        ASSERT_EQ(stream.open(0), 1) << stream.error();
        const auto container = flichost::walkFlicContainer(stream);
        ASSERT_TRUE(container);
        EXPECT_EQ(container->wholeFrames, 0u);
        EXPECT_EQ(container->whyNotWhole(1), reason);
    }
}

// Holds the walk to each layout twice over: first to the expected numbers, then to the module,
// which must be able to play every frame that the walk calls whole.
TEST(FlicContainer, LayoutsAsTheModuleServesThem)
{
    const flichost::LoadedModule module(FLIC_MODULE_PATH);
    const flictest::Animation source = fourFrames();
    for (const Layout& layout : layouts()) {
        SCOPED_TRACE(layout.name);
        const Bytes bytes = layout.bytes();
        const auto container = walk(bytes);
        ASSERT_TRUE(container);
        EXPECT_EQ(container->wholeFrames, layout.wholeFrames);
        EXPECT_EQ(container->firstFrameOffset, layout.firstFrameOffset());
        EXPECT_EQ(container->prefixOffset, layout.prefixOffset);
        EXPECT_EQ(container->extraRecords, layout.extraRecords);
        EXPECT_EQ(container->ringWhole, layout.ringWhole);
        EXPECT_NE(container->firstMissing.find(layout.missing), std::string::npos) << container->firstMissing;
        // An empty missing text is found in any string, so the check above says nothing for
        // layouts without a fault. This one demands that their reason be empty, and that the
        // others have one.
        EXPECT_EQ(container->firstMissing.empty(), *layout.missing == '\0') << container->firstMissing;
        size_t whole = 0;
        for (size_t i = 0; i < container->records.size(); ++i) {
            whole += container->records[i].whole ? 1 : 0;
            // Only the last record listed may be one that is not whole.
            EXPECT_TRUE(container->records[i].whole || i + 1 == container->records.size()) << "record " << i;
            // The listed records follow each other without a gap, the ring frame included. The
            // first has none before it to compare with.
            if (i > 0) {
                EXPECT_EQ(container->records[i].offset, container->records[i - 1].offset + container->records[i - 1].size);
            }
        }
        // Whole records listed are the counted frames and the ring frame. Records past the
        // header's count are left out: the layout with two of them still lists two.
        EXPECT_EQ(whole, layout.wholeFrames + (layout.ringWhole ? 1 : 0));

        // A stream that delivers a few bytes a read, as some devices do, is walked alike.
        flictest::StreamFaults fewBytes;
        // Seven bytes are fewer than any header: a 16-byte record header takes at least three
        // reads. A walk that took a short read for the end of the file would report these files as
        // cut.
        fewBytes.maxRead = 7;
        flictest::MemoryStream trickle(bytes, fewBytes);
        trickle.open(0);
        const auto trickled = flichost::walkFlicContainer(trickle);
        ASSERT_TRUE(trickled);
        EXPECT_EQ(trickled->wholeFrames, container->wholeFrames);
        EXPECT_EQ(trickled->extraRecords, container->extraRecords);
        EXPECT_EQ(trickled->firstMissing, container->firstMissing);

        // The module, driven through its exports with no limit, serves the writer's pictures
        // as every frame the walk calls whole.
        if (layout.wholeFrames == 0) continue;
        // The stream is given a pointer into bytes, which lives until the end of this pass of the
        // loop.
        flichost::Animation served(module, std::make_unique<flichost::MemoryStream>(bytes.data(), bytes.size()), "layout");
        flichost::FramePicture frame;
        for (uint32_t number = 1; number <= layout.wholeFrames; ++number) {
            // Opening already stands on frame 1, so only later frames need a step. The loop ends
            // at the last whole frame and never asks the module for a damaged one.
            if (number > 1) served.advance(1);
            served.readFrame(frame);
            // Palette indices are compared here, not colours. The layout's list turns a frame
            // number into a picture, which lets an empty frame expect the picture before it.
            EXPECT_EQ(frame.pixels, source.pictures[static_cast<size_t>(layout.pictures[number - 1])]) << "frame " << number;
        }
    }
}

// The game layout is taken only when the header's fields and the records agree; any other
// file, one of its fields or records changed, is a plain animation.
TEST(FlicContainer, DirectionLayoutOnlyWhenConsistent)
{
    using namespace flicformat;
    // Each change is made to a fresh, consistent file, so a refusal is due to that change alone.
    struct Case {
        const char* name;
        std::function<void(FlicFile&)> change;
        bool recognised;
    };
    const std::vector<Case> cases = {
        {"AsWritten", [](FlicFile&) {}, true},
        {"HeaderCountsOneMore", [](FlicFile& file) { file.frameCountOverride = static_cast<uint16_t>(*file.frameCountOverride + 1); },
         false},
        {"OneRecordMissing", [](FlicFile& file) { file.frames.pop_back(); }, false},
        {"OneRecordTooMany", [](FlicFile& file) { file.frames.push_back(file.frames.back()); }, false},
        {"FieldsCleared", [](FlicFile& file) { file.headerWords.clear(); }, false},
        {"NoDirections", [](FlicFile& file) { file.headerWords[0].second = 0; }, false},
        {"FramesEachDisagree", [](FlicFile& file) { file.headerWords[1].second = 2; }, false},
        // Four directions of six frames count 24 too, but would need 28 records.
        {"SameProductOtherSplit",
         [](FlicFile& file) {
             // The unchanged file has 8 directions of 3 frames and one more record for each, 8 *
             // (3 + 1) = 32. Here the product is still 24, but 4 * (6 + 1) = 28 records do not
             // match the 32 present, so checking the product alone would accept it.
             file.headerWords[0].second = 4;
             file.headerWords[1].second = 6;
         },
         false},
        {"ARecordCutShort", [](FlicFile& file) { file.frames[4].sizeOverride = file.frames[4].byteSize() + 40; }, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        FlicFile file = directionFile(unitAnimation(8, 3));
        test.change(file);
        const auto container = walk(file.build());
        ASSERT_TRUE(container);
        ASSERT_EQ(container->directions.has_value(), test.recognised);
        // A refused layout leaves directions empty, so there is nothing further to read.
        if (!test.recognised) continue;
        const flichost::DirectionLayout& layout = *container->directions;
        EXPECT_EQ(layout.directions, 8u);
        EXPECT_EQ(layout.framesEach, 3u);
        EXPECT_EQ(layout.x, 5u);
        EXPECT_EQ(layout.y, 4u);
        EXPECT_EQ(layout.canvasWidth, 30u);
        EXPECT_EQ(layout.canvasHeight, 20u);
        EXPECT_EQ(layout.cycleMs, 300u);
        // Each direction takes its three frames and one extra record, and records count from 1.
        // Direction 7 therefore starts at 1 + 7 * 4 = 29.
        EXPECT_EQ(layout.firstRecord(0), 1u);
        EXPECT_EQ(layout.firstRecord(7), 29u);
        // The picture is placed at x 5, y 4 on a canvas of 30 x 20. A width of 12 ends at 17 and
        // fits; a width of 26 would end at 31.
        EXPECT_TRUE(layout.fitsCanvas(12, 9));
        EXPECT_FALSE(layout.fitsCanvas(26, 9));
        // The header counts 24 frames; the last direction's extra record is past the count.
        EXPECT_EQ(container->frames, 24u);
        // 32 records less the 24 counted leave 8.
        EXPECT_EQ(container->extraRecords, 8u);
    }
}

// What an archivist's report reads: the records before frame 1, the chunk kinds, the header.
TEST(FlicContainer, PrefixRecordsChunkKindsAndHeaderBytes)
{
    FlicFile file = twoFrames();
    // Two prefix records of 16 bytes each stand at 128 and 144, which moves frame 1 to 160. With
    // two of them, a report that stopped after the first would be noticed.
    file.prefix = emptyPrefixRecord();
    append(file.prefix, emptyPrefixRecord());
    // A third frame without chunks, to show that it is listed but adds nothing to the chunk
    // counts.
    file.frames.push_back(Frame{});
    // Words are stored lowest byte first, so 0x4241 must appear in the header as 0x41 and then
    // 0x42.
    file.headerWords = {{flicformat::CreatorOffset, 0x4241}};
    const Bytes bytes = file.build();
    flichost::MemoryStream stream(bytes.data(), bytes.size());
    stream.open(0);
    const auto report = flichost::reportContainer(stream);
    ASSERT_TRUE(report);
    const FlicContainer* container = &report->container;
    // The entries are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(report->prefixRecords.size(), 2u);
    EXPECT_EQ(report->prefixRecords[0].offset, 128u);
    EXPECT_EQ(report->prefixRecords[1].offset, 144u);
    EXPECT_EQ(report->prefixRecords[1].type, PrefixType);
    EXPECT_EQ(report->prefixRecords[1].size, 16u);
    EXPECT_EQ(container->firstFrameOffset, 160u);
    // Frame 1: a palette and a BYTE_RUN; frame 2 and the ring frame a DELTA_FLC each; frame 3 none.
    const std::vector<flichost::ChunkKindCount> kinds = {{ChunkType::Color256, 1}, {ChunkType::DeltaFlc, 2}, {ChunkType::ByteRun, 1}};
    // The lists are compared in order as well as in content: the kinds come by rising type number,
    // 4, 7 and 15, not in the order they occur in the file.
    EXPECT_EQ(report->chunkKinds, kinds);
    // Index 2 is frame 3; the ring frame comes after all the frames.
    EXPECT_EQ(container->records[2].chunks, 0u);
    EXPECT_EQ(container->headerBytes[flicformat::CreatorOffset], 0x41);
    EXPECT_EQ(container->headerBytes[flicformat::CreatorOffset + 1], 0x42);
}

TEST(FlicContainer, PadByteAndDelayAreReportedExactly)
{
    FlicFile file = animationFile(fourFrames(false, false));
    // FLI counts its delay in ticks of 1/70 second, so 3 stands for 3000 / 70, about 42.86 ms.
    // Rounding to whole milliseconds would fail the check below.
    file.speed = 3;
    // Only the last frame claims a byte beyond the end of the file, so padMissing must be set for
    // it and not for the frame before.
    file.frames[3].sizeOverride = file.frames[3].byteSize() + 1;
    const auto container = walk(file.build());
    ASSERT_TRUE(container);
    EXPECT_TRUE(container->records[3].padMissing);
    EXPECT_FALSE(container->records[2].padMissing);
    EXPECT_DOUBLE_EQ(container->delayMs(), 3000.0 / 70.0);
    // Although every frame counts as whole, the walk still tells why it stopped.
    EXPECT_EQ(container->stopReason.rfind("the file ends at byte", 0), 0u) << container->stopReason;
}

TEST(FlicContainer, EveryRealFileIsWholeAndNoHostileFrameOneIs)
{
    FLIC_REQUIRE_SHARED_FILES();
    for (const auto& path : filesIn(sharedFlicDir() / "real")) {
        SCOPED_TRACE(path.filename().string());
        const auto container = walk(readFile(path));
        ASSERT_TRUE(container);
        // Every frame the header counts must be whole; on failure the walk's own reason is
        // printed.
        EXPECT_EQ(container->wholeFrames, container->frames) << container->firstMissing;
    }
    for (const auto& path : filesIn(sharedFlicDir() / "hostile")) {
        SCOPED_TRACE(path.filename().string());
        const auto container = walk(readFile(path));
        // Hostile files that are whole are refused for their size before the walk matters.
        if (container && container->isWhole(1)) {
            // A whole frame 1 is accepted here only if the picture has more pixels than Animation
            // allows. The product is taken in 64 bits so that large sizes cannot wrap below the
            // limit.
            EXPECT_GT(uint64_t{container->width} * container->height, flichost::Animation::MaxPixels);
        }
    }
}

}  // namespace
