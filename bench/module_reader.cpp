/*
 * Makes readers through the module's analyzer and works out from a file's header how many steps
 * one pass takes.
 */
#include "bench/module_reader.h"

#include "host/nelo_file_analyzer.h"
#include "host/nelo_module.h"

namespace flicbench {

std::unique_ptr<NeloFileReader> newReader(NeloStream& stream)
{
    // A reader does not need its analyzer once made.
    const std::unique_ptr<NeloFileAnalyzer> analyzer(newNeloFileAnalyzer());
    return std::unique_ptr<NeloFileReader>(analyzer != nullptr ? analyzer->createReader(&stream) : nullptr);
}

uint32_t stepsPerPass(const std::vector<uint8_t>& file)
{
    if (file.size() < 16) return 0;
    const uint32_t frames = file[6] | uint32_t{file[7]} << 8;
    const bool ring = (file[14] | file[15] << 8) == 3;
    // Opening already decodes frame 1, so 10 frames take 9 steps, or 10 with a ring frame.
    return frames == 0 ? 0 : frames - 1 + (ring ? 1 : 0);
}

}  // namespace flicbench
