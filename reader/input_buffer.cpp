// Filling the 4096-byte input buffer from the stream.
#include "reader/input_buffer.h"

#include <algorithm>
#include <cstring>

namespace {
// A stream answers 0 to count; anything else is taken as the nearest of the two.
uint32_t readFromStream(NeloStream* stream, uint8_t* destination, uint32_t count)
{
    const int32_t got = stream->read(destination, static_cast<int32_t>(count));
    if (got <= 0) return 0;
    return std::min(static_cast<uint32_t>(got), count);
}
}  // namespace

void FlicReader::fillBuffer(uint32_t count)
{
    const uint32_t got = readFromStream(stream, buffer + available, count);
    available += got;
    const uint32_t payload = std::min(got, chunkPayloadUnread);
    chunkPayloadUnread -= payload;
    bytesPastChunk += got - payload;
}

void FlicReader::refillBuffer()
{
    if (available > 2 * stride) return;
    if (moreInput == 0) return;
    if (available != 0) std::memmove(buffer, cursor, available);
    cursor = buffer;
    fillBuffer(BufferSize - available);
    moreInput = available == BufferSize ? 1 : 0;
}

// Moves the unread bytes to the front and reads behind them up to `target` bytes in all.
uint32_t ChunkInput::fillFromStream(uint32_t target)
{
    if (r_.available != 0) std::memmove(r_.buffer, r_.cursor, r_.available);
    r_.cursor = r_.buffer;
    r_.fillBuffer(target - r_.available);
    return r_.available;
}

bool ChunkInput::refillWithinRow(uint32_t n)
{
    // Nothing to gain from the stream once the chunk's payload is all buffered.
    if (n > FlicReader::BufferSize || r_.moreInput == 0 || r_.chunkPayloadUnread == 0) return false;
    fillFromStream(FlicReader::BufferSize);
    r_.moreInput = r_.available == FlicReader::BufferSize ? 1 : 0;
    return r_.available - r_.bytesPastChunk >= n;
}

uint32_t ChunkInput::some(uint32_t n, const uint8_t*& taken)
{
    if (!ensure(1)) return 0;
    const uint32_t count = std::min(n, r_.available - r_.bytesPastChunk);
    taken = r_.cursor;
    consume(count);
    return count;
}

uint32_t ChunkInput::stampTable(const uint8_t*& table)
{
    constexpr uint32_t TableSize = 256;
    if (r_.available < TableSize) {
        fillFromStream(TableSize);
        r_.moreInput = r_.available == TableSize ? 1 : 0;
    }
    // The table is read where it lies; nothing is taken after it in the chunk.
    table = r_.cursor;
    return std::min(TableSize, r_.available - r_.bytesPastChunk);
}

// Every chunk starts on a fresh fill from the byte after its header.
void FlicReader::startChunkInput(uint32_t payloadSize)
{
    chunkPayloadUnread = payloadSize;
    bytesPastChunk = 0;
    available = 0;
    moreInput = 1;
    refillBuffer();
}
