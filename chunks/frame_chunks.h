// The chunks of one frame, each handed to the decoder of its kind, with the caps that keep a
// crafted frame's work within its bytes.
#pragma once

#include <cstdint>

#include "chunks/chunk_decoders.h"
#include "chunks/chunk_input.h"
#include "chunks/picture.h"
#include "format/flic_format.h"

namespace flicmodule {

namespace ChunkType = flicformat::ChunkType;

// Made for one frame, on the frame's targets; other kinds of chunk are passed over.
class FrameChunks {
public:
    FrameChunks(Picture& picture, Picture palette, StampTarget& stamps) : picture_(picture), palette_(palette), stamps_(stamps) {}

    // A chunk of `type` whose payload `input` holds; `frameBytes` are the frame's bytes up to
    // this chunk's end.
    void decode(uint16_t type, ChunkInput input, uint64_t frameBytes);

private:
    Picture& picture_;
    Picture palette_;
    StampTarget& stamps_;
    uint32_t blackChunks_ = 0;
    uint32_t stampChunks_ = 0;
    uint64_t clearedAfterFirst_ = 0;
};

}  // namespace flicmodule
