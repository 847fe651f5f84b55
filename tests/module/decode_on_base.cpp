/*
 * Builds a one-frame file whose first chunk copies a fixed pattern into the picture and whose
 * later chunks are the caller's, then opens it and returns the resulting picture.
 */
#include "tests/module/decode_on_base.h"

#include <gtest/gtest.h>

#include "testkit/reader_session.h"

namespace flictest {

Bytes basePicture(uint32_t width, uint32_t height)
{
    Bytes pixels(size_t{width} * height);
    // Values run from 0xC0 to 0xFC and repeat after 61 pixels.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(0xC0 + i % 61);
    return pixels;
}

Bytes decodeOnBase(uint32_t width, uint32_t height, const std::vector<Bytes>& chunks)
{
    FlicFile file;
    file.width = static_cast<uint16_t>(width);
    file.height = static_cast<uint16_t>(height);
    Frame frame{{chunk(ChunkType::FliCopy, fliCopyPayload(basePicture(width, height)))}};
    frame.chunks.insert(frame.chunks.end(), chunks.begin(), chunks.end());
    file.frames.push_back(frame);
    ReaderSession s(file.build());
    EXPECT_EQ(s.r().open(0), 1);
    return s.picture();
}

}  // namespace flictest
