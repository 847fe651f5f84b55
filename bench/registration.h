// How every benchmark of the suite is run: long enough for stable medians, or, with --quick,
// one short pass that only proves the suite works.
#pragma once

#include <benchmark/benchmark.h>

namespace flicbench {

// Takes --quick out of the arguments; answers whether it was there.
bool takeQuickFlag(int& argc, char** argv);
bool quickRun();

// Warm-up, minimum time and repetitions (medians) unless this is a quick run.
void registerTimed(benchmark::internal::Benchmark* benchmark);

}  // namespace flicbench
