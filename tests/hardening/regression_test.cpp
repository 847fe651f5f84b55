// Faults found by fuzzing and by the sweeps, each kept as the smallest file that showed it.
#include <gtest/gtest.h>

#include <cstdint>

#include "testkit/reader_session.h"

using namespace flictest;

namespace {

// Found by fuzzing (a 224-byte input took 24 s under the sanitizers): a chunk whose size,
// added to its position, wraps round to an earlier chunk. The sequencer then walks the same
// chunks over and over, up to the frame's chunk count of 65535, so one frame costs 65535
// decodes of the same data: 0.7 s for a 320 x 200 picture from 1.5 KB, 7 s for 1024 x 1024
// from 19 KB, on every advance that reaches the frame.
// A chunk whose end wraps past 4 GB now ends the frame's walk.
TEST(Regression, ChunkSizeWrappingBackDoesNotRepeatTheFrame)
{
    const uint32_t w = 16, h = 16;
    const Bytes picture(w * h, 7);
    const Bytes first = chunk(ChunkType::ByteRun, byteRunPayload(picture, w, h));
    // Its size takes the sequencer back to the first chunk.
    const Bytes back = chunk(ChunkType::Black, {}, static_cast<uint32_t>(0x100000000ull - first.size()));
    Frame frame{{first, back}};
    frame.chunkCountOverride = 0xFFFF;
    FlicFile file;
    file.width = w;
    file.height = h;
    file.frames = {frame};

    ReaderSession s(file.build());
    ASSERT_EQ(s.r().open(0), 1);
    // The frame and two chunk headers, each chunk's fill, and little else.
    EXPECT_LT(s.stream.readCalls(), 16);
}

}  // namespace
