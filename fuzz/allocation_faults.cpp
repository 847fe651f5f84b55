/*
 * Stands between the program and the allocator: each wrapper asks refuse, then returns null or
 * calls the real function. The shared state is atomic, so threads may allocate while faults are
 * armed.
 */
#include "fuzz/allocation_faults.h"

#include <atomic>
#include <cstdlib>

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* pointer, size_t size);
}

namespace flicfuzz {
namespace {
std::atomic<bool> armed{false};
std::atomic<uint32_t> counted{0};
std::atomic<uint32_t> failingIndex{0};
std::atomic<size_t> sizeLimit{0};

bool refuse(size_t size)
{
    if (!armed.load(std::memory_order_relaxed)) return false;
    // fetch_add answers the old count, so adding 1 numbers the first allocation 1 and leaves 0 to
    // mean none. Refused calls are counted too.
    const uint32_t index = counted.fetch_add(1, std::memory_order_relaxed) + 1;
    return index == failingIndex.load(std::memory_order_relaxed) || size > sizeLimit.load(std::memory_order_relaxed);
}
}  // namespace

void armAllocationFaults(uint32_t failing, size_t limit)
{
    counted = 0;
    failingIndex = failing;
    sizeLimit = limit;
    // Set last, so that the count and both limits are in place before refuse acts on them.
    armed = true;
}

void disarmAllocationFaults() { armed = false; }

}  // namespace flicfuzz

extern "C" {
void* __wrap_malloc(size_t size) { return flicfuzz::refuse(size) ? nullptr : __real_malloc(size); }

void* __wrap_calloc(size_t count, size_t size)
{
    // An overflowing product is refused by the real calloc; the limit looks at what fits.
    const size_t total = size != 0 && count > SIZE_MAX / size ? SIZE_MAX : count * size;
    return flicfuzz::refuse(total) ? nullptr : __real_calloc(count, size);
}

// A refusal leaves the old block untouched and still owned by the caller, as realloc promises.
void* __wrap_realloc(void* pointer, size_t size) { return flicfuzz::refuse(size) ? nullptr : __real_realloc(pointer, size); }
}
