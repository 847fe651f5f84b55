// DELTA_FLI (type 12): byte-oriented change to the previous picture.
//
//   u16 first row
//   u16 row count         records for consecutive rows from the first row down
//   row records, each:
//     u8 packet count     0 leaves the row unchanged
//     packets, each:
//       u8 column skip    counted from the end of the previous run
//       i8 n >= 0         n bytes copied as they stand
//       i8 n < 0          u8 value, written -n times
//
// Rows at or below the picture's bottom can change nothing, so the chunk ends there.
#include "chunks/chunk_decoders.h"

void decodeDeltaFli(ChunkInput& input, Picture& picture)
{
    uint16_t firstRow, rowCount;
    if (!input.word(firstRow) || !input.word(rowCount)) return;
    for (uint32_t record = 0; record < rowCount; ++record) {
        const uint64_t row = uint64_t{firstRow} + record;
        if (row >= picture.rows()) return;
        input.rowStart();
        uint8_t packets;
        if (!input.byte(packets)) return;
        uint64_t at = picture.rowStart(row);
        for (uint32_t packet = 0; packet < packets; ++packet) {
            // While a whole packet (2 + 127 bytes at most) is buffered, no take could refill.
            ChunkInput::View buffered = input.view();
            for (; packet < packets && buffered.left() >= 2 + 127; ++packet) {
                at += *buffered.at++;
                const int count = static_cast<int8_t>(*buffered.at++);
                if (count >= 0) {
                    picture.copy(at, buffered.at, static_cast<uint32_t>(count));
                    buffered.at += count;
                    at += static_cast<uint32_t>(count);
                } else {
                    picture.fill(at, *buffered.at++, static_cast<uint32_t>(-count));
                    at += static_cast<uint32_t>(-count);
                }
            }
            input.taken(buffered);
            if (packet == packets) break;

            uint8_t skip, countByte;
            if (!input.byte(skip) || !input.byte(countByte)) return;
            at += skip;
            const int count = static_cast<int8_t>(countByte);
            if (count >= 0) {
                const uint8_t* literal = input.bytes(static_cast<uint32_t>(count));
                if (literal == nullptr) return;
                picture.copy(at, literal, static_cast<uint32_t>(count));
                at += static_cast<uint32_t>(count);
            } else {
                uint8_t value;
                if (!input.byte(value)) return;
                picture.fill(at, value, static_cast<uint32_t>(-count));
                at += static_cast<uint32_t>(-count);
            }
        }
    }
}
