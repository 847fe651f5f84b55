// The fast paths, and the delta decoders' packets in batches.
//
// Every decoder reads through ChunkInput and writes through Picture, and on three tiers:
//
// 1. Runs of whole records. ChunkInput::records gives the chunk's buffered bytes and `due`,
//    where a row start would read the stream; Picture::rowsFrom gives the rows. A DELTA_FLI
//    row record or DELTA_FLC row group begun before `due` is decoded with no check per
//    packet when Records::hold finds its packets' worst case (PacketInputShare each) buffered
//    and Rows::admit finds room for theirs (PacketPictureShare each) from its row to the
//    picture's end; the span changed is noted once for the run, by Picture::settle. A record
//    that does not fit is left to the tiers below, so the stream is read where it always was.
// 2. Batches (below): the packets a run left off, as many as ChunkInput::hold finds buffered
//    and Picture::admit finds room for from where the record stands.
// 3. The exact path: every take checked (ChunkInput::byte, bytes, word), every write clipped
//    (Picture::fill, copy, put, fillPairs), one packet at a time.
//
// On the first two tiers a packet of up to Stretch::Width bytes stays inside its shares. A
// longer one first takes its n - Width bytes over them from the spares, Held::takeLonger(n)
// for its input and Stretch::takeLonger(n) for its writes (each given the packet's full
// length), and goes to the exact path when they are not there. BYTE_RUN has no records of
// known length: Rows::admitRows admits the rows that have room after them for a packet's
// overshoot, ChunkInput::hold takes a packet unchecked while its worst case (a count byte
// and a literal of 128) is buffered, and the writes go to Rows::overshootStretch, which has
// no spare. Nothing held lies past the chunk's end and nothing admitted past the picture's,
// so a file's counts cannot move either way out of bounds; which tier decodes a packet never
// changes the result.
#pragma once

#include <cstdint>

#include "chunks/chunk_input.h"
#include "chunks/picture.h"

namespace flicmodule {

// A delta packet's worst case on the first two tiers: its head and a short literal of Width
// bytes in the input (a run's head and value are less); the longest skip and a short run of
// Width bytes in the picture.
inline constexpr uint32_t PacketInputShare = 2 + Stretch::Width;
inline constexpr uint32_t PacketPictureShare = 255 + Stretch::Width;

// HeldPackets(held, stretch, count) decodes count held and admitted packets and answers how
// many it left (a long one finding too little spare); Packet(input, picture, at) decodes one
// on the exact path and answers false when the data end. False when the data end.
template <auto HeldPackets, auto Packet>
bool decodePacketsInBatches(ChunkInput& input, Picture& picture, uint64_t at, uint32_t packets)
{
    for (uint32_t left = packets; left != 0;) {
        ChunkInput::Held held;
        Stretch stretch;
        const uint32_t batch = picture.admit(at, input.hold(left, PacketInputShare, held), PacketPictureShare, stretch);
        if (batch != 0) {
            const uint32_t undecoded = HeldPackets(held, stretch, batch);
            input.release(held);
            at = picture.settle(stretch);
            left -= batch - undecoded;
            if (undecoded == 0) continue;
        }
        if (!Packet(input, picture, at)) return false;
        --left;
    }
    return true;
}

}  // namespace flicmodule
