// The counting stream: reads copy from memory, seeks move the position.
#include "bench/counting_stream.h"

#include <algorithm>
#include <cstring>

namespace flicbench {

int32_t CountingStream::open(int32_t /*mode*/)
{
    position_ = 0;
    return 1;
}

int32_t CountingStream::read(void* destination, int32_t count)
{
    ++reads;
    // A seek may have left the position past the end, so this test also keeps the subtraction
    // below from wrapping around. Such a call returns 0 but has already been counted as a read.
    if (count <= 0 || position_ >= data_.size()) return 0;
    const size_t length = std::min(static_cast<size_t>(count), data_.size() - position_);
    std::memcpy(destination, data_.data() + position_, length);
    position_ += length;
    bytesRead += length;
    return static_cast<int32_t>(length);
}

int32_t CountingStream::seek(uint32_t position, int32_t origin)
{
    ++seeks;
    int64_t base = 0;
    if (origin == 1) base = static_cast<int64_t>(position_);
    if (origin == 2) base = static_cast<int64_t>(data_.size());
    const int64_t target = base + static_cast<int64_t>(position);
    if (target < 0) return 0;
    // The target isn't clamped to the data: seeking beyond the end succeeds, and the next read
    // returns 0.
    position_ = static_cast<size_t>(target);
    return 1;
}

}  // namespace flicbench
