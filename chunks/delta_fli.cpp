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

namespace {

// A packet's worst case on the fast path: its head and a short literal of Width bytes in the
// input; the longest skip and a short run of Width bytes in the picture.
constexpr uint32_t InputShare = 2 + Stretch::Width;
constexpr uint32_t PictureShare = 255 + Stretch::Width;

// The packets of a row record that is held in the input and admitted by the picture for
// its worst case. Answers how many were decoded: all of them, unless a long packet finds too
// little spare, which the exact path then decodes from that packet on.
uint32_t decodeHeldPackets(ChunkInput::Held& in, Stretch& out, uint32_t packets)
{
    for (uint32_t left = packets; left != 0; --left) {
        const uint8_t* head = in.at;
        const uint32_t countByte = head[1];
        if (countByte <= Stretch::Width) {
            out.pass(head[0]);
            out.copyShort(head + 2, countByte);
            in.at = head + 2 + countByte;
        } else if (countByte >= 0x100 - Stretch::Width) {
            out.pass(head[0]);
            out.fillShort(head[2], 0x100 - countByte);
            in.at = head + 3;
        } else if (countByte < 0x80) {
            if (!in.takeLonger(countByte - Stretch::Width) || !out.takeLonger(countByte)) return packets - left;
            out.pass(head[0]);
            out.copyLong(head + 2, countByte);
            in.at = head + 2 + countByte;
        } else {
            if (!out.takeLonger(0x100 - countByte)) return packets - left;
            out.pass(head[0]);
            out.fillLong(head[2], 0x100 - countByte);
            in.at = head + 3;
        }
    }
    return packets;
}

// One packet on the exact path, every take and write checked. False when the data end.
[[gnu::always_inline]] inline bool decodePacket(ChunkInput& input, Picture& picture, uint64_t& at)
{
    const uint8_t* head = input.bytes(2);  // column skip, count
    if (head == nullptr) return false;
    at += head[0];
    const int count = static_cast<int8_t>(head[1]);
    if (count >= 0) {
        const uint8_t* literal = input.bytes(static_cast<uint32_t>(count));
        if (literal == nullptr) return false;
        picture.copy(at, literal, static_cast<uint32_t>(count));
        at += static_cast<uint32_t>(count);
    } else {
        uint8_t value;
        if (!input.byte(value)) return false;
        picture.fill(at, value, static_cast<uint32_t>(-count));
        at += static_cast<uint32_t>(-count);
    }
    return true;
}

}  // namespace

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
        // Packets go in batches whose worst case the buffer and the picture hold, and
        // one by one on the exact path where they do not.
        for (uint32_t packet = 0; packet < packets;) {
            ChunkInput::Held held;
            Stretch stretch;
            const uint32_t batch = picture.admit(at, input.hold(packets - packet, InputShare, held), PictureShare, stretch);
            if (batch != 0) {
                const uint32_t decoded = decodeHeldPackets(held, stretch, batch);
                input.release(held);
                at = picture.settle(stretch);
                packet += decoded;
                if (decoded == batch) continue;
            }
            if (!decodePacket(input, picture, at)) return;
            ++packet;
        }
    }
}
