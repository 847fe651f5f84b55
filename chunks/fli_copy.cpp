// FLI_COPY (type 16), also the FLI_COPY postage stamp.
//
//   rows x rowLength bytes, top row first, uncoded
//
// The buffer is refilled at a row start only when the row is not all buffered. A row longer
// than the buffer (pictures wider than 4096) is copied in pieces as the stream delivers it.
#include <algorithm>

#include "chunks/chunk_decoders.h"

namespace flicmodule {

void decodeCopyRows(ChunkInput input, Picture& target)
{
    const uint32_t rowLength = target.rowLength();
    for (uint32_t row = 0; row < target.rows();) {
        input.rowStartIfShort(rowLength);
        // The rows that are all buffered go in one copy: the refill test passes over each.
        const uint32_t whole = rowLength == 0 ? 0 : std::min(target.rows() - row, input.buffered() / rowLength);
        if (whole > 1) {
            target.copy(target.rowStart(row), input.bytes(whole * rowLength), uint64_t{whole} * rowLength);
            row += whole;
            continue;
        }
        uint64_t at = target.rowStart(row);
        for (uint32_t left = rowLength; left != 0;) {
            const uint8_t* piece;
            const uint32_t got = input.some(left, piece);
            if (got == 0) return;
            target.copy(at, piece, got);
            at += got;
            left -= got;
        }
        ++row;
    }
}

}  // namespace flicmodule
