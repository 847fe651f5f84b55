// Pictures made larger by repeating pixels (--scale N, --square-pixels), so that pixel art
// stays sharp and each picture keeps its palette.
#pragma once

#include <cstdint>

#include "flictool/host_library.h"
#include "flictool/pictures/area_scale.h"

namespace flictool {

// The picture `factor` times as wide and as high, same palette; factor 1 gives a copy. The
// caller keeps the result within its size limit.
FramePicture scaleNearest(const FramePicture& picture, uint32_t factor);

// The picture at `size`, each pixel taken from the source pixel under its centre; same palette.
FramePicture resizeNearest(const FramePicture& picture, PictureSize size);

}  // namespace flictool
