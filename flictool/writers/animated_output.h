// What an animated output is told besides its frames and their delays: how each frame is
// shaped, how often the animation plays, and for WebP whether it is lossy.
#pragma once

#include <cstdint>
#include <optional>

#include "flictool/commands/commands.h"
#include "flictool/pictures/frame_shape.h"

namespace flictool {

struct AnimatedOutput {
    const FrameShape* shape = nullptr;
    uint32_t loop = 0;                // times played; 0 for ever
    std::optional<uint32_t> quality;  // lossy at this quality (0 to 100); lossless without
    std::optional<TransparentChoice> transparent;
};

}  // namespace flictool
