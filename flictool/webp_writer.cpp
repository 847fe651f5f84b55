/*
 * Encodes frames into an animated WebP held in memory by libwebp and writes it out in one go at
 * the end. addFrame creates the encoder on its first call and passes each picture with its start
 * time, the sum of the delays before it. finish must follow the last frame: it closes the
 * timeline, assembles the file and commits it.
 */
#include "flictool/webp_writer.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <climits>
#include <cstdio>
#include <new>
#include <string>

#include "flictool/tool_error.h"

namespace flictool {

namespace {

// Frees the pixels on every way out of addFrame, including when fail throws.
struct Picture {
    Picture() { WebPPictureInit(&picture); }
    ~Picture() { WebPPictureFree(&picture); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    WebPPicture picture;
};

// Owns the assembled bytes, so that a short write, which throws, still releases them.
struct Data {
    Data() { WebPDataInit(&data); }
    ~Data() { WebPDataClear(&data); }
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;
    WebPData data;
};

}  // namespace

WebpWriter::WebpWriter(OutputFile& output) : output_(output) {}

WebpWriter::~WebpWriter()
{
    if (encoder_ != nullptr) WebPAnimEncoderDelete(encoder_);
}

void WebpWriter::fail(const std::string& reason)
{
    throw ToolError(ExitUsageOrIo, displayName(output_.target()) + ": cannot write it: " + reason);
}

void WebpWriter::addFrame(const FramePicture& frame, uint32_t delayMs)
{
    // Made here because the canvas size is known only from the first frame; the sides are checked
    // before they are narrowed to int.
    if (encoder_ == nullptr) {
        if (frame.width > MaxSide || frame.height > MaxSide)
            fail("WebP takes at most " + std::to_string(MaxSide) + " pixels a side, the animation is " +
                 std::to_string(frame.width) + " x " + std::to_string(frame.height));
        WebPAnimEncoderOptions options;
        if (!WebPAnimEncoderOptionsInit(&options)) fail("libwebp does not match its headers");
        options.anim_params.loop_count = 0;  // forever
        encoder_ = WebPAnimEncoderNew(static_cast<int>(frame.width), static_cast<int>(frame.height), &options);
        if (encoder_ == nullptr) throw std::bad_alloc();
    }
    // The sum is kept in 64 bits but libwebp takes an int, so it is checked before the cast.
    if (timestampMs_ > INT_MAX) fail("the animation is too long for WebP's timestamps");

    WebPConfig config;
    // Level 7 of 9: on the sample files levels 3 to 7 take about the same time, and level 9
    // takes 45 times as long for 7% less.
    if (!WebPConfigInit(&config) || !WebPConfigLosslessPreset(&config, 7)) fail("libwebp does not match its headers");
    Picture picture;
    // Must be set before WebPPictureAlloc, which goes by it to allocate the ARGB plane written
    // below.
    picture.picture.use_argb = 1;
    picture.picture.width = static_cast<int>(frame.width);
    picture.picture.height = static_cast<int>(frame.height);
    if (!WebPPictureAlloc(&picture.picture)) throw std::bad_alloc();
    for (uint32_t y = 0; y < frame.height; ++y) {
        // The stride is in pixels and may exceed the width, so rows are not assumed to be
        // contiguous.
        uint32_t* row = picture.picture.argb + static_cast<size_t>(y) * static_cast<size_t>(picture.picture.argb_stride);
        for (uint32_t x = 0; x < frame.width; ++x) row[x] = 0xFF000000u | frame.colour(x, y);
    }
    if (!WebPAnimEncoderAdd(encoder_, &picture.picture, static_cast<int>(timestampMs_), &config))
        fail(WebPAnimEncoderGetError(encoder_));
    // Delays of 40, 40 and 80 ms start the frames at 0, 40 and 80 and leave 160 as the end time
    // for finish.
    timestampMs_ += delayMs;
}

void WebpWriter::finish()
{
    if (encoder_ == nullptr) fail("no frames");
    // Checked again because the last addFrame moved the time on after its own check.
    if (timestampMs_ > INT_MAX) fail("the animation is too long for WebP's timestamps");
    // The end time gives the last frame its delay.
    if (!WebPAnimEncoderAdd(encoder_, nullptr, static_cast<int>(timestampMs_), nullptr))
        fail(WebPAnimEncoderGetError(encoder_));
    Data assembled;
    if (!WebPAnimEncoderAssemble(encoder_, &assembled.data)) fail(WebPAnimEncoderGetError(encoder_));
    if (std::fwrite(assembled.data.bytes, 1, assembled.data.size, output_.file()) != assembled.data.size)
        fail("short write");
    output_.commit();
}

}  // namespace flictool
