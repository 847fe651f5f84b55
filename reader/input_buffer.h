// The one way the chunk decoders take bytes of a chunk.
//
// Invariant: the unread bytes are the `available` bytes from `cursor` on, and they lie
// inside `buffer`. Every take below checks `available` first, so no decoder can read a
// byte that the stream did not deliver, however its counts were crafted.
//
// A decoder also takes no more than its chunk's payload: of the unread bytes, the last
// `bytesPastChunk` belong to what follows the chunk and are never handed out. Chunks follow
// one another, so each byte of a frame is decoded once: a crafted chunk cannot have its
// decoder run on through the chunks after it, each of which would do the same again.
#pragma once

#include <cstdint>

#include "module/flic_reader.h"
#include "reader/flic_records.h"

class ChunkInput {
public:
    explicit ChunkInput(FlicReader& reader) : r_(reader) {}

    // Called where a row (or row record, or row group) begins: the ordinary refill.
    void rowStart() { r_.refillBuffer(); }
    // Bytes of the chunk that can be taken without reading the stream.
    uint32_t buffered() const { return r_.available - r_.bytesPastChunk; }
    // The copy rows' variant: refill only when the row is not all buffered.
    void rowStartIfShort(uint32_t rowLength)
    {
        if (r_.available < rowLength) r_.refillBuffer();
    }

    // Makes n contiguous bytes unread, reading on within the row when a long row runs past
    // what was buffered at its start. False when the data have ended first (or n > BufferSize).
    bool ensure(uint32_t n) { return r_.available - r_.bytesPastChunk >= n || refillWithinRow(n); }

    bool byte(uint8_t& value)
    {
        if (!ensure(1)) return false;
        value = *r_.cursor;
        consume(1);
        return true;
    }

    bool word(uint16_t& value)
    {
        if (!ensure(2)) return false;
        value = loadLe16(r_.cursor);
        consume(2);
        return true;
    }

    // n contiguous bytes (n <= BufferSize), or null when the data end first.
    const uint8_t* bytes(uint32_t n)
    {
        if (!ensure(n)) return nullptr;
        const uint8_t* taken = r_.cursor;
        consume(n);
        return taken;
    }

    // For data longer than the buffer: takes up to n bytes, at least one unless the data
    // have ended, and answers how many.
    uint32_t some(uint32_t n, const uint8_t*& taken);

    // The bytes already buffered, for a packet loop that reads them through a local pointer
    // with one bound check per packet: the loop may read only inside [at, end), and hands
    // back with taken() how far it got. Neither reads the stream, so a loop that runs only
    // while a whole packet is buffered makes the same stream calls as taking byte by byte.
    struct View {
        const uint8_t* at;
        const uint8_t* end;
        uint32_t left() const { return static_cast<uint32_t>(end - at); }
    };
    View view() const { return View{r_.cursor, r_.cursor + (r_.available - r_.bytesPastChunk)}; }
    void taken(const View& view) { consume(static_cast<uint32_t>(view.at - r_.cursor)); }

    // The postage stamp's colour table: tops the buffer up to 256 bytes by its own rule and
    // answers how much of the table is there (at most 256 bytes, from the answered pointer).
    uint32_t stampTable(const uint8_t*& table);

private:
    void consume(uint32_t n)
    {
        r_.cursor += n;
        r_.available -= n;
    }
    bool refillWithinRow(uint32_t n);
    uint32_t fillFromStream(uint32_t target);

    FlicReader& r_;
};
