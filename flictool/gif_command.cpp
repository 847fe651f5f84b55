#include <string>
#include <vector>

#include "flictool/commands.h"
#include "flictool/flic_layout.h"
#include "flictool/frame_walk.h"
#include "flictool/gif_timing.h"
#include "flictool/gif_writer.h"
#include "flictool/host_library.h"
#include "flictool/output_file.h"
#include "flictool/tool_error.h"

namespace flictool {

void gifJob(JobContext& context, const ExportOptions& options)
{
    Animation animation(context.module, context.job.input);
    animation.requireExportable();
    const AnimationInfo& info = animation.info();
    const FrameRange range = resolveFrameRange(options.frames, info.frameCount, animation.name());
    requireScaledSize(info, options.scale, animation.name());

    // The header's own speed, exact: the module's delay is in whole milliseconds.
    const auto layout = readFlicLayout(context.job.input);
    const uint64_t delayTicks = layout ? layout->delayTicks() : uint64_t{info.frameDelayMs} * 7;
    const uint32_t count = range.last - range.first + 1;
    const auto schedule = gifSchedule(count, delayTicks);
    const std::vector<int64_t> delayCs = delaysByFrame(schedule, count);

    OutputFile output(context.job.output, context.job.input);
    GifWriter gif(output);
    const FrameRange written = forEachFrame(
        animation, context, options,
        [&](const FramePicture& frame, uint32_t number) { gif.addFrame(frame, static_cast<uint32_t>(delayCs[number - range.first] * 10)); },
        [&](uint32_t number) { return delayCs[number - range.first] >= 0; });
    gif.finish();

    const std::string warning = timingWarning(animation.name(), delayTicks, count, schedule.size(), GifDelays);
    if (!warning.empty()) context.warn(warning);
    context.report("wrote " + displayName(context.job.output) + ": frames " + std::to_string(written.first) + "-" +
                   std::to_string(written.last) + ", " + std::to_string(info.width * options.scale) + " x " +
                   std::to_string(info.height * options.scale));
}

}  // namespace flictool
