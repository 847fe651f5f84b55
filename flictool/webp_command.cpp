/*
 * Runs a WebP job by giving the shared timed export its writer and delay unit.
 */
#include "flictool/commands.h"
#include "flictool/timed_export.h"
#include "flictool/webp_writer.h"

namespace flictool {

void webpJob(JobContext& context, const ExportOptions& options) { timedJob<WebpWriter>(context, options, WebpDelays, ", lossless"); }

}  // namespace flictool
