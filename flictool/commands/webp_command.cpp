/*
 * Exports an animation as WebP by giving the shared timed export a WebP writer, its delays and a
 * lossy or lossless label.
 */
#include <string>

#include "flictool/commands/commands.h"
#include "flictool/timed_export.h"
#include "flictool/writers/webp_writer.h"

namespace flictool {

void webpJob(JobContext& context, const ExportOptions& options)
{
    const std::string kind = options.quality ? ", lossy at quality " + std::to_string(*options.quality) : std::string(", lossless");
    timedJob<WebpWriter>(context, options, WebpDelays, kind);
}

}  // namespace flictool
