/*
 * Enlarges palette pictures by copying indices and carrying the palette over, so no new colours
 * arise. scaleNearest repeats pixels by a whole factor, while resizeNearest maps each output pixel
 * to a source pixel and so takes sizes that are no whole multiple.
 */
#include "flictool/pictures/nearest_scale.h"

#include <algorithm>
#include <vector>

namespace flictool {

FramePicture scaleNearest(const FramePicture& picture, uint32_t factor)
{
    // A factor of 0 is treated like 1 and returns the picture unchanged.
    if (factor <= 1) return picture;
    FramePicture scaled;
    scaled.width = picture.width * factor;
    scaled.height = picture.height * factor;
    scaled.palette = picture.palette;
    scaled.pixels.resize(static_cast<size_t>(scaled.width) * scaled.height);
    for (uint32_t y = 0; y < picture.height; ++y) {
        const uint8_t* source = picture.row(y);
        // Source row y fills output rows from y * factor on: at factor 3, row 2 starts at output
        // row 6.
        uint8_t* first = scaled.pixels.data() + static_cast<size_t>(y) * factor * scaled.width;
        for (uint32_t x = 0; x < picture.width; ++x) std::fill_n(first + size_t{x} * factor, factor, source[x]);
        // The other rows of the block repeat the first.
        for (uint32_t copy = 1; copy < factor; ++copy) std::copy_n(first, scaled.width, first + size_t{copy} * scaled.width);
    }
    return scaled;
}

}  // namespace flictool

namespace flictool {

FramePicture resizeNearest(const FramePicture& picture, PictureSize size)
{
    FramePicture resized;
    resized.width = size.width;
    resized.height = size.height;
    resized.palette = picture.palette;
    resized.pixels.resize(size_t{size.width} * size.height);
    // The column mapping is the same for each row, so it is worked out once. Taking centres as (2x
    // + 1) / 2 in whole numbers, 4 columns widened to 6 read source columns 0, 1, 1, 2, 3, 3, and
    // the result stays below picture.width.
    std::vector<uint32_t> columns(size.width);
    for (uint32_t x = 0; x < size.width; ++x)
        columns[x] = static_cast<uint32_t>((uint64_t{x} * 2 + 1) * picture.width / (uint64_t{size.width} * 2));
    for (uint32_t y = 0; y < size.height; ++y) {
        const uint8_t* source =
            picture.row(static_cast<uint32_t>((uint64_t{y} * 2 + 1) * picture.height / (uint64_t{size.height} * 2)));
        uint8_t* target = resized.pixels.data() + size_t{y} * size.width;
        for (uint32_t x = 0; x < size.width; ++x) target[x] = source[columns[x]];
    }
    return resized;
}

}  // namespace flictool
