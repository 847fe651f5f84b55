// The first-frame check: which damage to frame 1 it refuses, on writer-made cases and on the
// sample files (every real one passes, every hostile one is refused).
#include <gtest/gtest.h>

#include <functional>

#include "hostlib/first_frame_check.h"
#include "hostlib/memory_stream.h"
#include "testkit/flic_writer.h"
#include "testkit/shared_files.h"

using namespace flictest;

namespace {

// No value means that frame 1 is whole; otherwise the text says what is wrong. The stream is
// opened first, so the check starts at byte 0.
std::optional<std::string> problemOf(const Bytes& bytes)
{
    flichost::MemoryStream stream(bytes.data(), bytes.size());
    stream.open(0);
    return flichost::firstFrameProblem(stream);
}

// Two pictures of 10 x 5, each nearly or wholly one value. The cases below count on frame 1 being
// written as two chunks: they replace chunk 2 and expect chunk 3 to be absent.
FlicFile twoFrames()
{
    flictest::Animation animation;
    animation.width = 10;
    animation.height = 5;
    Bytes first(50, 1), second(50, 2);
    first[7] = 9;
    animation.pictures = {first, second};
    animation.palette768 = Bytes(768, 100);
    return animationFile(animation);
}

// Each case damages one thing in an otherwise whole file, so the message can come only from that
// damage.
TEST(FirstFrameCheck, RefusesDamageToFrameOneOnly)
{
    struct Case {
        const char* name;
        // A function rather than ready bytes, so that each file is built when its case runs.
        std::function<Bytes()> bytes;
        const char* problem;  // nullptr: whole
    };
    const Case cases[] = {
        {"whole", [] { return twoFrames().build(); }, nullptr},
        {"frame 2 cut short does not matter",
         [] {
             Bytes b = twoFrames().build();
             // The cut falls inside frame 2's 16-byte header. The check must stop at the end of
             // frame 1 and not look at what follows.
             b.resize(twoFrames().frameOffset(1) + 10);
             return b;
         },
         nullptr},
        {"only the padding after the last chunk missing",
         [] {
             FlicFile file = twoFrames();
             // With frame 2 and the ring frame gone, frame 1 ends the file. Its stated size is
             // then one byte more than was written, while its chunks are complete, so the picture
             // lacks nothing.
             file.frames.resize(1);
             file.ring.reset();
             file.frames[0].sizeOverride = file.frames[0].byteSize() + 1;
             return file.build();
         },
         nullptr},
        {"cut inside a chunk",
         [] {
             Bytes b = twoFrames().build();
             // Past the 128-byte file header this keeps the 16 bytes of the frame header and 30
             // bytes of chunk 1, which is longer than that.
             b.resize(twoFrames().frameOffset(0) + 16 + 30);
             return b;
         },
         "chunk 1 of frame 1 is cut short"},
        {"cut inside the frame header",
         [] {
             Bytes b = twoFrames().build();
             // Half of the 16-byte frame header is left, so there is no chunk to blame and the
             // message names the frame.
             b.resize(twoFrames().frameOffset(0) + 8);
             return b;
         },
         "frame 1 is cut short"},
        {"header cut short",
         [] {
             Bytes b = twoFrames().build();
             // 100 bytes of the 128 that a FLIC header takes.
             b.resize(100);
             return b;
         },
         "the file header is cut short"},
        {"not a frame record",
         [] {
             FlicFile file = twoFrames();
             // Size and chunks stay as they were, so the type alone causes the refusal.
             file.frames[0].type = 0xF100;
             return file.build();
         },
         "frame 1 is not a frame record"},
        {"frame smaller than its header",
         [] {
             FlicFile file = twoFrames();
             // A size of 2 cannot cover the 16-byte frame header that it is meant to include.
             file.frames[0].sizeOverride = 2;
             return file.build();
         },
         "frame 1 is smaller than its own header"},
        {"chunk of size 0",
         [] {
             FlicFile file = twoFrames();
             // The last argument is the size written into the chunk. A walk that moved on by 0
             // would stay on this chunk, so any size below the 6-byte chunk header is refused.
             file.frames[0].chunks[1] = chunk(ChunkType::Black, {}, 0);
             return file.build();
         },
         "chunk 2 of frame 1 is smaller than its own header"},
        {"chunk past its frame",
         [] {
             FlicFile file = twoFrames();
             // The chunk carries 10 bytes of data but claims 4000, more than its frame holds.
             file.frames[0].chunks[0] = chunk(ChunkType::Black, Bytes(10), 4000);
             return file.build();
         },
         "chunk 1 of frame 1 runs past the end of its frame"},
        {"more chunks counted than there are",
         [] {
             FlicFile file = twoFrames();
             // Two chunks are written and nine are counted. The third is the first one not there,
             // so it is the one named.
             file.frames[0].chunkCountOverride = 9;
             return file.build();
         },
         "chunk 3 of frame 1 is cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto problem = problemOf(c.bytes());
        // A failure message is evaluated only when its check fails, so *problem is read only when
        // it has a value. In the other branch value_or turns an unexpected pass into the readable
        // text "whole", and the wording must match exactly.
        if (c.problem == nullptr)
            EXPECT_FALSE(problem) << *problem;
        else
            EXPECT_EQ(problem.value_or("whole"), c.problem);
    }
}

TEST(FirstFrameCheck, PassesEveryRealFileAndRefusesEveryHostileOne)
{
    FLIC_REQUIRE_SHARED_FILES();
    for (const auto& path : filesIn(sharedFlicDir() / "real")) {
        SCOPED_TRACE(path.filename().string());
        const auto problem = problemOf(readFile(path));
        EXPECT_FALSE(problem) << *problem;
    }
    // Here any reason will do; which one is not compared.
    for (const auto& path : filesIn(sharedFlicDir() / "hostile")) {
        SCOPED_TRACE(path.filename().string());
        EXPECT_TRUE(problemOf(readFile(path)));
    }
}

}  // namespace
