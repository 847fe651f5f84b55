/*
 * Wrapped calls land in the __wrap_ functions, which add their size to one total shared by all
 * threads while counting is on, then hand over to the __real_ ones.
 */
#include "tests/hardening/write_counter.h"

#include <atomic>
#include <cstddef>

extern "C" {
void* __real_memset(void* destination, int value, size_t count);
void* __real_memcpy(void* destination, const void* source, size_t count);
void* __real_memmove(void* destination, const void* source, size_t count);
}

namespace {
std::atomic<bool> counting{false};
std::atomic<uint64_t> written{0};

// Adds the size asked for, so bytes written twice count twice.
void note(size_t count)
{
    if (counting.load(std::memory_order_relaxed)) written.fetch_add(count, std::memory_order_relaxed);
}
}  // namespace

namespace flichard {

void startCountingWrites()
{
    // Reset before counting goes on: the other way round, another thread's first writes could be
    // wiped.
    written = 0;
    counting = true;
}

uint64_t stopCountingWrites()
{
    counting = false;
    return written;
}

}  // namespace flichard

extern "C" {
void* __wrap_memset(void* destination, int value, size_t count)
{
    note(count);
    return __real_memset(destination, value, count);
}

void* __wrap_memcpy(void* destination, const void* source, size_t count)
{
    note(count);
    return __real_memcpy(destination, source, count);
}

void* __wrap_memmove(void* destination, const void* source, size_t count)
{
    note(count);
    return __real_memmove(destination, source, count);
}
}
