// The baseline kinds and their timing.
#include "bench/baselines.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace flicbench {

Work memcpyWork(size_t bytes)
{
    // The returned closure shares ownership of both buffers, so they live as long as some copy of
    // the Work does, and copying the std::function doesn't duplicate them.
    auto source = std::make_shared<std::vector<unsigned char>>(bytes, 0x5A);
    auto target = std::make_shared<std::vector<unsigned char>>(bytes, 0);
    return [source, target, bytes] {
        std::memcpy(target->data(), source->data(), bytes);
        benchmark::DoNotOptimize(target->data());
        benchmark::ClobberMemory();
    };
}

Work memsetWork(size_t bytes)
{
    auto target = std::make_shared<std::vector<unsigned char>>(bytes, 0);
    auto value = std::make_shared<unsigned char>(0);
    return [target, value, bytes] {
        *value = static_cast<unsigned char>(*value + 1);
        // The fill byte differs from run to run, wrapping from 255 to 0, so no run stores what the
        // buffer already holds.
        std::memset(target->data(), *value, bytes);
        benchmark::DoNotOptimize(target->data());
        benchmark::ClobberMemory();
    };
}

double secondsPerRun(const Work& work, double seconds)
{
    using Clock = std::chrono::steady_clock;
    work();  // warm the caches the way the case had them
    double best = 0;
    long runs = 1;
    double spent = 0;
    for (;;) {
        const auto start = Clock::now();
        for (long i = 0; i < runs; ++i) work();
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        spent += elapsed;
        best = elapsed / static_cast<double>(runs);
        // The answer is the mean of the last, largest batch, not of the whole time spent. With 1
        // ms work and seconds = 0.01, batches of 1, 2, 4 and 8 bring spent to 15 ms, and 8 ms / 8
        // is returned.
        if (spent >= seconds || runs >= (1L << 30)) return best;
        runs *= 2;
    }
}

}  // namespace flicbench
