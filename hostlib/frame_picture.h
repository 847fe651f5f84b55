// One served picture as a host keeps it: palette indices, top row first, and its palette,
// and the same picture turned into colours.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace flichost {

using Palette = std::array<uint8_t, 768>;  // 256 entries of red, green, blue

struct FramePicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;  // width * height indices
    Palette palette{};

    const uint8_t* row(uint32_t y) const { return pixels.data() + static_cast<size_t>(y) * width; }
    // The colour of pixel (x, y) as 0xRRGGBB.
    uint32_t colour(uint32_t x, uint32_t y) const
    {
        const size_t entry = static_cast<size_t>(row(y)[x]) * 3;
        return (uint32_t{palette[entry]} << 16) | (uint32_t{palette[entry + 1]} << 8) | palette[entry + 2];
    }
};

enum class PixelLayout {
    Rgb,   // 3 bytes a pixel: red, green, blue
    Rgba,  // 4 bytes a pixel, alpha 255: FLIC has no transparency
};

inline constexpr size_t bytesPerPixel(PixelLayout layout) { return layout == PixelLayout::Rgb ? 3 : 4; }

// A palette as one 32-bit word an entry, its bytes in memory the pixel as the layout stores
// it (for RGB the fourth byte is a spare the next pixel overwrites): one load and one store a
// pixel, where looking up three bytes costs three of each.
class ColourTable {
public:
    ColourTable(const Palette& palette, PixelLayout layout);
    PixelLayout layout() const { return layout_; }
    // Writes width indices as colours; out holds width * bytesPerPixel(layout) bytes.
    void writeRow(const uint8_t* indices, uint32_t width, uint8_t* out) const;

private:
    PixelLayout layout_;
    std::array<uint32_t, 256> entries_{};
};

// Writes each index looked up in the palette, rows `stride` bytes apart (at least width times
// the layout's pixel size); bytes past a row's pixels are left as they are.
void writeColours(const FramePicture& picture, PixelLayout layout, uint8_t* destination, size_t stride);
// The same, rows back to back.
std::vector<uint8_t> colours(const FramePicture& picture, PixelLayout layout);

// Writes picture over a destination that shows `shown` (same size and stride), converting
// only the rows whose indices changed; every row when the palette changed or there is no
// shown picture (nullptr). An animation's frames mostly change a few rows. Answers the number
// of rows written.
uint32_t writeChangedColours(const FramePicture& picture, PixelLayout layout, uint8_t* destination, size_t stride,
                             const FramePicture* shown);

}  // namespace flichost
