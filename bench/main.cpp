// The benchmark suite: chunk kinds, real files and, when built with it, the FFmpeg peer.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/chunk_cases.h"
#include "bench/real_files.h"
#include "bench/registration.h"
#ifdef FLIC_BENCH_WITH_FFMPEG
#include "bench/versus_ffmpeg.h"
#endif

int main(int argc, char** argv)
{
    flicbench::takeQuickFlag(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    flicbench::registerChunkCases();
    flicbench::registerRealFiles();
#ifdef FLIC_BENCH_WITH_FFMPEG
    flicbench::registerVersusFfmpeg();
#else
    std::fprintf(stderr, "flic_bench: built without FFmpeg; the peer comparison is left out\n");
#endif
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
