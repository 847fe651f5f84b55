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

namespace flicmodule {

namespace {

// The most a packet takes from the input (a count byte and a literal of 128) and writes past
// the column it starts at (a literal of 128).
constexpr uint32_t LongestPacket = 1 + 128;
constexpr uint32_t LongestWrite = 128;

// Packets of a row on the fast path, from `in.at` on while the row is not full; the input's
// bytes end at `end`. Before the last LongestPacket of them a packet's worst case is
// buffered, and no packet there is checked; in the Tail, each is checked for its own length,
// and the first that is not all there is left to the exact path. The target has room for
// the row and a packet's overshoot after it, so the writes go to the row's overshoot
// stretch, which has no spare. Answers where they reached.
template <bool Tail>
[[gnu::always_inline]] inline uint8_t* decodeHeldPackets(ChunkInput::Held& in, const uint8_t* end, Stretch out, const uint8_t* rowEnd)
{
    const uint8_t* const last = end - (Tail ? 0 : LongestPacket);
    do {
        const uint8_t* packet = in.at;
        if (Tail && end - packet < 2) break;
        const uint32_t countByte = packet[0];
        if (countByte < 0x80) {
            // A run of 127 may be the first piece of a split one: see fillSplitRun.
            if (countByte == 127) break;
            const uint8_t value = packet[1];
            in.at = packet + 2;
            if (countByte <= Stretch::Width) {
                out.fillShort(value, countByte);
            } else {
                out.fillLong(value, countByte);
            }
        } else {
            const uint32_t length = 0x100 - countByte;
            if (Tail && static_cast<uint32_t>(end - packet) <= length) break;
            if (length < 4) {
                out.copyFewest(packet + 1, length);
            } else if (length <= Stretch::Width) {
                out.copyShort(packet + 1, length);
            } else {
                out.copyLong(packet + 1, length);
            }
            in.at = packet + 1 + length;
        }
    } while (out.at() < rowEnd && (Tail || in.at <= last));
    return out.at();
}

// A long run comes split at 127 into packets of one value, filled here at once (by the
// library when it is longer than Stretch::Longest) while its pieces start in the row, so
// within its overshoot. The packet at `in.at`, a run of 127 whose two bytes are buffered
// (before `end`), starts before `rowEnd`. Answers where the run ends.
uint8_t* fillSplitRun(ChunkInput::Held& in, const uint8_t* end, Stretch run, const uint8_t* rowEnd)
{
    const uint8_t* const out = run.at();
    const uint8_t value = in.at[1];
    uint32_t length = 127;
    in.at += 2;
    for (uint32_t piece = 127; piece == 127 && out + length < rowEnd && end - in.at >= 2 && in.at[0] - 1u < 127 && in.at[1] == value;
         in.at += 2) {
        piece = in.at[0];
        length += piece;
    }
    run.fillLong(value, length);
    return run.at();
}

// One packet on the exact path at `at`, every take and write checked. Answers the columns it
// covers, or -1 when the data end.
[[gnu::always_inline]] inline int32_t decodePacket(ChunkInput& input, Picture& target, uint64_t at)
{
    uint8_t countByte;
    if (!input.byte(countByte)) return -1;
    if (countByte < 0x80) {
        uint8_t value;
        if (!input.byte(value)) return -1;
        target.fill(at, value, countByte);
        return countByte;
    }
    const uint32_t length = 0x100 - countByte;
    const uint8_t* literal = input.bytes(length);
    if (literal == nullptr) return -1;
    target.copy(at, literal, length);
    return static_cast<int32_t>(length);
}

// The rows. Those with room after them for a packet's overshoot (a packet that starts in a
// row writes at most Overshoot bytes past its end) take packets on the fast path wherever the
// buffered input holds them, and `rows` keeps how far those reached; the rest, at the
// bottom, take the exact path.
[[gnu::always_inline]] inline void decodeRows(ChunkInput& input, Picture& target, Picture::Rows& rows)
{
    constexpr uint32_t Overshoot = LongestWrite - 1;
    const uint32_t rowLength = target.rowLength();
    const uint32_t roomyRows = rows.admitRows(target.rows(), Overshoot);
    uint32_t row = 0;
    for (; row < roomyRows; ++row, rows.nextRow()) {
        input.rowStart();
        uint8_t packetCount;
        if (!input.byte(packetCount)) return;
        uint8_t* const rowEnd = rows.row() + rowLength;
        uint8_t* out = rows.row();
        do {
            ChunkInput::Held held;
            const bool worstCaseHeld = input.hold(1, LongestPacket, held) == 1;
            const uint8_t* const end = held.at + held.spare() + (worstCaseHeld ? LongestPacket : 0);
            out = worstCaseHeld ? decodeHeldPackets<false>(held, end, rows.overshootStretch(out), rowEnd)
                                : decodeHeldPackets<true>(held, end, rows.overshootStretch(out), rowEnd);
            const bool splitRun = out < rowEnd && end - held.at >= 2 && held.at[0] == 127;
            if (splitRun) out = fillSplitRun(held, end, rows.overshootStretch(out), rowEnd);
            input.release(held);
            if (out >= rowEnd) break;
            if (splitRun) continue;
            const int32_t covered = decodePacket(input, target, rows.offset(out));
            if (covered < 0) {
                rows.taken(out);
                return;
            }
            out += covered;
        } while (out < rowEnd);
        rows.taken(out);
    }
    for (; row < target.rows(); ++row) {
        input.rowStart();
        uint8_t packetCount;
        if (!input.byte(packetCount)) return;
        for (uint64_t at = target.rowStart(row), column = 0; column < rowLength;) {
            const int32_t covered = decodePacket(input, target, at + column);
            if (covered < 0) return;
            column += static_cast<uint32_t>(covered);
        }
    }
}

}  // namespace

void decodeByteRunRows(ChunkInput input, Picture& target)
{
    Picture::Rows rows = target.rowsFrom(0);
    decodeRows(input, target, rows);
    target.settle(rows);
}

}  // namespace flicmodule
