// The frame loop shared by the chunk cases and the real files.
#include "bench/frame_runner.h"

#include <algorithm>
#include <chrono>

#include "bench/counting_stream.h"
#include "bench/module_reader.h"

namespace flicbench {

void setStreamCounters(benchmark::State& state, uint64_t reads, uint64_t seeks, uint64_t bytesRead, double frames)
{
    if (frames <= 0) return;
    state.counters["reads/frame"] = static_cast<double>(reads) / frames;
    state.counters["seeks/frame"] = static_cast<double>(seeks) / frames;
    state.counters["bytes_read/frame"] = static_cast<double>(bytesRead) / frames;
}

void runFrames(benchmark::State& state, const FrameCase& frameCase)
{
    CountingStream stream(frameCase.file);
    const std::unique_ptr<NeloFileReader> made = newReader(stream);
    if (made == nullptr || made->open(0) != 1) {
        state.SkipWithError("open failed");
        return;
    }
    NeloFileReader& reader = *made;
    // A wrong fast answer is no result.
    const std::string problem = frameCase.check(reader);
    if (!problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    Baseline baseline;
    // Built before the counters are reset and the clock starts, so its setup cost stays out of the
    // case's figures.
    if (frameCase.baseline) baseline = frameCase.baseline();

    // Drops the calls made by open and the check, leaving only those of the timed steps.
    stream.resetCounts();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (reader.advance(1) == 0) {
            state.SkipWithError("advance failed");
            return;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto frames = static_cast<double>(state.iterations());
    // Without iterations the divisions below would have a zero divisor.
    if (frames == 0) return;
    state.SetBytesProcessed(static_cast<int64_t>(frames * frameCase.pictureBytesPerFrame));
    setStreamCounters(state, stream.reads, stream.seeks, stream.bytesRead, frames);

    if (baseline.work) {
        const double perFrame = seconds / frames;
        // The baseline gets half the case's own time, held between 0.01 and 0.2 seconds: a 0.1 s
        // case gives it 0.05 s, a 1 s case 0.2 s.
        const double perBaseline = secondsPerRun(baseline.work, std::min(0.2, std::max(0.01, seconds / 2)));
        // For 2 ms per frame against a 1 ms baseline, the counter is 2 when caseOverBaseline is
        // set and 0.5 otherwise.
        state.counters[baseline.counter] = baseline.caseOverBaseline ? perFrame / perBaseline : perBaseline / perFrame;
    }
}

}  // namespace flicbench
