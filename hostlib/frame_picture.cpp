/*
 * Expands palette indices into colour bytes; colours sizes a gapless buffer and has writeColours
 * fill it.
 */
#include "hostlib/frame_picture.h"

namespace flichost {

void writeColours(const FramePicture& picture, PixelLayout layout, uint8_t* destination, size_t stride)
{
    const bool alpha = layout == PixelLayout::Rgba;
    for (uint32_t y = 0; y < picture.height; ++y) {
        const uint8_t* in = picture.row(y);
        // Computed afresh from y, so padding after the previous row is skipped.
        uint8_t* out = destination + static_cast<size_t>(y) * stride;
        for (uint32_t x = 0; x < picture.width; ++x) {
            // Index 255 gives offset 765, whose three bytes end the 768-byte palette, so every
            // index fits.
            const uint8_t* entry = picture.palette.data() + size_t{in[x]} * 3;
            *out++ = entry[0];
            *out++ = entry[1];
            *out++ = entry[2];
            if (alpha) *out++ = 0xFF;
        }
    }
}

std::vector<uint8_t> colours(const FramePicture& picture, PixelLayout layout)
{
    const size_t stride = size_t{picture.width} * bytesPerPixel(layout);
    std::vector<uint8_t> result(stride * picture.height);
    writeColours(picture, layout, result.data(), stride);
    return result;
}

}  // namespace flichost
