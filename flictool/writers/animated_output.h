// What an animated output is told besides its frames and their delays: how each frame is
// shaped, how often the animation plays, for WebP whether it is lossy, and how large the input
// is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "flictool/commands/commands.h"
#include "flictool/pictures/frame_shape.h"
#include "flictool/writers/export_work.h"

namespace flictool {

struct AnimatedOutput {
    const FrameShape* shape = nullptr;
    uint32_t loop = 0;                // times played; 0 for ever
    std::optional<uint32_t> quality;  // lossy at this quality (0 to 100); lossless without
    uint64_t fileBytes = 0;           // of the input, which bounds the work (export_work.h)
    std::string inputName;            // for the message when that bound is reached
    uint64_t workAllowance = ExportWork::Allowance;
    std::optional<TransparentChoice> transparent = std::nullopt;  // last, so that the fields before it keep their places
};

}  // namespace flictool
