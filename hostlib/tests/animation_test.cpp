// The frame walk over a memory stream: the served frames in colour against the writer's
// pictures, playing round through the ring frame, and each kind of failure.
#include "hostlib/animation.h"

#include <gtest/gtest.h>

#include <memory>

#include "hostlib/memory_stream.h"
#include "testkit/flic_writer.h"

using flichost::HostError;
using flichost::PixelLayout;

namespace {

// These tests build small FLC files in memory with the writer, open them through the real module
// and check what comes back. The first walks the frames and compares colours with the source
// pictures, and the others damage a header, a size or a record and check the kind and text of the
// HostError. The fixture loads the module and keeps the bytes of the file last opened, because the
// stream is handed only a pointer and a size. Opening puts an animation on frame 1, and advance
// moves it on.
flictest::Bytes picture(uint32_t width, uint32_t height, uint8_t shift)
{
    flictest::Bytes pixels(size_t{width} * height);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 5 + shift);
    return pixels;
}

// Entry k starts at rgb[3k], so its red is 39k modulo 256. As 39 is odd, no two of the 256 entries
// share a red, and a wrong index cannot pass as the right colour. Index 10, for example, gives
// 134, 147, 160.
flictest::Bytes palette()
{
    flictest::Bytes rgb(768);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 13);
    return rgb;
}

// The three pictures differ by one at every pixel, so a frame served one step early or late
// matches nowhere.
flictest::Animation threeFrames()
{
    flictest::Animation animation;
    animation.width = 7;
    animation.height = 3;
    animation.speed = 40;
    animation.palette768 = palette();
    animation.pictures = {picture(7, 3, 0), picture(7, 3, 1), picture(7, 3, 2)};
    return animation;
}

// What the writer meant: each index looked up in the palette.
std::vector<uint8_t> expectedColours(const flictest::Bytes& pixels, PixelLayout layout)
{
    std::vector<uint8_t> out;
    const flictest::Bytes rgb = palette();
    for (const uint8_t index : pixels) {
        for (int c = 0; c < 3; ++c) out.push_back(rgb[size_t{index} * 3 + c]);
        if (layout == PixelLayout::Rgba) out.push_back(0xFF);
    }
    return out;
}

class AnimationTest : public ::testing::Test {
protected:
    std::unique_ptr<flichost::Animation> open(const flictest::Bytes& bytes, const flichost::OpenLimits& limits = {})
    {
        bytes_ = bytes;
        return std::make_unique<flichost::Animation>(module_, std::make_unique<flichost::MemoryStream>(bytes_.data(), bytes_.size()),
                                                     "test.flc", limits);
    }
    // Returns the kind of the HostError that opening throws. When nothing is thrown the test is
    // already marked failed, and Module is returned only to give a value; no caller here expects
    // it.
    HostError::Kind failureOf(const flictest::Bytes& bytes, const flichost::OpenLimits& limits = {})
    {
        try {
            open(bytes, limits);
        } catch (const HostError& error) {
            // With a start position of 0, rfind matches only at the beginning, so each message
            // must open with the name given to the animation.
            EXPECT_EQ(std::string(error.what()).rfind("test.flc: ", 0), 0u) << error.what();
            return error.kind();
        }
        ADD_FAILURE() << "opened";
        return HostError::Kind::Module;
    }

    flichost::LoadedModule module_{FLIC_MODULE_PATH};
    flictest::Bytes bytes_;
};

TEST_F(AnimationTest, FramesInColourPlayRoundThroughTheRingFrame)
{
    const flictest::Animation source = threeFrames();
    const auto animation = open(flictest::buildAnimation(source));
    EXPECT_EQ(animation->info().kind, "FLC");
    EXPECT_EQ(animation->info().frameCount, 3u);
    EXPECT_EQ(animation->info().frameDelayMs, 40u);
    flichost::FramePicture frame;
    // Five steps visit frames 1, 2, 3, 1, 2. The third advance is the one that goes through the
    // ring frame, and the fifth step shows that frame 2 still decodes correctly on top of it.
    for (uint32_t step = 0; step < 5; ++step) {
        const uint32_t number = step % 3 + 1;
        SCOPED_TRACE("frame " + std::to_string(number));
        EXPECT_EQ(animation->currentFrame(), number);
        animation->readFrame(frame);
        ASSERT_EQ(frame.width, 7u);
        ASSERT_EQ(frame.height, 3u);
        for (const PixelLayout layout : {PixelLayout::Rgb, PixelLayout::Rgba})
            EXPECT_EQ(flichost::colours(frame, layout), expectedColours(source.pictures[number - 1], layout));
        animation->advance(1);
    }
}

TEST_F(AnimationTest, FailuresSayWhatKindTheyAre)
{
    flictest::Bytes notFlic(300, 0x42);
    flictest::Bytes cutHeader = flictest::buildAnimation(threeFrames());
    // 40 bytes keep the file type but not the whole 128-byte header, so this is a damaged FLIC and
    // not some other kind of file.
    cutHeader.resize(40);
    flictest::FlicFile huge = flictest::animationFile(threeFrames());
    // 60000 x 50000 is 3,000,000,000 pixels against a limit of 1,048,576. Only the header's size
    // is changed; the frames still hold 7 x 3 pictures.
    huge.width = 60000;
    huge.height = 50000;

    EXPECT_EQ(failureOf(notFlic), HostError::Kind::NotFlic);
    EXPECT_EQ(failureOf({}), HostError::Kind::NotFlic) << "empty data";
    EXPECT_EQ(failureOf(cutHeader), HostError::Kind::BadInput);
    // Eight bytes hold the file size, type and frame count. The width would start at byte 8, so
    // the pixel limit has nothing to compare.
    flictest::Bytes twelve(cutHeader.begin(), cutHeader.begin() + 8);
    EXPECT_EQ(failureOf(twelve, {.maxPixels = 100}), HostError::Kind::BadInput) << "too short to tell the size";
    EXPECT_EQ(failureOf(huge.build(), {.maxPixels = 1 << 20}), HostError::Kind::BadInput);
    flictest::Bytes cutInFrameOne = flictest::buildAnimation(threeFrames());
    // The cut falls 30 bytes into frame 1: its 16-byte header and 14 bytes of its first chunk are
    // left.
    cutInFrameOne.resize(flictest::animationFile(threeFrames()).frameOffset(0) + 30);
    EXPECT_NO_THROW(open(cutInFrameOne)) << "the module makes out what it can";
    EXPECT_EQ(failureOf(cutInFrameOne, {.wholeFirstFrame = true}), HostError::Kind::BadInput);
    // The same open was shown above to throw BadInput; this one reads the message, which must give
    // the size that was refused.
    try {
        open(huge.build(), {.maxPixels = 1 << 20});
    } catch (const HostError& error) {
        EXPECT_NE(std::string(error.what()).find("too large (60000 x 50000"), std::string::npos) << error.what();
    }
}

TEST_F(AnimationTest, AFrameThatCannotBeDecodedStopsTheWalkThere)
{
    flictest::FlicFile file = flictest::animationFile(threeFrames());
    file.frames[2].type = 0x1234;  // frame 3 is no frame
    // Opening succeeds because the bad record is the third: only the advance that reaches it
    // fails.
    const auto animation = open(file.build());
    animation->advance(1);
    EXPECT_EQ(animation->currentFrame(), 2u);
    try {
        animation->advance(1);
        ADD_FAILURE() << "frame 3 decoded";
    } catch (const HostError& error) {
        EXPECT_EQ(error.kind(), HostError::Kind::BadInput);
        EXPECT_NE(std::string(error.what()).find("frame 3 of 3 cannot be decoded"), std::string::npos) << error.what();
    }
}

}  // namespace
