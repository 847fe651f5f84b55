// Picture's fast path: unchecked writes inside a stretch of the target that Picture::admit
// has found room for, so that a record of many short runs costs no clip per run. The
// contract of the fast paths is in chunks/packet_batches.h.
//
// Invariant: the bytes from at() to the target's end are at least the share the decoder
// reserved when it was admitted for its remaining runs, plus the spare. A run of n <= Width
// bytes after a skip stays inside its reserved share (skip + Width); a longer one first takes
// its n - Width bytes over that share from the spare, and stops the fast path when they are
// not there. A stretch of BYTE_RUN's rows (Picture::Rows::overshootStretch) has no spare: its
// room is the row's and the overshoot admitRows found after it, which the decoder keeps to by
// stopping at the row's end. Every write stores exactly its own bytes. Only Picture makes one.
#pragma once

#include <cstdint>
#include <cstring>

#include "chunks/checks.h"

namespace flicmodule {

class Stretch {
public:
    static constexpr uint32_t Width = 16;

    Stretch() = default;

    // Writes only move forward, so every byte written lies in [begin(), at()).
    uint8_t* begin() const { return begin_; }
    uint8_t* at() const { return at_; }

    // Passes over skipped bytes (part of the run's reserved share).
    void pass(uint32_t n)
    {
        checkRoom(n);
        at_ += n;
    }

    // A run of n > Width bytes: its n - Width bytes over its share come from the spare. False,
    // and nothing taken, when they are not there.
    [[nodiscard]] bool takeLonger(uint32_t n)
    {
        const uint32_t over = n - Width;
        if (over > spare_) return false;
        spare_ -= over;
        return true;
    }

    // n <= Width bytes from source. Short writes store exactly their n bytes, in two
    // overlapping stores of the size class, and never read the picture: a read there would
    // overlap the store just made for the run before and wait for it to land.
    void copyShort(const uint8_t* source, uint32_t n)
    {
        checkRoom(n);
        // The fewest bytes are the commonest runs: their class is tested first, in one test
        // that also leaves out a run of none.
        if (n - 1 < 3) {
            const uint8_t first = source[0], middle = source[n / 2], last = source[n - 1];
            at_[0] = first;
            at_[n / 2] = middle;
            at_[n - 1] = last;
        } else if (n >= 8) {
            const uint64_t head = load64(source), tail = load64(source + n - 8);
            store64(at_, head);
            store64(at_ + n - 8, tail);
        } else if (n >= 4) {
            const uint32_t head = load32(source), tail = load32(source + n - 4);
            store32(at_, head);
            store32(at_ + n - 4, tail);
        }
        at_ += n;
    }
    // n <= Width bytes (even) from source: the fewest, one pair, are the commonest.
    void copyPairsShort(const uint8_t* source, uint32_t n)
    {
        checkRoom(n);
        if (n < 4) {
            if (n != 0) store16(at_, load16(source));
        } else if (n >= 8) {
            const uint64_t head = load64(source), tail = load64(source + n - 8);
            store64(at_, head);
            store64(at_ + n - 8, tail);
        } else {
            const uint32_t head = load32(source), tail = load32(source + n - 4);
            store32(at_, head);
            store32(at_ + n - 4, tail);
        }
        at_ += n;
    }
    // Runs of fewer than 4 bytes are stored byte by byte, or as the pair: no word is taken
    // apart for them.
    void fillShort(uint8_t value, uint32_t n)
    {
        checkRoom(n);
        if (n >= 4) [[likely]] {
            fillWord(0x0101010101010101u * value, n);
        } else if (n != 0) {
            at_[0] = value;
            at_[n / 2] = value;
            at_[n - 1] = value;
        }
        at_ += n;
    }
    // n <= Width bytes (even) of the pair at source, first byte at the lower address.
    void fillPairsShort(const uint8_t* pair, uint32_t n)
    {
        checkRoom(n);
        if (n >= 4) {
            fillWord(0x0001000100010001u * load16(pair), n);
        } else if (n != 0) {
            std::memcpy(at_, pair, 2);
        }
        at_ += n;
    }

    // 1 to 3 bytes in two stores: the last, then the first two when there are more.
    void copyFewest(const uint8_t* source, uint32_t n)
    {
        checkRoom(n);
        at_[n - 1] = source[n - 1];
        if (n > 1) std::memcpy(at_, source, 2);
        at_ += n;
    }
    // Runs of n > Width bytes whose excess takeLonger has granted. Up to Longest bytes they
    // are stored from both ends to meet in the middle, with no loop and no call; longer ones
    // go to the library, which beats 16-byte stores there.
    static constexpr uint32_t Longest = 8 * Width;
    void copyLong(const uint8_t* source, uint32_t n)
    {
        checkRoom(n);
        if (n <= Longest) {
            storeFromBothEnds(n, [source](uint32_t i) { return load(source + i); });
            return;
        }
        std::memcpy(at_, source, n);
        at_ += n;
    }
    void fillLong(uint8_t value, uint32_t n)
    {
        checkRoom(n);
        if (n <= Longest) {
            const Lane v = splat(value);
            storeFromBothEnds(n, [v](uint32_t) { return v; });
            return;
        }
        std::memset(at_, value, n);
        at_ += n;
    }
    // n even: every store starts at an even offset, so the pair keeps its order.
    void fillPairsLong(const uint8_t* pair, uint32_t n)
    {
        checkRoom(n);
        const Lane v = pairs(pair);
        if (n <= Longest) {
            storeFromBothEnds(n, [v](uint32_t) { return v; });
            return;
        }
        for (uint32_t i = 0; i + Width < n; i += Width) store(at_ + i, v);
        store(at_ + n - Width, v);
        at_ += n;
    }

private:
    friend class Picture;
    // `end` is the target's: the checked build stops any write that would pass it.
    Stretch(uint8_t* at, uint64_t spare, [[maybe_unused]] const uint8_t* end) : begin_(at), at_(at), spare_(spare)
    {
#if defined(FLIC_CHECKED)
        end_ = end;
#endif
    }
    void checkRoom([[maybe_unused]] uint32_t n) const
    {
#if defined(FLIC_CHECKED)
        FLIC_CHECK(at_ + n <= end_);
#endif
    }

    using Lane = uint8_t __attribute__((vector_size(Width)));
    using PairLane = uint16_t __attribute__((vector_size(Width)));
    using QuadLane = uint32_t __attribute__((vector_size(Width)));

    static Lane load(const uint8_t* p)
    {
        Lane v;
        std::memcpy(&v, p, Width);
        return v;
    }
    static void store(uint8_t* p, Lane v) { std::memcpy(p, &v, Width); }
    // Four copies in a word, then the word in each lane: fewer steps than byte by byte.
    static Lane splat(uint8_t value) { return reinterpret_cast<Lane>(QuadLane{} + value * 0x01010101u); }
    static Lane pairs(const uint8_t* pair)
    {
        uint16_t both;
        std::memcpy(&both, pair, 2);
        return reinterpret_cast<Lane>(PairLane{} + both);
    }

    static uint64_t load64(const uint8_t* p)
    {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    }
    static uint32_t load32(const uint8_t* p)
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    static uint64_t load16(const uint8_t* p)
    {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    static void store64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }
    static void store16(uint8_t* p, uint64_t v)
    {
        const auto pair = static_cast<uint16_t>(v);
        std::memcpy(p, &pair, 2);
    }
    static void store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

    // 4 <= n <= Width bytes of a word whose bytes repeat with period 1 or 2 (n even for 2).
    void fillWord(uint64_t word, uint32_t n)
    {
        if (n >= 8) {
            store64(at_, word);
            store64(at_ + n - 8, word);
        } else {
            store32(at_, static_cast<uint32_t>(word));
            store32(at_ + n - 4, static_cast<uint32_t>(word));
        }
    }
    // lane(i) is the Width bytes from i on of the n to store.
    template <class Lanes>
    void storeFromBothEnds(uint32_t n, Lanes lane)
    {
        store(at_, lane(0));
        store(at_ + n - Width, lane(n - Width));
        if (n > 2 * Width) {
            store(at_ + Width, lane(Width));
            store(at_ + n - 2 * Width, lane(n - 2 * Width));
            if (n > 4 * Width) {
                store(at_ + 2 * Width, lane(2 * Width));
                store(at_ + 3 * Width, lane(3 * Width));
                store(at_ + n - 4 * Width, lane(n - 4 * Width));
                store(at_ + n - 3 * Width, lane(n - 3 * Width));
            }
        }
        at_ += n;
    }

    uint8_t* begin_ = nullptr;
    uint8_t* at_ = nullptr;
    uint64_t spare_ = 0;
#if defined(FLIC_CHECKED)
    const uint8_t* end_ = nullptr;
#endif
};

}  // namespace flicmodule
