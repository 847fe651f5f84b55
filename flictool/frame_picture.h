// One served picture as the tool keeps it: palette indices, top row first, and its palette.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace flictool {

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

}  // namespace flictool
