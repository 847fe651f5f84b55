#include <string>
#include <vector>

#include "flictool/commands.h"
#include "flictool/flic_layout.h"
#include "flictool/frame_walk.h"
#include "flictool/gif_timing.h"
#include "flictool/host_library.h"
#include "flictool/output_file.h"
#include "flictool/tool_error.h"
#include "flictool/webp_writer.h"

namespace flictool {

void webpJob(JobContext& context, const ExportOptions& options)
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
    const auto schedule = frameSchedule(count, delayTicks, WebpDelays);
    const std::vector<int64_t> delayMs = delaysByFrame(schedule, count);

    OutputFile output(context.job.output, context.job.input);
    WebpWriter webp(output);
    const FrameRange written = forEachFrame(
        animation, context, options,
        [&](const FramePicture& frame, uint32_t number) { webp.addFrame(frame, static_cast<uint32_t>(delayMs[number - range.first])); },
        [&](uint32_t number) { return delayMs[number - range.first] >= 0; });
    webp.finish();

    const std::string warning = timingWarning(animation.name(), delayTicks, count, schedule.size(), WebpDelays);
    if (!warning.empty()) context.warn(warning);
    context.report("wrote " + displayName(context.job.output) + ": frames " + std::to_string(written.first) + "-" +
                   std::to_string(written.last) + ", " + std::to_string(info.width * options.scale) + " x " +
                   std::to_string(info.height * options.scale) + ", lossless");
}

}  // namespace flictool
