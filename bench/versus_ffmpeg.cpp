// For each real file: one pass over every frame by the module (open, then one step per
// frame, and through the ring frame where there is one, as FFmpeg hands that out too), timed, and FFmpeg's pass over the same bytes
// timed in the same run, so that the counter module_per_ffmpeg is the module's time per frame over FFmpeg's.
#include "bench/versus_ffmpeg.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "bench/counting_stream.h"
#include "bench/ffmpeg_peer.h"
#include "bench/frame_runner.h"
#include "bench/golden_check.h"
#include "bench/made_files.h"
#include "bench/module_reader.h"
#include "bench/registration.h"
#include "testkit/shared_files.h"

namespace flicbench {
namespace {

// open decodes frame 1; each step one more. Answers the pictures decoded, 0 on failure.
uint32_t modulePass(CountingStream& stream, uint32_t steps)
{
    const std::unique_ptr<NeloFileReader> reader = newReader(stream);
    if (reader == nullptr || reader->open(0) != 1) return 0;
    for (uint32_t step = 0; step < steps; ++step)
        if (reader->advance(1) == 0) return 0;
    return steps + 1;
}

// `Checked` is a RealFile (golden checksums) or a MadeFile (the pictures it was made from).
template <class Checked>
void moduleAgainstFfmpeg(benchmark::State& state, const Checked& real, const std::vector<uint8_t>& file)
{
    const int64_t ffmpegFrames = ffmpegDecodeAll(file);
    if (ffmpegFrames <= 0) {
        state.SkipWithError("FFmpeg decodes no frame of this file");
        return;
    }
    {
        CountingStream stream(file);
        const std::unique_ptr<NeloFileReader> reader = newReader(stream);
        if (reader == nullptr || reader->open(0) != 1) {
            state.SkipWithError("open failed");
            return;
        }
        const std::string problem = checkEveryFrame(*reader, real);
        if (!problem.empty()) {
            state.SkipWithError(problem.c_str());
            return;
        }
    }
    const uint32_t steps = stepsPerPass(file);
    CountingStream stream(file);
    uint32_t pictures = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        pictures = modulePass(stream, steps);
        if (pictures == 0) {
            state.SkipWithError("decode failed");
            return;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto passes = static_cast<double>(state.iterations());
    if (passes == 0) return;
    const double modulePerFrame = seconds / passes / pictures;
    const double ffmpegPerFrame =
        secondsPerRun([&file] { benchmark::DoNotOptimize(ffmpegDecodeAll(file)); }, std::min(0.2, std::max(0.01, seconds))) /
        static_cast<double>(ffmpegFrames);
    state.SetItemsProcessed(static_cast<int64_t>(passes * pictures));
    setStreamCounters(state, stream.reads, stream.seeks, stream.bytesRead, passes * pictures);
    state.counters["ffmpeg_frames"] = static_cast<double>(ffmpegFrames);
    state.counters["ffmpeg_us/frame"] = ffmpegPerFrame * 1e6;
    state.counters["module_per_ffmpeg"] = modulePerFrame / ffmpegPerFrame;
}

}  // namespace

void registerVersusFfmpeg()
{
    for (const RealFile& real : realFiles()) {
        auto file = std::make_shared<std::vector<uint8_t>>(flictest::readFile(real.path));
        registerTimed(benchmark::RegisterBenchmark(("VersusFfmpeg/" + real.name).c_str(), [real, file](benchmark::State& state) {
            moduleAgainstFfmpeg(state, real, *file);
        }));
    }
    for (const MadeFile& made : madeFiles()) {
        auto shared = std::make_shared<MadeFile>(made);
        registerTimed(benchmark::RegisterBenchmark(("VersusFfmpeg/made/" + made.name).c_str(), [shared](benchmark::State& state) {
            moduleAgainstFfmpeg(state, *shared, shared->bytes);
        }));
    }
}

}  // namespace flicbench
