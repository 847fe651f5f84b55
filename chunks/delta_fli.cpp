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
#include <algorithm>

#include "chunks/chunk_decoders.h"
#include "chunks/packet_batches.h"

namespace flicmodule {

namespace {

// The packets of a row record that is held in the input and admitted by the picture for
// its worst case. Answers how many are left undecoded: none, unless a long packet finds too
// little spare, which the exact path then decodes from that packet on.
[[gnu::always_inline]] inline uint32_t decodeHeldPackets(ChunkInput::Held& in, Stretch& out, uint32_t packets)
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
            if (!in.takeLonger(countByte) || !out.takeLonger(countByte)) return left;
            out.pass(head[0]);
            out.copyLong(head + 2, countByte);
            in.at = head + 2 + countByte;
        } else {
            if (!out.takeLonger(0x100 - countByte)) return left;
            out.pass(head[0]);
            out.fillLong(head[2], 0x100 - countByte);
            in.at = head + 3;
        }
    }
    return 0;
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

// Where decoding stands: the row of the record under way, the packets of it still to
// decode (0 between records) and where its next packet's skip counts from.
struct Place {
    uint64_t row;
    uint32_t packetsLeft;
    uint64_t at;
};

// Whole records, one after another, while the buffered input holds each one's worst case
// and the picture has room for it. Stops between records, or inside one whose long packet
// found too little spare, with `place` telling where.
void decodeHeldRecords(ChunkInput& input, Picture& picture, uint64_t endRow, Place& place)
{
    ChunkInput::Records in = input.records();
    Picture::Rows out = picture.rowsFrom(place.row);
    for (; place.row < endRow && in.at < in.due; ++place.row, out.nextRow()) {
        const uint32_t packets = in.at[0];
        Stretch stretch;
        if (!in.holds(1, packets, PacketInputShare) || !out.admit(packets, PacketPictureShare, stretch)) break;
        ChunkInput::Held held = in.hold(1, packets, PacketInputShare);
        const uint32_t undecoded = decodeHeldPackets(held, stretch, packets);
        in.at = held.at;
        out.taken(stretch.at());
        if (undecoded != 0) {
            place.packetsLeft = undecoded;
            place.at = out.offset(stretch.at());
            break;
        }
    }
    input.release(in);
    picture.settle(out);
}

}  // namespace

void decodeDeltaFli(ChunkInput input, Picture& picture)
{
    uint16_t firstRow, rowCount;
    if (!input.word(firstRow) || !input.word(rowCount)) return;
    const uint64_t endRow = std::min<uint64_t>(uint64_t{firstRow} + rowCount, picture.rows());
    Place place{firstRow, 0, 0};
    while (place.row < endRow) {
        decodeHeldRecords(input, picture, endRow, place);
        if (place.row >= endRow) return;
        if (place.packetsLeft == 0) {
            input.rowStart();
            uint8_t packets;
            if (!input.byte(packets)) return;
            place = Place{place.row, packets, picture.rowStart(place.row)};
        }
        if (!decodePacketsInBatches<decodeHeldPackets, decodePacket>(input, picture, place.at, place.packetsLeft)) return;
        place.packetsLeft = 0;
        ++place.row;
    }
}

}  // namespace flicmodule
