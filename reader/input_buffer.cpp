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

// Moves the unread bytes to the front and reads behind them up to `target` bytes in all.
void FlicReader::topUpBuffer(uint32_t target)
{
    if (available != 0) std::memmove(buffer, cursor, available);
    cursor = buffer;
    fillBuffer(target - available);
}

void FlicReader::refillBuffer()
{
    if (available > 2 * stride) return;
    if (moreInput == 0) return;
    topUpBuffer(BufferSize);
    moreInput = available == BufferSize ? 1 : 0;
}

void FlicReader::readOnWithinRow(uint32_t needed)
{
    // Nothing to gain from the stream once the chunk's payload is all buffered.
    if (needed > BufferSize || moreInput == 0 || chunkPayloadUnread == 0) return;
    topUpBuffer(BufferSize);
    moreInput = available == BufferSize ? 1 : 0;
}

uint32_t ChunkInput::stampTable(const uint8_t*& table)
{
    constexpr uint32_t TableSize = 256;
    store();
    if (r_.available < TableSize) {
        r_.topUpBuffer(TableSize);
        r_.moreInput = r_.available == TableSize ? 1 : 0;
        load();
    }
    // The table is read where it lies; nothing is taken after it in the chunk.
    table = at_;
    return std::min(TableSize, buffered());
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
