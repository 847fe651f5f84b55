/*
 * Builds animations in which each frame is filled with a single palette index. The second builder
 * starts from the first, then drops the ring frame and sets the header's frame count by hand
 * before turning the file into bytes.
 */
#include "flictool/tests/solid_frames.h"

namespace flictooltest {

flictest::Animation solidFrames(uint32_t width, uint32_t height, const std::vector<uint8_t>& shades, uint8_t grey, uint32_t speed)
{
    flictest::Animation animation;
    animation.width = width;
    animation.height = height;
    animation.speed = speed;
    // All 768 bytes are equal, so every index shows the same grey: frames differ in index, not in
    // colour.
    animation.palette768 = flictest::Bytes(768, grey);
    for (const uint8_t shade : shades) animation.pictures.push_back(flictest::Bytes(size_t{width} * height, shade));
    return animation;
}

flictest::Bytes solidFramesCountingMore(uint32_t width, uint32_t height, const std::vector<uint8_t>& shades, uint8_t grey,
                                        uint16_t claimedFrames)
{
    flictest::Animation animation = solidFrames(width, height, shades, grey);
    animation.ringFrame = false;
    flictest::FlicFile file = flictest::animationFile(animation);
    file.frameCountOverride = claimedFrames;
    return file.build();
}

}  // namespace flictooltest
