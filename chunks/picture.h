// The one way the chunk decoders write pixels (or palette bytes): every write is clipped
// to the target, so no count or offset in a file can reach outside it.
//
// Offsets are 64-bit so that row and column arithmetic from 16-bit file fields cannot wrap.
//
// The writer also keeps the span of bytes written since the target was last all 0, so that
// a clear costs only that span, and nothing when nothing was written.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "chunks/checks.h"
#include "chunks/stretch.h"

namespace flicmodule {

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

    // What clear() would write: the bytes written since the target was last all 0.
    uint64_t changedBytes() const { return changedBegin_ < changedEnd_ ? changedEnd_ - changedBegin_ : 0; }

    // Every byte becomes 0. The target must have been all 0 when this writer was made.
    void clear()
    {
        if (changedBegin_ < changedEnd_) std::memset(pixels_ + changedBegin_, 0, changedEnd_ - changedBegin_);
        changedBegin_ = UINT64_MAX;
        changedEnd_ = 0;
    }

    void fill(uint64_t offset, uint8_t value, uint64_t count)
    {
        count = clip(offset, count);
        if (count == 0) return;
        noteChange(offset, count);
        uint8_t* out = pixels_ + offset;
        // Most runs are a few bytes: two overlapping stores beat a call.
        if (count <= 16) {
            const uint64_t word = 0x0101010101010101u * value;
            if (count >= 8) {
                std::memcpy(out, &word, 8);
                std::memcpy(out + count - 8, &word, 8);
            } else if (count >= 4) {
                std::memcpy(out, &word, 4);
                std::memcpy(out + count - 4, &word, 4);
            } else {
                out[0] = value;
                out[count - 1] = value;
                out[count / 2] = value;
            }
            return;
        }
        std::memset(out, value, count);
    }

    void copy(uint64_t offset, const uint8_t* source, uint64_t count)
    {
        count = clip(offset, count);
        if (count == 0) return;
        noteChange(offset, count);
        uint8_t* out = pixels_ + offset;
        if (count <= 16) {
            uint64_t head, tail;
            if (count >= 8) {
                std::memcpy(&head, source, 8);
                std::memcpy(&tail, source + count - 8, 8);
                std::memcpy(out, &head, 8);
                std::memcpy(out + count - 8, &tail, 8);
            } else if (count >= 4) {
                uint32_t head4, tail4;
                std::memcpy(&head4, source, 4);
                std::memcpy(&tail4, source + count - 4, 4);
                std::memcpy(out, &head4, 4);
                std::memcpy(out + count - 4, &tail4, 4);
            } else {
                const uint8_t first = source[0], middle = source[count / 2], last = source[count - 1];
                out[0] = first;
                out[count / 2] = middle;
                out[count - 1] = last;
            }
            return;
        }
        std::memcpy(out, source, count);
    }

    void put(uint64_t offset, uint8_t value)
    {
        if (offset >= size_) return;
        noteChange(offset, 1);
        pixels_[offset] = value;
    }

    // The fast path: admits as many of `items` writes as the target holds from offset on
    // when each takes `share` bytes (see Stretch), and answers how many. Fewer may be
    // written: the spare stays a lower bound.
    [[nodiscard]] uint32_t admit(uint64_t offset, uint32_t items, uint32_t share, Stretch& stretch)
    {
        const uint64_t reserved = uint64_t{items} * share;
        if (offset < size_ && size_ - offset >= reserved) {
            stretch = Stretch(pixels_ + offset, size_ - offset - reserved, pixels_ + size_);
            return items;
        }
        return admitFewer(offset, items, share, stretch);
    }
    // Takes back a stretch admitted by this picture once its writes are done: they all lie
    // between where it began and where it has reached, which is noted as changed once for
    // the whole stretch. Answers the offset reached.
    uint64_t settle(const Stretch& stretch)
    {
        FLIC_CHECK(stretch.begin() >= pixels_ && stretch.at() >= stretch.begin() && stretch.at() <= pixels_ + size_);
        const auto begin = static_cast<uint64_t>(stretch.begin() - pixels_);
        const auto reached = static_cast<uint64_t>(stretch.at() - pixels_);
        if (reached > begin) noteChange(begin, reached - begin);
        return reached;
    }

    // The fast path over consecutive records, one a row, rows going down: each is admitted
    // at its row's start as admit() would admit it, and the writes of them all are noted as
    // changed once, when settle() takes them back. Every write lies between the first row's
    // start and the furthest point a record's writes reached.
    class Rows {
    public:
        [[nodiscard]] bool admit(uint32_t items, uint32_t share, Stretch& stretch) const
        {
            const uint64_t reserved = uint64_t{items} * share;
            const auto room = static_cast<uint64_t>(end_ - row_);
            if (room < reserved) return false;
            stretch = Stretch(row_, room - reserved, end_);
            return true;
        }
        // How many of the next `count` rows have room for the row and `after` bytes past it,
        // so that they can be written from row() on to there with no check, row by row.
        [[nodiscard]] uint32_t admitRows(uint32_t count, uint32_t after) const
        {
            const auto room = static_cast<uint64_t>(end_ - row_);
            if (rowLength_ == 0 || room < after) return 0;
            const auto rows = static_cast<uint32_t>(std::min<uint64_t>(count, (room - after) / rowLength_));
            FLIC_CHECK(uint64_t{rows} * rowLength_ + after <= room);
            return rows;
        }
        uint8_t* row() const { return row_; }
        // From `at` in a row that admitRows admitted: a stretch with no spare, whose writes may
        // pass the row's end by the `after` bytes admitRows found room for and no more.
        Stretch overshootStretch(uint8_t* at) const { return Stretch(at, 0, end_); }
        // A record's writes are done and reached `at`.
        void taken(const uint8_t* at) { reached_ = std::max(reached_, at); }
        void nextRow() { row_ += rowLength_; }
        // Moves down n rows, or answers false and stays when that reaches the bottom.
        [[nodiscard]] bool down(uint64_t n)
        {
            if (n * rowLength_ >= static_cast<uint64_t>(end_ - row_)) return false;
            row_ += n * rowLength_;
            return true;
        }
        // Whether the current row is past the last: the picture's bottom.
        bool atBottom() const { return row_ == end_; }
        // A point in the picture as an offset, for the exact path and the clipping writes.
        uint64_t offset(const uint8_t* at) const { return static_cast<uint64_t>(at - pixels_); }
        uint64_t rowOffset() const { return offset(row_); }

    private:
        friend class Picture;
        Rows(const uint8_t* pixels, uint8_t* row, const uint8_t* end, uint32_t rowLength)
            : row_(row), end_(end), pixels_(pixels), begin_(row), reached_(row), rowLength_(rowLength)
        {
        }
        uint8_t* row_;
        const uint8_t* end_;
        const uint8_t* pixels_;
        const uint8_t* begin_;
        const uint8_t* reached_;
        uint32_t rowLength_;
    };
    // From the start of row on; row <= rows().
    Rows rowsFrom(uint64_t row) { return Rows(pixels_, pixels_ + rowStart(row), pixels_ + size_, rowLength_); }
    void settle(const Rows& rows)
    {
        FLIC_CHECK(rows.begin_ >= pixels_ && rows.reached_ <= pixels_ + size_ && rows.row_ <= pixels_ + size_);
        if (rows.reached_ > rows.begin_) noteChange(rows.offset(rows.begin_), static_cast<uint64_t>(rows.reached_ - rows.begin_));
    }

    // The pair (first, second) `pairs` times from offset on, first byte at the lower address.
    void fillPairs(uint64_t offset, uint8_t first, uint8_t second, uint64_t pairs)
    {
        const uint64_t count = clip(offset, 2 * pairs);
        if (count == 0) return;
        noteChange(offset, count);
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
    void noteChange(uint64_t offset, uint64_t count)
    {
        if (offset < changedBegin_) changedBegin_ = offset;
        if (offset + count > changedEnd_) changedEnd_ = offset + count;
    }

    uint32_t admitFewer(uint64_t offset, uint32_t items, uint32_t share, Stretch& stretch) const
    {
        const uint64_t room = offset < size_ ? size_ - offset : 0;
        const auto count = static_cast<uint32_t>(std::min<uint64_t>(items, room / share));
        stretch = Stretch(pixels_ + std::min(offset, size_), room - uint64_t{count} * share, pixels_ + size_);
        return count;
    }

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
    uint64_t changedBegin_ = UINT64_MAX;  // the bytes written since the target was all 0;
    uint64_t changedEnd_ = 0;             // none while begin is past end
};

}  // namespace flicmodule
