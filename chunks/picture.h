// The one way the chunk decoders write pixels (or palette bytes): every write is clipped
// to the target, so no count or offset in a file can reach outside it.
//
// Offsets are 64-bit so that row and column arithmetic from 16-bit file fields cannot wrap.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

class Picture {
public:
    // rows of rowLength bytes each, back to back.
    Picture(uint8_t* pixels, uint32_t rowLength, uint32_t rows)
        : pixels_(pixels), size_(uint64_t{rowLength} * rows), rowLength_(rowLength), rows_(rows)
    {
    }

    uint64_t size() const { return size_; }
    uint32_t rowLength() const { return rowLength_; }
    uint32_t rows() const { return rows_; }
    uint64_t rowStart(uint64_t row) const { return row * rowLength_; }

    void fill(uint64_t offset, uint8_t value, uint64_t count)
    {
        count = clip(offset, count);
        if (count != 0) std::memset(pixels_ + offset, value, count);
    }

    void copy(uint64_t offset, const uint8_t* source, uint64_t count)
    {
        count = clip(offset, count);
        if (count != 0) std::memcpy(pixels_ + offset, source, count);
    }

    void put(uint64_t offset, uint8_t value)
    {
        if (offset < size_) pixels_[offset] = value;
    }

    // The pair (first, second) `pairs` times from offset on, first byte at the lower address.
    void fillPairs(uint64_t offset, uint8_t first, uint8_t second, uint64_t pairs)
    {
        const uint64_t count = clip(offset, 2 * pairs);
        if (count == 0) return;
        uint8_t* out = pixels_ + offset;
        if (first == second) {
            std::memset(out, first, count);
            return;
        }
        for (uint64_t i = 0; i + 1 < count; i += 2) {
            out[i] = first;
            out[i + 1] = second;
        }
        if (count % 2 != 0) out[count - 1] = first;
    }

private:
    // How many of count bytes from offset on lie inside the target.
    uint64_t clip(uint64_t offset, uint64_t count) const
    {
        if (offset >= size_) return 0;
        return std::min(count, size_ - offset);
    }

    uint8_t* pixels_;
    uint64_t size_;
    uint32_t rowLength_;
    uint32_t rows_;
};
