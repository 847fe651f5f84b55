// Visits the frames of an export in order, as the module serves them, with progress, a stop on
// Ctrl-C and --partial: a frame that is not whole in the file, or does not decode, ends the walk with a
// warning when the frames before it are to be kept, and fails the export otherwise. A frame
// that is not whole is never decoded, so no frame the file cuts short is ever written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "flictool/batch.h"
#include "flictool/commands/commands.h"
#include "flictool/frame_range.h"
#include "flictool/host_library.h"
#include "flictool/input_file.h"

namespace flictool {

// Decodes the next frame: false when it does not decode; other failures throw.
bool advanceOne(Animation& animation);

// "frame k of N cannot be decoded", with the container's reason when it has one.
std::string frameFault(const InputFile& input, uint32_t frame);

// visit gets each frame of options.frames with its 1-based number; when `wanted` is
// given, only the frames it accepts are read and visited, though all are decoded. Answers the
// range walked: all of it, or with --partial the frames before the first that cannot be shown.
FrameRange forEachFrame(InputFile& input, JobContext& context, const ExportOptions& options,
                        const std::function<void(const FramePicture&, uint32_t)>& visit,
                        const std::function<bool(uint32_t)>& wanted = {});

}  // namespace flictool
