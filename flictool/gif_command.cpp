#include <iostream>

#include "flictool/host_library.h"
#include "flictool/commands.h"
#include "flictool/frame_walk.h"
#include "flictool/gif_writer.h"
#include "flictool/output_file.h"
#include "flictool/tool_error.h"

namespace flictool {

int runGif(const LoadedModule& module, const GifOptions& options)
{
    Animation animation(module, options.file);
    animation.requireExportable();
    const FrameRange range = resolveFrameRange(options.frames, animation.info().frameCount, displayName(options.file));

    OutputFile output(options.output);
    GifWriter gif(output);
    const uint32_t delay = animation.info().frameDelayMs;
    forEachFrame(animation, range, "gif", [&](const FramePicture& frame, uint32_t) { gif.addFrame(frame, delay); });
    gif.finish();

    std::cout << "wrote " << displayName(options.output) << ": frames " << range.first << "-" << range.last << ", "
              << animation.info().width << " x " << animation.info().height << "\n";
    return ExitOk;
}

}  // namespace flictool
