// The one way the chunk decoders take bytes of a chunk.
//
// A ChunkInput works on a window [at_, end_) of the input buffer's unread bytes and every
// take below checks the window first, so no decoder can read a byte that the stream did not
// deliver, however its counts were crafted.
//
// A decoder also takes no more than its chunk's payload: the unread bytes that belong to
// what follows the chunk are never handed out. Chunks follow one another, so each byte of a
// frame is decoded once: a crafted chunk cannot have its decoder run on through the chunks
// after it, each of which would do the same again.
#pragma once

#include <algorithm>
#include <cstdint>

#include "chunks/checks.h"
#include "chunks/input_buffer.h"
#include "chunks/stretch.h"
#include "format/flic_format.h"

namespace flicmodule {

using flicformat::loadLe16;
using flicformat::loadLe32;

// A decoder takes its ChunkInput by value and nothing else takes its address, so the
// compiler keeps the read position in registers; it is handed back to the input buffer
// before anything that reads the stream, and taken up again after it.
class ChunkInput {
public:
    explicit ChunkInput(InputBuffer& input) : in_(input) { load(); }

    // Called where a row (or row record, or row group) begins: the ordinary refill.
    void rowStart()
    {
        if (!in_.refillDue(static_cast<uint32_t>(dataEnd_ - at_))) return;
        store();
        in_.refill();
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
    // what was buffered at its start. False when the data have ended first (or n > Size).
    [[nodiscard]] bool ensure(uint32_t n) { return buffered() >= n || refillWithinRow(n); }

    [[nodiscard]] bool byte(uint8_t& value)
    {
        if (!ensure(1)) return false;
        value = *at_++;
        return true;
    }

    [[nodiscard]] bool word(uint16_t& value)
    {
        if (!ensure(2)) return false;
        value = loadLe16(at_);
        at_ += 2;
        return true;
    }

    // n contiguous bytes (n <= Size), or null when the data end first.
    [[nodiscard]] const uint8_t* bytes(uint32_t n)
    {
        if (!ensure(n)) return nullptr;
        const uint8_t* taken = at_;
        at_ += n;
        return taken;
    }

    // Passes over n bytes that peek has shown to be buffered.
    void skip(uint32_t n) { at_ += std::min(n, buffered()); }
    // The fast path's skip: n must be no more than the last peek showed, as it is then in
    // the window with no check.
    void pass(uint32_t n) { at_ += n; }

    // The next n bytes if they are buffered, without taking them and without reading on.
    [[nodiscard]] const uint8_t* peek(uint32_t n) const { return buffered() >= n ? at_ : nullptr; }

    // For data longer than the buffer: takes up to n bytes, at least one unless the data
    // have ended, and answers how many.
    [[nodiscard]] uint32_t some(uint32_t n, const uint8_t*& taken)
    {
        if (!ensure(1)) return 0;
        const uint32_t count = std::min(n, buffered());
        taken = at_;
        at_ += count;
        return count;
    }

    // The postage stamp's colour table: tops the buffer up to 256 bytes and answers how much
    // of the table is there (at most 256 bytes, from the answered pointer). The table is read
    // where it lies; nothing is taken after it in the chunk.
    [[nodiscard]] uint32_t stampTable(const uint8_t*& table)
    {
        constexpr uint32_t TableSize = 256;
        store();
        in_.topUpTo(TableSize);
        load();
        table = at_;
        return std::min(TableSize, buffered());
    }

    // The fast paths' input side; the contract is in chunks/packet_batches.h. Invariant: from
    // `at` on, the share of each item still to be read and spare() more bytes are buffered,
    // all of them the chunk's. Only hold() and Records::hold() make one that holds bytes; the
    // ChunkInput is not used while its bytes are held.
    struct Records;
    class Held {
    public:
        Held() = default;

        const uint8_t* at = nullptr;
        uint32_t spare() const { return spare_; }

        // A literal of n > Stretch::Width bytes: its n - Width bytes over the item's share come
        // from the spare. False, and nothing taken, when they are not there.
        [[nodiscard]] bool takeLonger(uint32_t n)
        {
            const uint32_t over = n - Stretch::Width;
            if (over > spare_) return false;
            spare_ -= over;
            return true;
        }

    private:
        friend class ChunkInput;
        friend struct Records;
        Held(const uint8_t* from, uint32_t spare) : at(from), spare_(spare) {}
        uint32_t spare_ = 0;
    };
    // Holds as many of `items` of `share` bytes as are buffered, and answers how many.
    // Fewer may be decoded: the spare stays a lower bound.
    [[nodiscard]] uint32_t hold(uint32_t items, uint32_t share, Held& held) const
    {
        // Most records are held whole: the division only for those that are not.
        const uint32_t count = buffered() >= items * share ? items : buffered() / share;
        held = Held(at_, buffered() - count * share);
        FLIC_CHECK(held.at + uint64_t{count} * share + held.spare_ <= end_);
        return count;
    }
    // Takes what the fast path read: `held.at` is in the window by its invariant.
    void release(const Held& held)
    {
        FLIC_CHECK(held.at >= at_ && held.at <= end_);
        at_ = held.at;
    }

    // The fast path over consecutive records (rows or row groups): the chunk's buffered bytes
    // from `at` to `end`. A record is begun there only while `at` is before `due`, where
    // rowStart() would read the stream, so the stream is read just where it would be without
    // it. `due` is no later than `end`, so a record begun before it has its first byte.
    struct Records {
        const uint8_t* at;
        const uint8_t* end;
        const uint8_t* due;

        uint32_t buffered() const { return static_cast<uint32_t>(end - at); }
        // Whether the record's `items` of `share` bytes after its first `head` bytes are all
        // buffered; at least `head` bytes are.
        bool holds(uint32_t head, uint32_t items, uint32_t share) const { return buffered() - head >= items * share; }
        // Holds them, once holds() has said they are there.
        Held hold(uint32_t head, uint32_t items, uint32_t share) const
        {
            FLIC_CHECK(holds(head, items, share));
            return Held(at + head, buffered() - head - items * share);
        }
    };
    Records records() const
    {
        const auto unread = static_cast<uint64_t>(dataEnd_ - at_);
        const uint64_t distance = in_.refillDistance();
        const uint8_t* due = unread > distance ? dataEnd_ - distance : at_;
        return Records{at_, end_, std::min(due, end_)};
    }
    // Takes what the fast path read: `records.at` is in the window by its invariant.
    void release(const Records& records)
    {
        FLIC_CHECK(records.at >= at_ && records.at <= end_ && records.end == end_);
        at_ = records.at;
    }

private:
    void load()
    {
        at_ = in_.cursor();
        dataEnd_ = at_ + in_.available();
        end_ = dataEnd_ - in_.bytesPastChunk();
        FLIC_CHECK(in_.bytesPastChunk() <= in_.available() && dataEnd_ <= in_.data() + InputBuffer::Size);
    }
    void store() { in_.handBack(at_, dataEnd_); }
    bool refillWithinRow(uint32_t n)
    {
        store();
        in_.readOnWithinRow(n);
        load();
        return buffered() >= n;
    }

    InputBuffer& in_;
    const uint8_t* at_;       // next unread byte
    const uint8_t* end_;      // end of the chunk's bytes in the buffer
    const uint8_t* dataEnd_;  // end of all unread bytes, the chunk's and those past it
};

}  // namespace flicmodule
