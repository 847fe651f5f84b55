// Picture's fast path: unchecked writes inside a stretch of the target that Picture::admit
// has found room for, so that a record of many short runs costs no clip per run.
//
// Invariant: the bytes from at() to the target's end are at least the share the decoder
// reserved when it was admitted for its remaining runs, plus spare(). A run of n <= Width
// bytes after a skip stays inside its reserved share (skip + Width); a longer one first takes
// its n - Width bytes over that share from the spare, and stops the fast path when they are
// not there. Every store is 16 bytes at at(); bytes past a short run are stored back as they
// were, so they need room but change nothing.
#pragma once

#include <cstdint>
#include <cstring>

namespace stretch_masks {
struct Table {
    alignas(16) uint8_t rows[17][16];
};
constexpr Table make()
{
    Table t{};
    for (uint32_t n = 0; n <= 16; ++n)
        for (uint32_t i = 0; i < 16; ++i) t.rows[n][i] = i < n ? 0xFF : 0;
    return t;
}
// rows[n]: the first n bytes 0xFF, the rest 0.
inline constexpr Table Masks = make();
}  // namespace stretch_masks

class Stretch {
public:
    static constexpr uint32_t Width = 16;
    // Longer runs go to the library's memcpy and memset, which beat a loop of stores there.
    static constexpr uint32_t CallAbove = 64;

    Stretch() = default;
    Stretch(uint8_t* at, uint64_t spare) : at_(at), spare_(spare) {}

    uint8_t* at() const { return at_; }
    uint64_t spare() const { return spare_; }

    // Passes over skipped bytes (part of the run's reserved share).
    void pass(uint32_t n) { at_ += n; }

    // For a run longer than Width: true, and the bytes over its share taken from the spare,
    // when they are there.
    [[nodiscard]] bool takeLonger(uint32_t n)
    {
        const uint32_t over = n - Width;
        if (over > spare_) return false;
        spare_ -= over;
        return true;
    }

    // n <= Width bytes from source, which must have Width readable bytes.
    void copyShort(const uint8_t* source, uint32_t n)
    {
        blend(load(source), n);
        at_ += n;
    }
    void fillShort(uint8_t value, uint32_t n)
    {
        blend(splat(value), n);
        at_ += n;
    }
    // n <= Width bytes (even) of the pair at source, first byte at the lower address.
    void fillPairsShort(const uint8_t* pair, uint32_t n)
    {
        blend(pairs(pair), n);
        at_ += n;
    }

    // Runs of n >= Width bytes whose excess takeLonger has granted.
    void copyLong(const uint8_t* source, uint32_t n)
    {
        if (n > CallAbove) {
            std::memcpy(at_, source, n);
            at_ += n;
            return;
        }
        for (uint32_t i = 0; i + Width < n; i += Width) store(at_ + i, load(source + i));
        store(at_ + n - Width, load(source + n - Width));
        at_ += n;
    }
    void fillLong(uint8_t value, uint32_t n)
    {
        if (n > CallAbove) {
            std::memset(at_, value, n);
            at_ += n;
            return;
        }
        repeat(splat(value), n);
    }
    // n even.
    void fillPairsLong(const uint8_t* pair, uint32_t n) { repeat(pairs(pair), n); }

private:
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

    // Stores the first n bytes of v at at_, the rest of the Width bytes as they were.
    void blend(Lane v, uint32_t n)
    {
        const Lane keep = load(stretch_masks::Masks.rows[n]);
        const Lane old = load(at_);
        store(at_, (v & keep) | (old & ~keep));
    }
    // n >= Width bytes of a pattern that repeats every 2 bytes; n - Width stays even.
    void repeat(Lane v, uint32_t n)
    {
        for (uint32_t i = 0; i + Width < n; i += Width) store(at_ + i, v);
        store(at_ + n - Width, v);
        at_ += n;
    }

    uint8_t* at_ = nullptr;
    uint64_t spare_ = 0;
};
