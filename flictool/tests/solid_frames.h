// Small animations of one-colour frames, the fixtures of most flictool tests: what a test checks
// is the tool's handling of the file, not the decoding of its pictures.
#pragma once

#include <cstdint>
#include <vector>

#include "testkit/flic_writer.h"

namespace flictooltest {

// Frame k is all index shades[k]; every palette byte is grey; a ring frame closes the loop.
flictest::Animation solidFrames(uint32_t width, uint32_t height, const std::vector<uint8_t>& shades, uint8_t grey, uint32_t speed = 0);

// The same frames without a ring frame, under a header that counts claimedFrames of them: the
// first frame past the shades cannot be decoded.
flictest::Bytes solidFramesCountingMore(uint32_t width, uint32_t height, const std::vector<uint8_t>& shades, uint8_t grey,
                                        uint16_t claimedFrames);

}  // namespace flictooltest
