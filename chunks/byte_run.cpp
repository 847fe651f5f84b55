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

namespace {

// The most a packet takes from the input (a count byte and a literal of 128) and writes past
// the column it starts at (a literal of 128).
constexpr uint32_t LongestPacket = 1 + 128;
constexpr uint32_t LongestWrite = 128;

// A long run comes split at 127 into packets of one value: answers the length of the whole,
// taking the packets after the first, so that it is filled once.
[[gnu::always_inline]] inline uint32_t mergedRun(ChunkInput& input, uint8_t value, uint32_t length, uint32_t column,
                                                 uint32_t rowLength)
{
    while (length % 127 == 0 && length != 0 && column + length < rowLength) {
        const uint8_t* next = input.peek(2);
        if (next == nullptr || static_cast<int8_t>(next[0]) <= 0 || next[1] != value) break;
        length += next[0];
        input.skip(2);
    }
    return length;
}

// The packets of a row whose stretch the target has admitted for the row and LongestWrite
// bytes after it: every packet starts inside the row, so it cannot write past the stretch.
// Each packet is taken whole while LongestPacket bytes are buffered. Answers the column
// reached; the exact path goes on from there when the buffered bytes run short.
[[gnu::always_inline]] inline uint32_t decodeAdmittedRow(ChunkInput& input, Stretch& out, uint32_t rowLength)
{
    uint32_t column = 0;
    while (column < rowLength) {
        const uint8_t* packet = input.peek(LongestPacket);
        if (packet == nullptr) break;
        const uint32_t countByte = packet[0];
        if (countByte < 0x80) {
            input.pass(2);
            // Only a run of 127 can be the start of a split one.
            const uint32_t length = countByte == 127 ? mergedRun(input, packet[1], countByte, column, rowLength) : countByte;
            if (length <= Stretch::Width) {
                out.fillShort(packet[1], length);
            } else {
                out.fillLong(packet[1], length);
            }
            column += length;
        } else {
            const uint32_t length = 0x100 - countByte;
            if (length <= Stretch::Width) {
                out.copyShort(packet + 1, length);
            } else {
                out.copyLong(packet + 1, length);
            }
            input.pass(1 + length);
            column += length;
        }
    }
    return column;
}

}  // namespace

void decodeByteRunRows(ChunkInput input, Picture& target)
{
    const uint32_t rowLength = target.rowLength();
    for (uint32_t row = 0; row < target.rows(); ++row) {
        input.rowStart();
        uint8_t packetCount;
        if (!input.byte(packetCount)) return;
        uint64_t at = target.rowStart(row);
        uint32_t column = 0;
        Stretch stretch;
        if (target.admit(at, 1, rowLength + LongestWrite, stretch) == 1) {
            column = decodeAdmittedRow(input, stretch, rowLength);
            target.settle(stretch);
        }
        while (column < rowLength) {
            uint8_t countByte;
            if (!input.byte(countByte)) return;
            const int count = static_cast<int8_t>(countByte);
            if (count >= 0) {
                uint8_t value;
                if (!input.byte(value)) return;
                const uint32_t length = mergedRun(input, value, static_cast<uint32_t>(count), column, rowLength);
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
