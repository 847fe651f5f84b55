// The run settings shared by every benchmark.
#include "bench/registration.h"

#include <cstring>

namespace flicbench {
namespace {
bool quick = false;
}

bool takeQuickFlag(int& argc, char** argv)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            quick = true;
        } else {
            // Kept arguments slide down over the removed flag: with `prog --quick --x`, --x moves
            // from slot 2 to slot 1 and argc becomes 2.
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return quick;
}

bool quickRun() { return quick; }

void registerTimed(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Unit(benchmark::kMicrosecond)->UseRealTime();
    // The flag is read at registration, so takeQuickFlag must run first; a benchmark registered
    // earlier keeps the long settings.
    if (quick) {
        benchmark->MinTime(0.01);
    } else {
        benchmark->MinWarmUpTime(0.1)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);
    }
}

}  // namespace flicbench
