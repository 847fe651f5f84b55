// Baselines measured in the same run as a case: the time per iteration of some plain work
// (a memcpy or memset of the same byte count, or another decode), for the ratio counters.
#pragma once

#include <cstddef>
#include <functional>

namespace flicbench {

using Work = std::function<void()>;

// memcpy / memset of `bytes` between buffers of their own, kept from being optimised away.
Work memcpyWork(size_t bytes);
Work memsetWork(size_t bytes);

// Seconds per run of work, timed over batches until about `seconds` have passed.
double secondsPerRun(const Work& work, double seconds);

}  // namespace flicbench
