// Counts the bytes written by memset, memcpy and memmove while counting is on, for a test
// executable linked with -Wl,--wrap=memset,--wrap=memcpy,--wrap=memmove. Writes of a few
// bytes that the compiler makes without a call are not seen; every large one is.
#pragma once

#include <cstdint>

namespace flichard {

void startCountingWrites();
// The bytes written since start.
uint64_t stopCountingWrites();

}  // namespace flichard
