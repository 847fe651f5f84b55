/*
 * Puts counting and a failure switch in front of the heap: the linker sends malloc, calloc and
 * realloc calls to the __wrap_ functions, which ask note() before going on to the __real_ ones.
 * Operator new takes the same path through malloc. Switches and totals are atomics shared by all
 * threads.
 */
#include "tests/hardening/allocation_counter.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* pointer, size_t size);
}

namespace {
std::atomic<bool> counting{false};
std::atomic<bool> failing{false};
std::atomic<uint32_t> counted{0};
std::atomic<uint64_t> countedBytes{0};

// False when the allocation is to fail.
bool note(size_t bytes)
{
    // Counting comes before the failure switch, so a refused request still adds to both totals.
    if (counting.load(std::memory_order_relaxed)) {
        counted.fetch_add(1, std::memory_order_relaxed);
        countedBytes.fetch_add(bytes, std::memory_order_relaxed);
    }
    return !failing.load(std::memory_order_relaxed);
}

void* allocate(size_t size)
{
    // malloc(0) may answer null, which would be thrown as bad_alloc here, so 0 bytes become 1.
    void* p = std::malloc(size != 0 ? size : 1);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
}  // namespace

namespace flichard {

void startCountingAllocations()
{
    counted = 0;
    countedBytes = 0;
    counting = true;
}

uint64_t allocatedBytes() { return countedBytes; }

void failAllocations(bool fail) { failing = fail; }

uint32_t stopCountingAllocations()
{
    counting = false;
    return counted;
}

}  // namespace flichard

extern "C" {
void* __wrap_malloc(size_t size) { return note(size) ? __real_malloc(size) : nullptr; }

void* __wrap_calloc(size_t count, size_t size)
{
    // An overflowing product is noted as SIZE_MAX: with size 16 and count SIZE_MAX / 16 + 1 it
    // would wrap to 0.
    const size_t total = size != 0 && count > SIZE_MAX / size ? SIZE_MAX : count * size;
    return note(total) ? __real_calloc(count, size) : nullptr;
}

// Notes the whole new size, not the growth; a refusal leaves the old block valid.
void* __wrap_realloc(void* pointer, size_t size) { return note(size) ? __real_realloc(pointer, size) : nullptr; }
}

// Through malloc, so that the wrapper above sees operator new as well.
void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return std::malloc(size != 0 ? size : 1); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return std::malloc(size != 0 ? size : 1); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
