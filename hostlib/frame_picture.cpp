#include "hostlib/frame_picture.h"

#include <cstring>

namespace flichost {

namespace {

// The hot loop of every host's frame: the width in a parameter and the table behind a
// restrict pointer so that no store through out can change either, which lets the
// compiler keep both in registers and vectorise. x86-64 gets an AVX2 clone (gathers)
// chosen at run time.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define FLIC_HOT_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define FLIC_HOT_CLONES
#endif

FLIC_HOT_CLONES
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
FLIC_HOT_CLONES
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

uint32_t FrameConverter::write(const FramePicture& picture, uint8_t* destination, size_t stride, bool destinationHoldsLast)
{
    const bool sameShape = known_ && destinationHoldsLast && last_.width == picture.width && last_.height == picture.height;
    const ColourTable table(picture.palette, layout_);
    // Entries whose colour changed since the last write: a row showing one is written again.
    std::array<uint8_t, 256> recoloured{};
    bool anyRecoloured = false;
    if (sameShape && last_.palette != picture.palette) {
        for (size_t entry = 0; entry < recoloured.size(); ++entry) {
            recoloured[entry] = std::memcmp(&last_.palette[entry * 3], &picture.palette[entry * 3], 3) != 0 ? 1 : 0;
            anyRecoloured = anyRecoloured || recoloured[entry] != 0;
        }
    }
    // Until the record below is whole again, nothing is known: a copy that runs out of memory
    // leaves the next write converting every row rather than trusting a stale record.
    known_ = false;
    const uint32_t width = picture.width;
    uint32_t written = 0;
    for (uint32_t y = 0; y < picture.height; ++y) {
        const uint8_t* row = picture.row(y);
        if (sameShape && std::memcmp(row, last_.row(y), width) == 0) {
            if (!anyRecoloured) continue;
            uint8_t shows = 0;
            for (uint32_t x = 0; x < width; ++x) shows |= recoloured[row[x]];
            if (shows == 0) continue;
        }
        table.writeRow(row, width, destination + static_cast<size_t>(y) * stride);
        ++written;
    }
    last_.width = picture.width;
    last_.height = picture.height;
    last_.pixels = picture.pixels;
    last_.palette = picture.palette;
    known_ = true;
    return written;
}

}  // namespace flichost
