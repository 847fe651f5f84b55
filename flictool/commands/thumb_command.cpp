#include <algorithm>
#include <string>

#include "flictool/commands/commands.h"
#include "flictool/host_library.h"
#include "flictool/output_file.h"
#include "flictool/pictures/area_scale.h"
#include "flictool/tool_error.h"
#include "flictool/writers/png_writer.h"

namespace flictool {

void thumbJob(JobContext& context, const ThumbOptions& options)
{
    // A thumbnail shows one picture as the file's own: a damaged frame 1 is refused.
    Animation animation(context.module, context.job.input, flichost::OpenLimits{.wholeFirstFrame = true});
    animation.requireExportable();
    // The stamp was made for this by the program that wrote the file; frame 1 stands in when
    // there is none, when its size is unusable or when it is too small for the size asked.
    std::optional<FramePicture> source = animation.readUsableStamp();
    const bool fromStamp = source && options.size <= std::max(source->width, source->height);
    if (!fromStamp) {
        source.emplace();
        animation.readFrame(*source);
    }
    const PictureSize size = fitWithin({source->width, source->height}, {options.size, options.size});
    const RgbPicture thumbnail = scaleDownByArea(*source, size);

    OutputFile output(context.job.output, context.job.input, OutputFile::Publish::OnCommit, context.job.force);
    writeRgbPng(output, thumbnail.width, thumbnail.height, thumbnail.rgb);
    context.report("wrote " + displayName(context.job.output) + ": " + (fromStamp ? "postage stamp" : "frame 1") + ", " +
                   std::to_string(thumbnail.width) + " x " + std::to_string(thumbnail.height));
}

}  // namespace flictool
