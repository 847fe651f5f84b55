// Times one reader stepping through a file frame after frame, as a host does, and reports
// picture bytes per second, stream calls and bytes read per frame, and the ratio to a
// baseline measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bench/baselines.h"
#include "host/nelo_file_reader.h"

namespace flicbench {

struct Baseline {
    std::string counter;  // e.g. "of_memcpy"
    Work work;
    // false: baseline time / case time (the share of the baseline's bandwidth reached);
    // true: case time / baseline time (what the case costs next to the baseline).
    bool caseOverBaseline = false;
};

struct FrameCase {
    std::vector<uint8_t> file;
    double pictureBytesPerFrame = 0;
    // Runs on the freshly opened reader, may step it on; answers "" when the pictures are right.
    std::function<std::string(NeloFileReader&)> check;
    std::function<Baseline()> baseline;  // built only when the case runs
};

void runFrames(benchmark::State& state, const FrameCase& frameCase);

// Sets reads/frame, seeks/frame and bytes_read/frame from the counts over `frames` frames.
void setStreamCounters(benchmark::State& state, uint64_t reads, uint64_t seeks, uint64_t bytesRead, double frames);

}  // namespace flicbench
