#include "flictool/commands/commands.h"
#include "flictool/host_library.h"
#include "flictool/output_file.h"
#include "flictool/tool_error.h"
#include "flictool/writers/png_writer.h"

namespace flictool {

void stampJob(JobContext& context)
{
    const Animation animation(context.module, context.job.input);
    const auto stamp = animation.readStamp();
    if (!stamp && context.oneOfMany) {
        // In a batch over a folder, files without a stamp are the usual case, not a failure.
        context.warn(animation.name() + ": it has no postage stamp; skipped");
        return;
    }
    if (!stamp) throw ToolError(ExitBadInput, animation.name() + ": it has no postage stamp");

    OutputFile output(context.job.output, context.job.input, OutputFile::Publish::OnCommit, context.job.force);
    writePalettePng(output, *stamp);
    context.report("wrote " + displayName(context.job.output) + ": postage stamp, " + std::to_string(stamp->width) + " x " +
                   std::to_string(stamp->height));
}

}  // namespace flictool
