// A grid of frames on one RGB picture: which frames, and where each tile goes.
#pragma once

#include <cstdint>
#include <vector>

#include "flictool/host_library.h"
#include "flictool/pictures/area_scale.h"

namespace flictool {

// count frame numbers spread evenly over 1..frameCount, first and last included, ascending
// and distinct; all frames when count is at least frameCount.
std::vector<uint32_t> evenlySpacedFrames(uint32_t frameCount, uint32_t count);

// The tile size for `tiles` pictures in `columns` columns: the picture's own size when the sheet
// stays within maxPixels, else the largest size of the picture's shape with which it does.
PictureSize tileSizeToFit(PictureSize picture, uint32_t tiles, uint32_t columns, uint64_t maxPixels);

class ContactSheet {
public:
    static constexpr uint32_t Gap = 2;
    static constexpr uint8_t GapGrey = 48;

    // Tiles of tileWidth x tileHeight in `columns` columns, Gap pixels apart, with no border.
    static uint64_t pixels(PictureSize tile, uint32_t tiles, uint32_t columns);

    ContactSheet(uint32_t tileWidth, uint32_t tileHeight, uint32_t tiles, uint32_t columns);

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    // Puts the frame, in its own colours, into tile number index (0-based, row by row), made
    // smaller by area averaging when the tiles are smaller than the frame.
    void place(uint32_t index, const FramePicture& frame);
    const std::vector<uint8_t>& rgb() const { return rgb_; }

private:
    uint32_t tileWidth_, tileHeight_, columns_;
    uint32_t width_, height_;
    std::vector<uint8_t> rgb_;
};

}  // namespace flictool
