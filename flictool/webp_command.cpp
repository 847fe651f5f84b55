#include <iostream>

#include "flictool/commands.h"
#include "flictool/frame_walk.h"
#include "flictool/host_library.h"
#include "flictool/output_file.h"
#include "flictool/tool_error.h"
#include "flictool/webp_writer.h"

namespace flictool {

int runWebp(const LoadedModule& module, const WebpOptions& options)
{
    Animation animation(module, options.file);
    animation.requireExportable();
    const FrameRange range = resolveFrameRange(options.frames, animation.info().frameCount, displayName(options.file));

    OutputFile output(options.output);
    WebpWriter webp(output);
    const uint32_t delay = animation.info().frameDelayMs;
    forEachFrame(animation, range, "webp", [&](const FramePicture& frame, uint32_t) { webp.addFrame(frame, delay); });
    webp.finish();

    std::cout << "wrote " << displayName(options.output) << ": frames " << range.first << "-" << range.last << ", "
              << animation.info().width << " x " << animation.info().height << ", lossless\n";
    return ExitOk;
}

}  // namespace flictool
