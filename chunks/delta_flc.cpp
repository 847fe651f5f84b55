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
#include "chunks/chunk_decoders.h"

namespace {

// A packet's worst case on the fast path: its head and a short literal of Width bytes in the
// input; the longest skip and a short run of Width bytes in the picture.
constexpr uint32_t InputShare = 2 + Stretch::Width;
constexpr uint32_t PictureShare = 255 + Stretch::Width;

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
            out.copyShort(head + 2, 2 * countByte);
            in.at = head + 2 + 2 * countByte;
        } else if (countByte >= 0x100 - ShortPairs) {
            out.pass(head[0]);
            out.fillPairsShort(head + 2, 2 * (0x100 - countByte));
            in.at = head + 4;
        } else if (countByte < 0x80) {
            const uint32_t length = 2 * countByte;
            if (!in.takeLonger(length - Stretch::Width) || !out.takeLonger(length)) return left;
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

// A group's packets from `at` on, in batches whose worst case the buffer and the picture
// hold, and one by one on the exact path where they do not. False when the data end.
bool decodePackets(ChunkInput& input, Picture& picture, uint64_t at, uint32_t packets)
{
    for (uint32_t packet = 0; packet < packets;) {
        ChunkInput::Held held;
        Stretch stretch;
        const uint32_t batch = picture.admit(at, input.hold(packets - packet, InputShare, held), PictureShare, stretch);
        if (batch != 0) {
            const uint32_t undecoded = decodeHeldPackets(held, stretch, batch);
            input.release(held);
            at = picture.settle(stretch);
            packet += batch - undecoded;
            if (undecoded == 0) continue;
        }
        if (!decodePacket(input, picture, at)) return false;
        ++packet;
    }
    return true;
}

// One row group on the exact path, from its row start on. False when the chunk ends in it or
// its rows pass the picture's bottom.
bool decodeGroup(ChunkInput& input, Picture& picture, uint64_t& row)
{
    if (row >= picture.rows()) return false;
    const uint32_t rowLength = picture.rowLength();
    input.rowStart();
    uint16_t word;
    for (;;) {
        if (!input.word(word)) return false;
        if ((word & 0xC000) == 0xC000) {
            row += 0x10000u - word;
            if (row >= picture.rows()) return false;
        } else if ((word & 0xC000) == 0x8000) {
            if (rowLength != 0) picture.put(picture.rowStart(row) + rowLength - 1, static_cast<uint8_t>(word));
        } else {
            break;
        }
    }
    return decodePackets(input, picture, picture.rowStart(row), word);
}

// Where the fast path's words before a packet count left a group: held is false where they
// end first or a skip passes the picture's bottom, and the exact path then decodes the group
// from its start.
struct Words {
    bool held;
    const uint8_t* at;  // the first packet's head
    uint8_t* rowAt;     // the group's row
    uint32_t packets;
};

// The fast path's row skips and last bytes, rare in files: from the word just read before
// `at` on to the group's packet count.
[[gnu::noinline]] Words heldWords(const uint8_t* at, const uint8_t* end, uint32_t word, uint8_t* rowAt, uint8_t* pictureEnd,
                                  Picture& picture, uint8_t* pixels)
{
    const uint32_t rowLength = picture.rowLength();
    while (word >= 0x8000) {
        if (word >= 0xC000) {
            const uint64_t down = uint64_t{0x10000u - word} * rowLength;
            if (down >= static_cast<uint64_t>(pictureEnd - rowAt)) return Words{false, at, rowAt, 0};
            rowAt += down;
        } else {
            picture.put(static_cast<uint64_t>(rowAt - pixels) + rowLength - 1, static_cast<uint8_t>(word));
        }
        if (end - at < 2) return Words{false, at, rowAt, 0};
        word = loadLe16(at);
        at += 2;
    }
    return Words{true, at, rowAt, word};
}

// The fast path over row groups, from `row` on while each group is held in the input and
// fits the picture for its packets' worst case, and no row start is due to refill. Counts
// down `groups` for each it decodes; where it leaves one, the exact path decodes it, from its
// start (left in `row` and the input), or from its packets that did not fit. False when the
// chunk ends. The writes are noted as changed once, as one span.
bool decodeHeldGroups(ChunkInput& input, Picture& picture, uint64_t& row, uint32_t& groups)
{
    const uint32_t rowLength = picture.rowLength();
    if (rowLength == 0 || row >= picture.rows()) return true;
    // The whole picture, nothing reserved: each group's stretch is cut from it. Rows are
    // addressed by their first byte, which moves by whole rows and stays in the picture.
    Stretch whole;
    (void)picture.admit(0, 0, PictureShare, whole);
    uint8_t* const pixels = whole.begin();
    uint8_t* const pictureEnd = pixels + whole.spare();
    ChunkInput::Held all;
    (void)input.hold(0, InputShare, all);
    const uint8_t* at = all.at;
    const uint8_t* const end = all.at + all.spare;
    // A group that starts before this finds no refill due and its first word held.
    const uint8_t* const startsEnd = all.at + (all.spare < 2 ? 0 : std::min(input.takeableBeforeRefill(), all.spare - 1));
    uint8_t* rowAt = pixels + row * rowLength;
    uint8_t* const changedBegin = rowAt;
    uint8_t* changedEnd = rowAt;
    uint64_t resumeAt = 0;     // where the exact path takes up a group's packets, if it does
    uint32_t unfinished = 0;   // and how many
    uint32_t left = groups;
    for (; left != 0 && at < startsEnd && rowAt != pictureEnd; --left, rowAt += rowLength) {
        uint32_t word = loadLe16(at);
        if (word < 0x8000) {
            at += 2;
        } else {
            // Where the fast path leaves, the group's start is still in `at` and `rowAt`.
            const Words words = heldWords(at + 2, end, word, rowAt, pictureEnd, picture, pixels);
            if (!words.held) break;
            at = words.at;
            rowAt = words.rowAt;
            word = words.packets;
        }
        const auto buffered = static_cast<uint32_t>(end - at);
        const auto room = static_cast<uint64_t>(pictureEnd - rowAt);
        if (buffered < word * InputShare || room < word * PictureShare) {
            resumeAt = static_cast<uint64_t>(rowAt - pixels);
            unfinished = word;
            break;
        }
        ChunkInput::Held in{at, buffered - word * InputShare};
        Stretch out(rowAt, room - word * PictureShare);
        unfinished = decodeHeldPackets(in, out, word);
        at = in.at;
        changedEnd = std::max(changedEnd, out.at());
        if (unfinished != 0) {
            resumeAt = static_cast<uint64_t>(out.at() - pixels);
            break;
        }
    }
    groups = left;
    input.release(ChunkInput::Held{at, 0});
    row = static_cast<uint64_t>(rowAt - pixels) / rowLength;
    if (changedEnd != changedBegin) {
        Stretch changed(changedBegin, 0);
        changed.pass(static_cast<uint32_t>(changedEnd - changedBegin));
        picture.settle(changed);
    }
    if (unfinished == 0) return true;
    if (!decodePackets(input, picture, resumeAt, unfinished)) return false;
    --groups;
    ++row;
    return true;
}

}  // namespace

void decodeDeltaFlc(ChunkInput input, Picture& picture)
{
    uint16_t groups;
    if (!input.word(groups)) return;
    uint64_t row = 0;
    for (uint32_t left = groups; left != 0; --left, ++row) {
        if (!decodeHeldGroups(input, picture, row, left) || left == 0 || !decodeGroup(input, picture, row)) return;
    }
}
