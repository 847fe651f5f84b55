// Each real file, opened once and then stepped on frame after frame round its loop, after
// every frame has been checked against its published checksum.
#include "bench/real_files.h"

#include <memory>

#include "bench/frame_runner.h"
#include "bench/golden_check.h"
#include "bench/registration.h"
#include "testkit/shared_files.h"

namespace flicbench {

void registerRealFiles()
{
    for (const RealFile& real : realFiles()) {
        auto frameCase = std::make_shared<FrameCase>();
        frameCase->file = flictest::readFile(real.path);
        frameCase->check = [real](NeloFileReader& reader) { return checkEveryFrame(reader, real); };
        // Picture bytes come from the header: width and height at offsets 8 and 10.
        const auto& bytes = frameCase->file;
        const size_t picture =
            bytes.size() >= 12 ? size_t{uint16_t(bytes[8] | bytes[9] << 8)} * uint16_t(bytes[10] | bytes[11] << 8) : 0;
        frameCase->pictureBytesPerFrame = static_cast<double>(picture);
        frameCase->baseline = [picture] { return Baseline{"of_memcpy", memcpyWork(picture), false}; };
        registerTimed(benchmark::RegisterBenchmark(("RealFile/" + real.name).c_str(),
                                                   [frameCase](benchmark::State& state) { runFrames(state, *frameCase); }));
    }
}

}  // namespace flicbench
