/*
 * Turns shaped RGB frames into an animated WebP through libwebp's animation encoder, which holds
 * the animation in memory until the end. Each added frame is charged to the work budget, packed
 * into 32-bit ARGB and handed over with its start time, the sum of the delays before it. Finishing
 * closes the timeline, assembles the file in one buffer, writes it and commits the output. At
 * least one frame must be added before finishing, since the first one creates the encoder.
 */
#include "flictool/writers/webp_writer.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "flictool/tool_error.h"

namespace flictool {

namespace {

// Initialised on construction, so the destructor may free it even when allocation failed or a
// later step threw.
struct Picture {
    Picture() { WebPPictureInit(&picture); }
    ~Picture() { WebPPictureFree(&picture); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    WebPPicture picture;
};

// Owns the buffer that libwebp allocates when it assembles the animation, and releases it on every
// way out, including a failed write.
struct Data {
    Data() { WebPDataInit(&data); }
    ~Data() { WebPDataClear(&data); }
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;
    WebPData data;
};

}  // namespace

WebpWriter::WebpWriter(OutputFile& output, const AnimatedOutput& settings)
    : output_(output), settings_(settings), work_(settings.fileBytes, settings.inputName, settings.workAllowance)
{
}

WebpWriter::~WebpWriter()
{
    if (encoder_ != nullptr) WebPAnimEncoderDelete(encoder_);
}

void WebpWriter::fail(const std::string& reason)
{
    throw ToolError(ExitUsageOrIo, displayName(output_.target()) + ": cannot write it: " + reason);
}

void WebpWriter::addFrame(const FramePicture& moduleFrame, uint32_t delayMs)
{
    const RgbPicture frame = settings_.shape->rgbPicture(moduleFrame);
    // The canvas size is known only once the first frame has been shaped, so the encoder is made
    // here and not in the constructor.
    if (encoder_ == nullptr) {
        requireSidesWithin(PictureSize{frame.width, frame.height}, MaxSide, "WebP", output_.target());
        WebPAnimEncoderOptions options;
        if (!WebPAnimEncoderOptionsInit(&options)) fail("libwebp does not match its headers");
        options.anim_params.loop_count = static_cast<int>(std::min<uint32_t>(settings_.loop, 65535));  // 0: for ever
        encoder_ = WebPAnimEncoderNew(static_cast<int>(frame.width), static_cast<int>(frame.height), &options);
        if (encoder_ == nullptr) throw std::bad_alloc();
    }
    if (timestampMs_ > INT_MAX) fail("the animation is too long for WebP's timestamps");
    // The encoder works over the rows from the first that changed to the last.
    const size_t rowBytes = size_t{frame.width} * 3;
    // The span is half-open: if only rows 40 to 59 of 200 changed, top ends at 40 and bottom at
    // 60, so 20 rows are charged. The first frame has no equal-sized predecessor and counts whole;
    // an identical frame counts 0. This affects the charge only, as libwebp still gets the full
    // picture.
    uint32_t top = 0, bottom = frame.height;
    if (previous_.size() == frame.rgb.size()) {
        const auto same = [&](uint32_t y) { return std::memcmp(&previous_[y * rowBytes], &frame.rgb[y * rowBytes], rowBytes) == 0; };
        while (top < bottom && same(top)) ++top;
        while (bottom > top && same(bottom - 1)) --bottom;
    }
    work_.encode(uint64_t{bottom - top} * frame.width);
    previous_ = frame.rgb;

    WebPConfig config;
    if (!WebPConfigInit(&config)) fail("libwebp does not match its headers");
    if (settings_.quality) {
        config.lossless = 0;
        config.quality = static_cast<float>(*settings_.quality);
    } else if (!WebPConfigLosslessPreset(&config, 7)) {
        // Level 7 of 9: on the sample files levels 3 to 7 take about the same time, and level
        // 9 takes 45 times as long for 7% less.
        fail("libwebp does not match its headers");
    }
    Picture picture;
    // Must be set before the allocation, which otherwise makes YUV planes and leaves argb null.
    picture.picture.use_argb = 1;
    picture.picture.width = static_cast<int>(frame.width);
    picture.picture.height = static_cast<int>(frame.height);
    if (!WebPPictureAlloc(&picture.picture)) throw std::bad_alloc();
    // The palette picture tells which pixels are of the transparent index; --fit, which mixes
    // colours, does not go with it.
    std::optional<FramePicture> indices;
    if (settings_.transparent) {
        indices = settings_.shape->palettePicture(moduleFrame);
        // Chosen from the first frame and kept for the rest of the animation.
        if (!transparent_) transparent_ = settings_.transparent->indexFor(*indices);
    }
    for (uint32_t y = 0; y < frame.height; ++y) {
        // argb_stride counts pixels, not bytes, and may exceed the width.
        uint32_t* row = picture.picture.argb + static_cast<size_t>(y) * static_cast<size_t>(picture.picture.argb_stride);
        const uint8_t* rgb = frame.rgb.data() + size_t{y} * frame.width * 3;
        for (uint32_t x = 0; x < frame.width; ++x, rgb += 3) {
            const bool clear = indices && indices->row(y)[x] == *transparent_;
            // Red 255, green 128, blue 0 becomes 0xFFFF8000; a transparent pixel is 0, with alpha
            // 0.
            row[x] = clear ? 0u : 0xFF000000u | (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2];
        }
    }
    if (!WebPAnimEncoderAdd(encoder_, &picture.picture, static_cast<int>(timestampMs_), &config))
        fail(WebPAnimEncoderGetError(encoder_));
    // Delays of 100 and 50 ms start the frames at 0 and 100 and leave 150 as the end time.
    timestampMs_ += delayMs;
}

void WebpWriter::finish()
{
    if (encoder_ == nullptr) fail("no frames");
    if (timestampMs_ > INT_MAX) fail("the animation is too long for WebP's timestamps");
    // The end time gives the last frame its delay.
    if (!WebPAnimEncoderAdd(encoder_, nullptr, static_cast<int>(timestampMs_), nullptr)) fail(WebPAnimEncoderGetError(encoder_));
    Data assembled;
    if (!WebPAnimEncoderAssemble(encoder_, &assembled.data)) fail(WebPAnimEncoderGetError(encoder_));
    if (std::fwrite(assembled.data.bytes, 1, assembled.data.size, output_.file()) != assembled.data.size) fail("short write");
    // Reached only after a full write, because each failure above throws first.
    output_.commit();
}

}  // namespace flictool
