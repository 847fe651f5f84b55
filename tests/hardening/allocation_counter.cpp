#include "tests/hardening/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* pointer, size_t size);
}

namespace {
std::atomic<bool> counting{false};
std::atomic<uint32_t> counted{0};

void note()
{
    if (counting.load(std::memory_order_relaxed)) counted.fetch_add(1, std::memory_order_relaxed);
}

void* allocate(size_t size)
{
    void* p = std::malloc(size != 0 ? size : 1);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
}  // namespace

namespace flichard {

void startCountingAllocations()
{
    counted = 0;
    counting = true;
}

uint32_t stopCountingAllocations()
{
    counting = false;
    return counted;
}

}  // namespace flichard

extern "C" {
void* __wrap_malloc(size_t size)
{
    note();
    return __real_malloc(size);
}

void* __wrap_calloc(size_t count, size_t size)
{
    note();
    return __real_calloc(count, size);
}

void* __wrap_realloc(void* pointer, size_t size)
{
    note();
    return __real_realloc(pointer, size);
}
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
