// --scale N: every pixel becomes an N x N block, so pixel art stays sharp and each picture
// keeps its palette.
#pragma once

#include <cstdint>

#include "flictool/host_library.h"

namespace flictool {

// The picture `factor` times as wide and as high, same palette; factor 1 gives a copy. The
// caller keeps the result within its size limit.
FramePicture scaleNearest(const FramePicture& picture, uint32_t factor);

}  // namespace flictool
