// The per-chunk-kind benchmarks.
#pragma once

namespace flicbench {
void registerChunkCases();
}
