// Filling the input buffer from the stream.
#include "chunks/input_buffer.h"

#include <algorithm>
#include <cstring>

namespace flicmodule {

bool InputBuffer::allocate()
{
    buffer_.reset(static_cast<uint8_t*>(std::malloc(Size)));
    cursor_ = buffer_.get();
    available_ = 0;
    return buffer_ != nullptr;
}

void InputBuffer::fill(uint32_t count)
{
    const uint32_t got = delivered(stream_->read(buffer_.get() + available_, static_cast<int32_t>(count)), count);
    available_ += got;
    const uint32_t payload = std::min(got, chunkPayloadUnread_);
    chunkPayloadUnread_ -= payload;
    bytesPastChunk_ += got - payload;
    FLIC_CHECK(cursor_ + available_ <= buffer_.get() + Size && bytesPastChunk_ <= available_);
}

void InputBuffer::topUp(uint32_t target)
{
    if (available_ != 0) std::memmove(buffer_.get(), cursor_, available_);
    cursor_ = buffer_.get();
    if (!readAhead_) [[unlikely]] {
        fillWithinChunk(target);
        return;
    }
    fill(target - available_);
    moreInput_ = available_ == target;
}

void InputBuffer::fillWithinChunk(uint32_t target)
{
    // Bytes past the chunk are never handed out: once the chunk is all in, the stream has
    // nothing more for it.
    const uint32_t count = std::min(target - available_, chunkPayloadUnread_);
    if (count != 0) fill(count);
    moreInput_ = chunkPayloadUnread_ != 0 && available_ == target;
}

void InputBuffer::refill()
{
    if (refillDue(available_)) topUp(Size);
}

void InputBuffer::readOnWithinRow(uint32_t needed)
{
    // Nothing to gain from the stream once the chunk's payload is all buffered.
    if (needed > Size || !moreInput_ || chunkPayloadUnread_ == 0) return;
    topUp(Size);
}

void InputBuffer::topUpTo(uint32_t target)
{
    if (available_ < target) topUp(target);
}

void InputBuffer::startChunk(uint32_t payloadSize, bool readAhead)
{
    readAhead_ = readAhead;
    chunkPayloadUnread_ = payloadSize;
    bytesPastChunk_ = 0;
    available_ = 0;
    moreInput_ = true;
    refill();
}

}  // namespace flicmodule
