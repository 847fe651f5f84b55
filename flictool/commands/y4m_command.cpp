#include "flictool/commands/commands.h"
#include "flictool/frame_walk.h"
#include "flictool/input_file.h"
#include "flictool/output_file.h"
#include "flictool/pictures/frame_shape.h"
#include "flictool/timed_export.h"
#include "flictool/writers/y4m_writer.h"

namespace flictool {

void y4mJob(JobContext& context, const ExportOptions& options)
{
    InputFile input = openInput(context, options.allRecords);
    const Animation& animation = *input.animation;
    animation.requireExportable();
    const FrameShape shape(animation.info(), options, animation.name());
    // Every frame at the file's own rate: an encoder keeps it exactly, however short. A file
    // that gives no delay plays at 100 frames a second, as the viewers play it.
    uint64_t frameTicks = delayAtSpeed(options.delayTicks.value_or(input.delayTicks()), options.speed);
    if (frameTicks == 0) {
        frameTicks = TicksPerSecond / 100;
        context.warn(animation.name() + ": the file gives no frame delay; written at 100 frames a second");
    }

    OutputFile output(context.job.output, context.job.input, OutputFile::Publish::OnCommit, context.job.force);
    Y4mWriter writer(output, shape.size(), frameTicks, shape.aspect());
    const FrameRange written =
        forEachFrame(input, context, options, [&](const FramePicture& frame, uint32_t) { writer.addFrame(shape.rgbPicture(frame)); });
    writer.finish();
    context.report("wrote " + displayName(context.job.output) + ": " + framesText(written.first, written.last) + ", " +
                   std::to_string(shape.size().width) + " x " + std::to_string(shape.size().height) + " at " + frameRate(frameTicks) +
                   " frames a second");
}

}  // namespace flictool
