// Counts the allocations made while counting is on, for a test executable linked with
// -Wl,--wrap=malloc,--wrap=calloc,--wrap=realloc (allocation_counter.cpp also routes
// operator new through malloc so that it is counted too).
#pragma once

#include <cstdint>

namespace flichard {

void startCountingAllocations();
// The allocations since start.
uint32_t stopCountingAllocations();
// The bytes they asked for, since start.
uint64_t allocatedBytes();
// While set, every allocation fails.
void failAllocations(bool fail);

}  // namespace flichard
