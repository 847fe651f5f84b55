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

void decodeDeltaFli(ChunkInput input, Picture& picture)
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
            const uint8_t* head = input.bytes(2);  // column skip, count
            if (head == nullptr) return;
            at += head[0];
            const int count = static_cast<int8_t>(head[1]);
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
