// BYTE_RUN (type 15), also the BYTE_RUN postage stamp.
//
//   one record per row, back to back, no length field:
//     u8  packet count      ignored: the row is decoded until it is full
//     packets until the row is full, each:
//       i8 n > 0   u8 value       value written n times
//       i8 n = 0   u8 value       writes nothing
//       i8 n < 0   -n bytes       copied as they stand (0x80 copies 128)
//
// A run that passes the row's end runs on into the next row, whose own packets then
// overwrite it; Picture cuts whatever would pass the target's end.
#include "chunks/chunk_decoders.h"

void decodeByteRunRows(ChunkInput input, Picture& target)
{
    const uint32_t rowLength = target.rowLength();
    for (uint32_t row = 0; row < target.rows(); ++row) {
        input.rowStart();
        uint8_t packetCount;
        if (!input.byte(packetCount)) return;
        uint64_t at = target.rowStart(row);
        for (uint32_t column = 0; column < rowLength;) {
            uint8_t countByte;
            if (!input.byte(countByte)) return;
            const int count = static_cast<int8_t>(countByte);
            if (count >= 0) {
                uint8_t value;
                if (!input.byte(value)) return;
                uint32_t length = static_cast<uint32_t>(count);
                // A long run comes split at 127 into packets of one value: fill it once.
                while (length % 127 == 0 && length != 0 && column + length < rowLength) {
                    const uint8_t* next = input.peek(2);
                    if (next == nullptr || static_cast<int8_t>(next[0]) <= 0 || next[1] != value) break;
                    length += next[0];
                    input.skip(2);
                }
                target.fill(at + column, value, length);
                column += length;
            } else {
                const uint32_t length = static_cast<uint32_t>(-count);
                const uint8_t* literal = input.bytes(length);
                if (literal == nullptr) return;
                target.copy(at + column, literal, length);
                column += length;
            }
        }
    }
}
