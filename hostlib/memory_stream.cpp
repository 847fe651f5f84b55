/*
 * Serves reads from a borrowed buffer through one position, which read advances and seek replaces.
 */
#include "hostlib/memory_stream.h"

#include <cstring>

namespace flichost {

int32_t MemoryStream::open(int32_t /*mode*/)
{
    position_ = 0;
    return 1;
}

int32_t MemoryStream::read(void* destination, int32_t count)
{
    // A seek may have gone past the end; testing that first keeps the unsigned subtraction below
    // from wrapping.
    if (destination == nullptr || count <= 0 || position_ >= size_) return 0;
    const uint64_t left = size_ - position_;
    const auto n = static_cast<size_t>(left < static_cast<uint64_t>(count) ? left : static_cast<uint64_t>(count));
    std::memcpy(destination, data_ + position_, n);
    position_ += n;
    return static_cast<int32_t>(n);
}

int32_t MemoryStream::seek(uint32_t position, int32_t origin)
{
    const auto target = seekTarget(position, origin, static_cast<int64_t>(position_), static_cast<int64_t>(size_));
    // A refused seek leaves the position unchanged.
    if (!target) return 0;
    position_ = static_cast<uint64_t>(*target);
    return 1;
}

}  // namespace flichost
