// DELTA_FLC (type 7): word-oriented change to the previous picture.
//
//   u16 row count           groups that follow (rows skipped by skip words are not counted)
//   row groups, each: words until a packet count, then the packets
//     word 11xx xxxx xxxx xxxx   row skip: the current row moves down by -(int16)word
//     word 10xx xxxx xxxx xxxx   last byte: low byte stored in the row's last column
//     word 0xxx xxxx xxxx xxxx   packet count; the packets follow, then the group ends
//     packets, each:
//       u8 column skip          in bytes, counted from the end of the previous run
//       i8 n >= 0               n pairs (2n bytes) copied as they stand
//       i8 n < 0                one pair, written -n times, first byte at the lower column
//
// The row count is read unsigned. Rows only move down, so once the current row is at or
// below the picture's bottom nothing more can change and the chunk ends.
#include <algorithm>

#include "chunks/chunk_decoders.h"
#include "chunks/packet_batches.h"

namespace flicmodule {

namespace {

// The packets of a row group that are held in the input and admitted by the picture for
// their worst case. Answers how many are left undecoded: none, unless a long packet finds
// too little spare, which the exact path then decodes.
[[gnu::always_inline]] inline uint32_t decodeHeldPackets(ChunkInput::Held& in, Stretch& out, uint32_t packets)
{
    constexpr uint32_t ShortPairs = Stretch::Width / 2;
    for (uint32_t left = packets; left != 0; --left) {
        const uint8_t* head = in.at;
        const uint32_t countByte = head[1];
        if (countByte <= ShortPairs) [[likely]] {
            out.pass(head[0]);
            out.copyPairsShort(head + 2, 2 * countByte);
            in.at = head + 2 + 2 * countByte;
        } else if (countByte >= 0x100 - ShortPairs) {
            out.pass(head[0]);
            out.fillPairsShort(head + 2, 2 * (0x100 - countByte));
            in.at = head + 4;
        } else if (countByte < 0x80) {
            const uint32_t length = 2 * countByte;
            if (!in.takeLonger(length) || !out.takeLonger(length)) return left;
            out.pass(head[0]);
            out.copyLong(head + 2, length);
            in.at = head + 2 + length;
        } else {
            const uint32_t length = 2 * (0x100 - countByte);
            if (!out.takeLonger(length)) return left;
            out.pass(head[0]);
            out.fillPairsLong(head + 2, length);
            in.at = head + 4;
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
        const uint32_t length = 2 * static_cast<uint32_t>(count);
        const uint8_t* literal = input.bytes(length);
        if (literal == nullptr) return false;
        picture.copy(at, literal, length);
        at += length;
    } else {
        const uint8_t* pair = input.bytes(2);
        if (pair == nullptr) return false;
        picture.fillPairs(at, pair[0], pair[1], static_cast<uint32_t>(-count));
        at += 2 * static_cast<uint32_t>(-count);
    }
    return true;
}

// Where decoding stands: the row of the group under way, the groups still to decode, and of
// the group under way the packets still to decode (0 before its words) and where the next
// one's skip counts from.
struct Place {
    uint64_t row;
    uint32_t groupsLeft;
    uint32_t packetsLeft;
    uint64_t at;
};

// A group's words after its first on the fast path, the first being `word`, with `at` after
// it: row skips move `rows` down and last bytes are put, up to the packet count. Not held
// where the words run past the buffered bytes or a skip reaches the bottom: the exact path
// then decodes the group from its start. Rare in files, so kept out of the group loop's way,
// and given values, so that the loop's own stay in registers.
struct HeldWords {
    bool held;
    const uint8_t* at;  // the first packet's head
    Picture::Rows rows;
    uint32_t packets;
};
[[gnu::noinline]] HeldWords decodeHeldWords(const uint8_t* at, const uint8_t* end, Picture::Rows rows, Picture& picture, uint32_t word)
{
    const uint32_t rowLength = picture.rowLength();
    while (word >= 0x8000) {
        if (word >= 0xC000) {
            if (!rows.down(0x10000u - word)) break;
        } else if (rowLength != 0) {
            picture.put(rows.rowOffset() + rowLength - 1, static_cast<uint8_t>(word));
        }
        if (end - at < 2) break;
        word = loadLe16(at);
        at += 2;
    }
    return HeldWords{word < 0x8000, at, rows, word};
}

// Whole groups, one after another, while the buffered input holds each one's words and its
// packets' worst case and the picture has room for them. Stops between groups, or inside one
// whose long packet found too little spare, with `place` telling where.
void decodeHeldGroups(ChunkInput& input, Picture& picture, Place& place)
{
    // The count in a local, not in `place`: the pixel stores might alias it. The row is
    // where `out` stands.
    uint32_t groupsLeft = place.groupsLeft;
    ChunkInput::Records in = input.records();
    Picture::Rows out = picture.rowsFrom(place.row);
    // A group begun before this has its first word buffered.
    const uint8_t* const starts = in.buffered() < 2 ? in.at : std::min(in.due, in.end - 1);
    for (; groupsLeft != 0 && in.at < starts && !out.atBottom(); --groupsLeft, out.nextRow()) {
        uint32_t word = loadLe16(in.at);
        in.at += 2;
        if (word >= 0x8000) {
            const HeldWords words = decodeHeldWords(in.at, in.end, out, picture, word);
            if (!words.held) {
                // The exact path decodes this group from its first word: the read position
                // goes back over it, and `out` stays at the group's row, as the row skips
                // taken here are not kept. Its last-byte words are put once more there, which
                // leaves the same bytes: a put writes one byte of the word's own value.
                in.at -= 2;
                break;
            }
            in.at = words.at;
            out = words.rows;
            word = words.packets;
        }
        Stretch stretch;
        if (!in.holds(0, word, PacketInputShare) || !out.admit(word, PacketPictureShare, stretch)) {
            place.packetsLeft = word;
            place.at = out.rowOffset();
            break;
        }
        ChunkInput::Held held = in.hold(0, word, PacketInputShare);
        const uint32_t undecoded = decodeHeldPackets(held, stretch, word);
        in.at = held.at;
        out.taken(stretch.at());
        if (undecoded != 0) [[unlikely]] {
            place.packetsLeft = undecoded;
            place.at = out.offset(stretch.at());
            break;
        }
    }
    if (picture.rowLength() != 0) place.row = out.rowOffset() / picture.rowLength();
    place.groupsLeft = groupsLeft;
    input.release(in);
    picture.settle(out);
}

// A group's words on the exact path, from its start: row skips move `place` down, last bytes
// are put, and the packet count is left in place. False when the chunk ends in them or a
// skip passes the picture's bottom.
bool decodeWords(ChunkInput& input, Picture& picture, Place& place)
{
    const uint32_t rowLength = picture.rowLength();
    input.rowStart();
    uint16_t word;
    for (;;) {
        if (!input.word(word)) return false;
        if ((word & 0xC000) == 0xC000) {
            place.row += 0x10000u - word;
            if (place.row >= picture.rows()) return false;
        } else if ((word & 0xC000) == 0x8000) {
            if (rowLength != 0) picture.put(picture.rowStart(place.row) + rowLength - 1, static_cast<uint8_t>(word));
        } else {
            break;
        }
    }
    place.packetsLeft = word;
    place.at = picture.rowStart(place.row);
    return true;
}

}  // namespace

void decodeDeltaFlc(ChunkInput input, Picture& picture)
{
    uint16_t groups;
    if (!input.word(groups)) return;
    Place place{0, groups, 0, 0};
    while (place.groupsLeft != 0 && place.row < picture.rows()) {
        decodeHeldGroups(input, picture, place);
        if (place.groupsLeft == 0 || place.row >= picture.rows()) return;
        if (place.packetsLeft == 0 && !decodeWords(input, picture, place)) return;
        if (!decodePacketsInBatches<decodeHeldPackets, decodePacket>(input, picture, place.at, place.packetsLeft)) return;
        place.packetsLeft = 0;
        --place.groupsLeft;
        ++place.row;
    }
}

}  // namespace flicmodule
