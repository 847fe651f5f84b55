#include "hostlib/frame_picture.h"

#include <cstring>

namespace flichost {

namespace {

// The hot loops of every host's frame: the width in a parameter and the table behind a
// restrict pointer, so that no store through out can change either and both stay in
// registers. (An AVX2 path gathering eight pixels at once was about 1.7 times slower on the AMD
// machines we measured, so there is none.)
void lookUp4(const uint8_t* __restrict in, uint32_t width, const uint32_t* __restrict table, uint8_t* __restrict out)
{
    for (uint32_t x = 0; x < width; ++x) {
        const uint32_t value = table[in[x]];
        std::memcpy(out + size_t{x} * 4, &value, 4);
    }
}

// Three bytes a pixel, each stored as four: the spare byte lands on the next pixel, which
// overwrites it, and the row's last pixel is stored as three so that nothing past the row
// is touched.
void lookUp3(const uint8_t* __restrict in, uint32_t width, const uint32_t* __restrict table, uint8_t* __restrict out)
{
    if (width == 0) return;
    const uint32_t last = width - 1;
    for (uint32_t x = 0; x < last; ++x) {
        const uint32_t value = table[in[x]];
        std::memcpy(out + size_t{x} * 3, &value, 4);
    }
    const uint32_t value = table[in[last]];
    std::memcpy(out + size_t{last} * 3, &value, 3);
}

}  // namespace

ColourTable::ColourTable(const Palette& palette, PixelLayout layout) : layout_(layout)
{
    for (size_t entry = 0; entry < entries_.size(); ++entry) {
        const uint8_t bytes[4] = {palette[entry * 3], palette[entry * 3 + 1], palette[entry * 3 + 2],
                                  static_cast<uint8_t>(layout == PixelLayout::Rgba ? 0xFF : 0)};
        std::memcpy(&entries_[entry], bytes, 4);
    }
}

void ColourTable::writeRow(const uint8_t* indices, uint32_t width, uint8_t* out) const
{
    if (layout_ == PixelLayout::Rgba)
        lookUp4(indices, width, entries_.data(), out);
    else
        lookUp3(indices, width, entries_.data(), out);
}

void writeColours(const FramePicture& picture, PixelLayout layout, uint8_t* destination, size_t stride)
{
    const ColourTable table(picture.palette, layout);
    const uint32_t width = picture.width;
    for (uint32_t y = 0; y < picture.height; ++y) table.writeRow(picture.row(y), width, destination + static_cast<size_t>(y) * stride);
}

std::vector<uint8_t> colours(const FramePicture& picture, PixelLayout layout)
{
    const size_t stride = size_t{picture.width} * bytesPerPixel(layout);
    std::vector<uint8_t> result(stride * picture.height);
    writeColours(picture, layout, result.data(), stride);
    return result;
}

uint32_t writeChangedColours(const FramePicture& picture, PixelLayout layout, uint8_t* destination, size_t stride,
                             const FramePicture* shown)
{
    const bool compare =
        shown != nullptr && shown->width == picture.width && shown->height == picture.height && shown->palette == picture.palette;
    const ColourTable table(picture.palette, layout);
    const uint32_t width = picture.width;
    uint32_t written = 0;
    for (uint32_t y = 0; y < picture.height; ++y) {
        if (compare && std::memcmp(picture.row(y), shown->row(y), width) == 0) continue;
        table.writeRow(picture.row(y), width, destination + static_cast<size_t>(y) * stride);
        ++written;
    }
    return written;
}

}  // namespace flichost
