/*
 * Runs the shared timed export with GifWriter as the writer and GifDelays for the timing.
 */
#include "flictool/commands/commands.h"
#include "flictool/timed_export.h"
#include "flictool/writers/gif_writer.h"

namespace flictool {

void gifJob(JobContext& context, const ExportOptions& options) { timedJob<GifWriter>(context, options, GifDelays, ""); }

}  // namespace flictool
