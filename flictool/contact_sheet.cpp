/*
 * Picks evenly spaced frame numbers, counted from 1, and copies frames into the tiles of one RGB
 * sheet, filled row by row from the left.
 */
#include "flictool/contact_sheet.h"

namespace flictool {

std::vector<uint32_t> evenlySpacedFrames(uint32_t frameCount, uint32_t count)
{
    std::vector<uint32_t> frames;
    if (frameCount == 0 || count == 0) return frames;
    if (count >= frameCount) {
        for (uint32_t frame = 1; frame <= frameCount; ++frame) frames.push_back(frame);
        return frames;
    }
    // A single frame is handled apart because the step below divides by count - 1. For 4 of 10
    // frames that step gives 1, 4, 7 and 10, so both ends are included.
    if (count == 1) return {1};
    // Steps of (frameCount - 1) / (count - 1) >= 1 keep the numbers distinct.
    for (uint32_t i = 0; i < count; ++i)
        frames.push_back(1 + static_cast<uint32_t>(uint64_t{i} * (frameCount - 1) / (count - 1)));
    return frames;
}

ContactSheet::ContactSheet(uint32_t tileWidth, uint32_t tileHeight, uint32_t tiles, uint32_t columns)
    : tileWidth_(tileWidth), tileHeight_(tileHeight), columns_(columns)
{
    const uint32_t rows = (tiles + columns - 1) / columns;
    width_ = columns * tileWidth + (columns - 1) * Gap;
    height_ = rows * tileHeight + (rows - 1) * Gap;
    // Starting all grey means the gaps, and the unfilled tiles of a short last row, need no
    // drawing.
    rgb_.assign(static_cast<size_t>(width_) * height_ * 3, GapGrey);
}

void ContactSheet::place(uint32_t index, const FramePicture& frame)
{
    const size_t left = (index % columns_) * (tileWidth_ + Gap);
    const size_t top = (index / columns_) * (tileHeight_ + Gap);
    flichost::writeColours(frame, flichost::PixelLayout::Rgb, rgb_.data() + (top * width_ + left) * 3, size_t{width_} * 3);
}

}  // namespace flictool
