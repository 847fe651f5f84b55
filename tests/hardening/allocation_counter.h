// Counts the allocations made while counting is on, for a test executable linked with
// -Wl,--wrap=malloc,--wrap=calloc,--wrap=realloc (allocation_counter.cpp also routes
// operator new through malloc so that it is counted too).
#pragma once

#include <cstdint>

namespace flichard {

void startCountingAllocations();
// The allocations since start.
uint32_t stopCountingAllocations();

}  // namespace flichard
