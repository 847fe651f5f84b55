// Fuzz target: the whole reader as a host drives it (fuzz/host_walk.h), on a stream that
// serves the input and fails as the input's knob trailer says, with allocations failing on
// request. Any answer a reader may not give aborts, so the fuzzer reports it.
#include <cstdio>
#include <cstdlib>

#include "fuzz/allocation_faults.h"
#include "fuzz/fuzz_input.h"

namespace {
// Larger allocations fail, as on a host short of memory: a stamp chunk may ask for 4 GB.
constexpr size_t AllocationLimit = flicfuzz::MaxFuzzPicture;

// Tighter than the tests' bounds: executions per second count more here than long walks.
flicfuzz::WalkLimits fuzzLimits()
{
    flicfuzz::WalkLimits limits;
    limits.rowBytes = uint64_t{1} << 18;
    limits.digestRows = false;
    return limits;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const flicfuzz::FuzzInput input = flicfuzz::splitTrailer(data, size);
    if (flicfuzz::claimsHugePicture(input.data, input.size)) return 0;
    flicfuzz::armAllocationFaults(input.failingAllocation, AllocationLimit);
    const flicfuzz::WalkResult result = flicfuzz::hostWalk(input.data, input.size, input.plan, fuzzLimits());
    flicfuzz::disarmAllocationFaults();
    if (!result.violation.empty()) {
        std::fprintf(stderr, "reader answer out of bounds: %s\n", result.violation.c_str());
        std::abort();
    }
    return 0;
}
