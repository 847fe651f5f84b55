// Pictures made smaller by area averaging: each output pixel is the mean colour of the part of
// the picture it covers, so thin lines and dithering fade rather than vanish or flicker.
#pragma once

#include <cstdint>
#include <vector>

#include "flictool/host_library.h"

namespace flictool {

struct PictureSize {
    uint32_t width = 0;
    uint32_t height = 0;
};

struct RgbPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;  // width * height * 3, top row first
};

// The largest size within box that keeps the picture's shape, never larger than the picture
// and never below 1 x 1.
PictureSize fitWithin(PictureSize picture, PictureSize box);

// The picture in its own colours at size, which must be no larger than the picture on either
// side; at the picture's own size the colours are exact.
RgbPicture scaleDownByArea(const FramePicture& picture, PictureSize size);

}  // namespace flictool
