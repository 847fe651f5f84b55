#include "flictool/pictures/area_scale.h"

#include <algorithm>

namespace flictool {

namespace {

// How much of each source pixel falls into each output pixel along one side, in units of
// 1/to of a source pixel, so that every weight is a whole number: source pixel x spans
// [x * to, (x + 1) * to) and output pixel i spans [i * from, (i + 1) * from). Each output
// pixel's weights add up to `from`; a source pixel meets at most two output pixels.
struct Span {
    uint32_t first = 0;  // the first source pixel it meets
    std::vector<uint32_t> weights;
};

std::vector<Span> spans(uint32_t from, uint32_t to)
{
    std::vector<Span> result(to);
    for (uint32_t i = 0; i < to; ++i) {
        const uint64_t start = uint64_t{i} * from, end = start + from;
        Span& span = result[i];
        span.first = static_cast<uint32_t>(start / to);
        for (uint64_t x = span.first; x * to < end; ++x) {
            const uint64_t left = std::max(start, x * to), right = std::min(end, (x + 1) * to);
            span.weights.push_back(static_cast<uint32_t>(right - left));
        }
    }
    return result;
}

}  // namespace

PictureSize fitWithin(PictureSize picture, PictureSize box)
{
    if (picture.width <= box.width && picture.height <= box.height) return picture;
    // Whichever side meets its bound first decides; the other follows, rounded.
    if (uint64_t{picture.width} * box.height >= uint64_t{picture.height} * box.width) {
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

    // Exact sums in whole numbers, rounded once at the end: each output pixel holds the mean
    // of what it covers, to the nearest level, and a picture of one colour keeps it. A row at a
    // time, so the memory follows the output's width.
    const std::vector<Span> across = spans(picture.width, size.width), down = spans(picture.height, size.height);
    const uint64_t total = uint64_t{picture.width} * picture.height;
    std::vector<uint64_t> rowSums(size_t{size.width} * 3), sums(size_t{size.width} * 3);
    result.rgb.resize(size_t{size.width} * size.height * 3);
    for (uint32_t j = 0; j < size.height; ++j) {
        std::fill(sums.begin(), sums.end(), 0);
        for (size_t dy = 0; dy < down[j].weights.size(); ++dy) {
            const uint32_t y = down[j].first + static_cast<uint32_t>(dy);
            const uint8_t* row = picture.row(y);
            std::fill(rowSums.begin(), rowSums.end(), 0);
            for (uint32_t i = 0; i < size.width; ++i) {
                for (size_t dx = 0; dx < across[i].weights.size(); ++dx) {
                    const uint8_t* colour = &picture.palette[size_t{row[across[i].first + dx]} * 3];
                    for (size_t c = 0; c < 3; ++c) rowSums[size_t{i} * 3 + c] += uint64_t{across[i].weights[dx]} * colour[c];
                }
            }
            for (size_t k = 0; k < sums.size(); ++k) sums[k] += rowSums[k] * down[j].weights[dy];
        }
        uint8_t* out = &result.rgb[size_t{j} * size.width * 3];
        for (size_t k = 0; k < sums.size(); ++k) out[k] = static_cast<uint8_t>((sums[k] * 2 + total) / (total * 2));
    }
    return result;
}

}  // namespace flictool
