/*
 * Shrinks a frame to a smaller RGB picture whose pixels average the source area they cover.
 * fitWithin works out a size in whole numbers; scaleDownByArea takes a size, expands the frame
 * into 32-bit pixels, lets pixman resample them into a second buffer and packs that into three
 * bytes a pixel. pixman only borrows the two buffers, so they have to outlive the image handles.
 */
#include "flictool/area_scale.h"

#include <pixman.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

namespace flictool {

namespace {

struct ImageRelease {
    void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using Image = std::unique_ptr<pixman_image_t, ImageRelease>;

// The image uses the vector's memory without copying it, so the vector must not be resized or
// destroyed while the handle lives. The stride is in bytes.
Image wrap(std::vector<uint32_t>& pixels, uint32_t width, uint32_t height)
{
    Image image(pixman_image_create_bits(PIXMAN_x8r8g8b8, static_cast<int>(width), static_cast<int>(height),
                                         pixels.data(), static_cast<int>(width * 4)));
    if (!image) throw std::bad_alloc();
    return image;
}

}  // namespace

PictureSize fitWithin(PictureSize picture, PictureSize box)
{
    if (picture.width <= box.width && picture.height <= box.height) return picture;
    // Whichever side meets its bound first decides; the other follows, rounded.
    if (uint64_t{picture.width} * box.height >= uint64_t{picture.height} * box.width) {
        // Adding half the divisor rounds to nearest: 320x200 into 100x100 gives (200 * 100 * 2 +
        // 320) / 640 = 63, from 62.5. A flat 1000x1 would round to 0, so one row is kept.
        const uint64_t height = (uint64_t{picture.height} * box.width * 2 + picture.width) / (uint64_t{picture.width} * 2);
        return PictureSize{box.width, static_cast<uint32_t>(std::max<uint64_t>(height, 1))};
    }
    const uint64_t width = (uint64_t{picture.width} * box.height * 2 + picture.height) / (uint64_t{picture.height} * 2);
    return PictureSize{static_cast<uint32_t>(std::max<uint64_t>(width, 1)), box.height};
}

RgbPicture scaleDownByArea(const FramePicture& picture, PictureSize size)
{
    RgbPicture result{size.width, size.height, {}};
    if (size.width == picture.width && size.height == picture.height) {
        result.rgb = flichost::colours(picture, flichost::PixelLayout::Rgb);
        return result;
    }

    std::vector<uint32_t> source(size_t{picture.width} * picture.height);
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x)
            source[size_t{y} * picture.width + x] = 0xFF000000u | picture.colour(x, y);
    std::vector<uint32_t> target(size_t{size.width} * size.height);
    // Declared after the vectors, so the handles are released before the memory they point into.
    const Image from = wrap(source, picture.width, picture.height);
    const Image to = wrap(target, size.width, size.height);

    // Box pixels sampled through a box as wide as one output pixel: the area average. Filter
    // phases 1/256 of a pixel apart keep each colour within 1 of the exact mean.
    const pixman_fixed_t scaleX = pixman_double_to_fixed(static_cast<double>(picture.width) / size.width);
    const pixman_fixed_t scaleY = pixman_double_to_fixed(static_cast<double>(picture.height) / size.height);
    pixman_transform_t transform;
    // pixman maps output positions back to source ones, so the scale is source over output: 320
    // pixels to 100 gives 3.2.
    pixman_transform_init_scale(&transform, scaleX, scaleY);
    int count = 0;
    pixman_fixed_t* parameters = pixman_filter_create_separable_convolution(
        &count, scaleX, scaleY, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 8, 8);
    if (parameters == nullptr) throw std::bad_alloc();
    const bool filtered = pixman_image_set_filter(from.get(), PIXMAN_FILTER_SEPARABLE_CONVOLUTION, parameters, count);
    // The image keeps its own copy of the filter, so the table can go whether or not the call
    // worked.
    std::free(parameters);
    if (!filtered || !pixman_image_set_transform(from.get(), &transform)) throw std::bad_alloc();
    // Edge pixels stand for the area just outside, so the border does not darken.
    pixman_image_set_repeat(from.get(), PIXMAN_REPEAT_PAD);
    pixman_image_composite32(PIXMAN_OP_SRC, from.get(), nullptr, to.get(), 0, 0, 0, 0, 0, 0,
                             static_cast<int>(size.width), static_cast<int>(size.height));

    result.rgb.reserve(target.size() * 3);
    for (const uint32_t pixel : target) {
        result.rgb.push_back(static_cast<uint8_t>(pixel >> 16));
        result.rgb.push_back(static_cast<uint8_t>(pixel >> 8));
        result.rgb.push_back(static_cast<uint8_t>(pixel));
    }
    return result;
}

}  // namespace flictool
