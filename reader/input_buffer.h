// The one way the chunk decoders take bytes of a chunk.
//
// Invariant: the unread bytes are the `available` bytes from `cursor` on, and they lie
// inside `buffer`. A ChunkInput works on a window [at_, end_) of them and every take below
// checks the window first, so no decoder can read a byte that the stream did not deliver,
// however its counts were crafted.
//
// A decoder also takes no more than its chunk's payload: of the unread bytes, the last
// `bytesPastChunk` belong to what follows the chunk and are never handed out. Chunks follow
// one another, so each byte of a frame is decoded once: a crafted chunk cannot have its
// decoder run on through the chunks after it, each of which would do the same again.
#pragma once

#include <algorithm>
#include <cstdint>

#include "module/flic_reader.h"
#include "reader/flic_records.h"

// A decoder takes its ChunkInput by value and nothing else takes its address, so the
// compiler keeps the read position in registers; whatever reads the stream is a FlicReader
// operation that gets the position through the reader's fields.
class ChunkInput {
public:
    explicit ChunkInput(FlicReader& reader) : r_(reader) { load(); }

    // Called where a row (or row record, or row group) begins: the ordinary refill.
    void rowStart()
    {
        store();
        r_.refillBuffer();
        load();
    }
    // The copy rows' variant: refill only when the row is not all buffered.
    void rowStartIfShort(uint32_t rowLength)
    {
        if (static_cast<uint32_t>(dataEnd_ - at_) < rowLength) rowStart();
    }

    // Bytes of the chunk that can be taken without reading the stream.
    uint32_t buffered() const { return static_cast<uint32_t>(end_ - at_); }

    // Makes n contiguous bytes unread, reading on within the row when a long row runs past
    // what was buffered at its start. False when the data have ended first (or n > BufferSize).
    bool ensure(uint32_t n) { return buffered() >= n || refillWithinRow(n); }

    bool byte(uint8_t& value)
    {
        if (!ensure(1)) return false;
        value = *at_++;
        return true;
    }

    bool word(uint16_t& value)
    {
        if (!ensure(2)) return false;
        value = loadLe16(at_);
        at_ += 2;
        return true;
    }

    // n contiguous bytes (n <= BufferSize), or null when the data end first.
    const uint8_t* bytes(uint32_t n)
    {
        if (!ensure(n)) return nullptr;
        const uint8_t* taken = at_;
        at_ += n;
        return taken;
    }

    // The next n bytes if they are buffered, without taking them and without reading on.
    const uint8_t* peek(uint32_t n) const { return buffered() >= n ? at_ : nullptr; }

    // For data longer than the buffer: takes up to n bytes, at least one unless the data
    // have ended, and answers how many.
    uint32_t some(uint32_t n, const uint8_t*& taken)
    {
        if (!ensure(1)) return 0;
        const uint32_t count = std::min(n, buffered());
        taken = at_;
        at_ += count;
        return count;
    }

    // The postage stamp's colour table: tops the buffer up to 256 bytes by its own rule and
    // answers how much of the table is there (at most 256 bytes, from the answered pointer).
    uint32_t stampTable(const uint8_t*& table);

private:
    // The takes above work on local copies of the reader's cursor, which are written back
    // before anything that reads the reader's fields (a refill) and taken up again after it.
    void load()
    {
        at_ = r_.cursor;
        dataEnd_ = r_.cursor + r_.available;
        end_ = dataEnd_ - r_.bytesPastChunk;
    }
    void store()
    {
        r_.cursor = at_;
        r_.available = static_cast<uint32_t>(dataEnd_ - at_);
    }
    bool refillWithinRow(uint32_t n)
    {
        store();
        r_.readOnWithinRow(n);
        load();
        return buffered() >= n;
    }

    FlicReader& r_;
    uint8_t* at_;       // next unread byte
    uint8_t* end_;      // end of the chunk's bytes in the buffer
    uint8_t* dataEnd_;  // end of all unread bytes, the chunk's and those past it
};
