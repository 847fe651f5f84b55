/*
 * Enlarges a palette picture by a whole factor, widening each source row once and then copying
 * that row down the rest of its block.
 */
#include "flictool/nearest_scale.h"

#include <algorithm>

namespace flictool {

FramePicture scaleNearest(const FramePicture& picture, uint32_t factor)
{
    if (factor <= 1) return picture;
    FramePicture scaled;
    scaled.width = picture.width * factor;
    scaled.height = picture.height * factor;
    scaled.palette = picture.palette;
    scaled.pixels.resize(static_cast<size_t>(scaled.width) * scaled.height);
    for (uint32_t y = 0; y < picture.height; ++y) {
        const uint8_t* source = picture.row(y);
        // The cast makes the offset a size_t product: with width 4 and factor 3, source row 2
        // starts at 2 * 3 * 12 = 72.
        uint8_t* first = scaled.pixels.data() + static_cast<size_t>(y) * factor * scaled.width;
        for (uint32_t x = 0; x < picture.width; ++x) std::fill_n(first + size_t{x} * factor, factor, source[x]);
        // The other rows of the block repeat the first.
        for (uint32_t copy = 1; copy < factor; ++copy) std::copy_n(first, scaled.width, first + size_t{copy} * scaled.width);
    }
    return scaled;
}

}  // namespace flictool
