/*
 * Chooses the frames of a contact sheet, sizes its tiles and paints them into one RGB buffer. A
 * caller takes frame numbers from evenlySpacedFrames and a tile size from tileSizeToFit, then
 * builds a ContactSheet and calls place for each tile. The constructor repeats the grid arithmetic
 * of pixels, so the two must change together or the size checked is not the size allocated.
 */
#include "flictool/pictures/contact_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace flictool {

// With 10 frames and count 3 the offsets i * 9 / 2 are 0, 4 and 9 after rounding down, which gives
// frames 1, 5 and 10.
std::vector<uint32_t> evenlySpacedFrames(uint32_t frameCount, uint32_t count)
{
    std::vector<uint32_t> frames;
    if (frameCount == 0 || count == 0) return frames;
    if (count >= frameCount) {
        for (uint32_t frame = 1; frame <= frameCount; ++frame) frames.push_back(frame);
        return frames;
    }
    // A single frame is answered here because the step below divides by count - 1.
    if (count == 1) return {1};
    // Steps of (frameCount - 1) / (count - 1) >= 1 keep the numbers distinct.
    for (uint32_t i = 0; i < count; ++i) frames.push_back(1 + static_cast<uint32_t>(uint64_t{i} * (frameCount - 1) / (count - 1)));
    return frames;
}

uint64_t ContactSheet::pixels(PictureSize tile, uint32_t tiles, uint32_t columns)
{
    // Rounds up so that a part-filled last row counts: 7 tiles in 3 columns need 3 rows. Both
    // tiles and columns must be at least 1, since rows - 1 is unsigned.
    const uint64_t rows = (tiles + columns - 1) / columns;
    return (columns * uint64_t{tile.width} + (columns - 1) * uint64_t{Gap}) * (rows * tile.height + (rows - 1) * Gap);
}

PictureSize tileSizeToFit(PictureSize picture, uint32_t tiles, uint32_t columns, uint64_t maxPixels)
{
    if (ContactSheet::pixels(picture, tiles, columns) <= maxPixels) return picture;
    // Start from the area's square-root share and step the longer side down until it fits;
    // 1 x 1 tiles always do, so the walk ends.
    const double share =
        std::sqrt(static_cast<double>(maxPixels) / static_cast<double>(ContactSheet::pixels(picture, tiles, columns)));
    // A sheet at four times the limit gives a share of 0.5. The gaps do not shrink with the tiles,
    // so this first guess can still be too large.
    auto side = static_cast<uint32_t>(std::max(picture.width, picture.height) * share);
    PictureSize tile = fitWithin(picture, {side, side});
    while (side > 1 && ContactSheet::pixels(tile, tiles, columns) > maxPixels) {
        --side;
        tile = fitWithin(picture, {side, side});
    }
    return tile;
}

ContactSheet::ContactSheet(uint32_t tileWidth, uint32_t tileHeight, uint32_t tiles, uint32_t columns)
    : tileWidth_(tileWidth), tileHeight_(tileHeight), columns_(columns)
{
    const uint32_t rows = (tiles + columns - 1) / columns;
    width_ = columns * tileWidth + (columns - 1) * Gap;
    height_ = rows * tileHeight + (rows - 1) * Gap;
    // Filling everything with the gap colour first means that gaps and unused cells of the last
    // row need no drawing of their own.
    rgb_.assign(static_cast<size_t>(width_) * height_ * 3, GapGrey);
}

void ContactSheet::place(uint32_t index, const FramePicture& frame)
{
    // Tile 4 in 3 columns of 100-pixel tiles is column 1 of row 1, so it starts at x = 102.
    const size_t left = (index % columns_) * (tileWidth_ + Gap);
    const size_t top = (index / columns_) * (tileHeight_ + Gap);
    uint8_t* corner = rgb_.data() + (top * width_ + left) * 3;
    if (frame.width == tileWidth_ && frame.height == tileHeight_) {
        flichost::writeColours(frame, flichost::PixelLayout::Rgb, corner, size_t{width_} * 3);
        return;
    }
    const RgbPicture tile = scaleDownByArea(frame, {tileWidth_, tileHeight_});
    // Copied row by row because a sheet row is longer than a tile row once there are several
    // columns.
    for (uint32_t y = 0; y < tileHeight_; ++y)
        std::memcpy(corner + size_t{y} * width_ * 3, tile.rgb.data() + size_t{y} * tileWidth_ * 3, size_t{tileWidth_} * 3);
}

}  // namespace flictool
