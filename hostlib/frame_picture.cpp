#include "hostlib/frame_picture.h"

#include <array>
#include <cstring>

namespace flichost {

void writeColours(const FramePicture& picture, PixelLayout layout, uint8_t* destination, size_t stride)
{
    // Each entry once as 4 bytes, alpha included, in a table of our own: a pixel is then one
    // copy, and no store into the destination can make the compiler read the palette again.
    std::array<uint8_t, 256 * 4> table;
    for (size_t i = 0; i < 256; ++i) {
        std::memcpy(&table[i * 4], &picture.palette[i * 3], 3);
        table[i * 4 + 3] = 0xFF;
    }
    const size_t bytes = bytesPerPixel(layout);
    for (uint32_t y = 0; y < picture.height; ++y) {
        const uint8_t* in = picture.row(y);
        uint8_t* out = destination + static_cast<size_t>(y) * stride;
        if (bytes == 4) {
            for (uint32_t x = 0; x < picture.width; ++x) std::memcpy(out + size_t{x} * 4, &table[size_t{in[x]} * 4], 4);
        } else {
            for (uint32_t x = 0; x < picture.width; ++x) std::memcpy(out + size_t{x} * 3, &table[size_t{in[x]} * 4], 3);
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
