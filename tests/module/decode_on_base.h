// Chunks under test decoded onto a known picture: frame 1 draws the base picture with
// FLI_COPY, then applies the chunks, and the module serves the result.
#pragma once

#include <cstdint>
#include <vector>

#include "testkit/flic_writer.h"

namespace flictest {

// The picture before the chunks: every pixel distinct from what the decoder tests write.
Bytes basePicture(uint32_t width, uint32_t height);
Bytes decodeOnBase(uint32_t width, uint32_t height, const std::vector<Bytes>& chunks);

}  // namespace flictest
