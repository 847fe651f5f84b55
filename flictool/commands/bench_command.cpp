/*
 * Plays one animation forward in a loop and prints how fast its frames decode, with the copying of
 * their rows counted in unless decodeOnly is set. The loop ends at the requested frame count or,
 * without one, once a second has passed. Both rates come from the time taken after the last
 * finished frame.
 */
#include <chrono>
#include <cstdio>
#include <vector>

#include "flictool/commands/commands.h"
#include "flictool/host_library.h"
#include "flictool/interrupt.h"
#include "flictool/tool_error.h"

namespace flictool {

int runBench(const LoadedModule& module, const BenchOptions& options)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto DefaultDuration = std::chrono::seconds(1);

    Animation animation(module, options.file);
    animation.requireExportable();
    const AnimationInfo& info = animation.info();
    std::vector<uint8_t> rows(static_cast<size_t>(info.width) * info.height);

    const auto start = Clock::now();
    uint64_t decoded = 0;
    Clock::duration elapsed{};
    for (;;) {
        if (options.frames ? decoded >= *options.frames : elapsed >= DefaultDuration) break;
        // Polls at 0, 64, 128 and so on, to keep its cost out of the timing.
        if ((decoded & 63) == 0) stopIfInterrupted();
        animation.advance(1);
        if (!options.decodeOnly) animation.readRows(rows.data());
        ++decoded;
        elapsed = Clock::now() - start;
    }

    const double seconds = std::chrono::duration<double>(elapsed).count();
    // A request for 0 frames ends the loop with elapsed still zero; the rate is then 0 instead of
    // a division by zero.
    const double framesPerSecond = seconds > 0 ? static_cast<double>(decoded) / seconds : 0;
    const double megapixels = framesPerSecond * info.width * info.height / 1e6;
    std::printf("%s: %u x %u, %u frames; %llu frames decoded%s in %.3f s: %.0f frames/s, %.1f Mpixel/s\n",
                displayName(options.file).c_str(), info.width, info.height, info.frameCount, static_cast<unsigned long long>(decoded),
                options.decodeOnly ? "" : " and read", seconds, framesPerSecond, megapixels);
    return ExitOk;
}

}  // namespace flictool
