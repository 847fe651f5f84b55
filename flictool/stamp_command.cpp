/*
 * Exports the postage stamp stored in an animation file as a palette PNG and prints its size.
 */
#include <iostream>

#include "flictool/host_library.h"
#include "flictool/commands.h"
#include "flictool/output_file.h"
#include "flictool/png_writer.h"
#include "flictool/tool_error.h"

namespace flictool {

int runStamp(const LoadedModule& module, const StampOptions& options)
{
    const Animation animation(module, options.file);
    const auto stamp = animation.readStamp();
    // Checked before the output is opened, so a file without a stamp ends here with the bad-input
    // status.
    if (!stamp) throw ToolError(ExitBadInput, displayName(options.file) + ": it has no postage stamp");

    OutputFile output(options.output);
    writePalettePng(output, *stamp);
    std::cout << "wrote " << displayName(options.output) << ": postage stamp, " << stamp->width << " x "
              << stamp->height << "\n";
    return ExitOk;
}

}  // namespace flictool
