// The delta decoders' packets where a run of whole records or row groups left off: in
// batches whose worst case the buffer holds and the picture has room for, and one by one on
// the exact path where they do not.
#pragma once

#include <cstdint>

#include "chunks/picture.h"
#include "chunks/chunk_input.h"

namespace flicmodule {

// InputShare and PictureShare are a packet's worst case in the input and in the picture.
// HeldPackets(held, stretch, count) decodes count held and admitted packets and answers how
// many it left (a long one finding too little spare); Packet(input, picture, at) decodes one
// on the exact path and answers false when the data end. False when the data end.
template <uint32_t InputShare, uint32_t PictureShare, auto HeldPackets, auto Packet>
bool decodePacketsInBatches(ChunkInput& input, Picture& picture, uint64_t at, uint32_t packets)
{
    for (uint32_t left = packets; left != 0;) {
        ChunkInput::Held held;
        Stretch stretch;
        const uint32_t batch = picture.admit(at, input.hold(left, InputShare, held), PictureShare, stretch);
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
