/*
 * Runs the timed export with a GIF writer and the GIF delay rules.
 */
#include "flictool/commands.h"
#include "flictool/gif_writer.h"
#include "flictool/timed_export.h"

namespace flictool {

void gifJob(JobContext& context, const ExportOptions& options) { timedJob<GifWriter>(context, options, GifDelays, ""); }

}  // namespace flictool
