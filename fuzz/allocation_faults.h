// Allocation failures on request, for programs linked with
// -Wl,--wrap=malloc,--wrap=calloc,--wrap=realloc: while armed, the chosen allocation fails,
// and so does every one larger than a limit, as on a host short of memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace flicfuzz {

// failing: 1-based index of the allocation that fails (0: none); larger than limit: fail.
void armAllocationFaults(uint32_t failing, size_t limit);
void disarmAllocationFaults();

}  // namespace flicfuzz
