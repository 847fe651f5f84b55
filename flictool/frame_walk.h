// Visits the frames of a range in order, with progress on a terminal and a stop on Ctrl-C.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "flictool/host_library.h"
#include "flictool/frame_range.h"

namespace flictool {

// visit gets each frame with its 1-based number. The range must already be resolved.
void forEachFrame(Animation& animation, const FrameRange& range, const std::string& label,
                  const std::function<void(const FramePicture&, uint32_t)>& visit);

}  // namespace flictool
