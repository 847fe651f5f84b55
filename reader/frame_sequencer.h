// The walk over frames: where the next frame lies and what its number is, and the walk over
// one frame's chunks in file order, each handed to FrameChunks.
#pragma once

#include <cstdint>

#include "chunks/input_buffer.h"
#include "reader/flic_facts.h"
#include "reader/flic_records.h"
#include "reader/served_pictures.h"

namespace flicmodule {

class FrameSequencer {
public:
    // Frame 1, where the header puts it, is next.
    void start(uint32_t firstFrameOffset);

    // Decodes the frame at nextFrameOffset into the pictures and moves on to the next one
    // (through the ring frame, or back to frame 1). Answers 0 when no frame stands there.
    int32_t decodeFrame(const FlicFacts& facts, InputBuffer& input, ServedPictures& pictures);

    uint32_t nextFrame() const { return nextFrame_; }
    // Where frame 1 lies: where the header says, or past a prefix record standing there.
    uint32_t firstFrameOffset() const { return firstFrameOffset_; }
    // At or past 4 GB where the frame before ends there: no frame stands there.
    uint64_t secondFrameOffset() const { return secondFrameOffset_; }
    uint64_t nextFrameOffset() const { return nextFrameOffset_; }
    // The number of the frame the last decode produced.
    uint32_t frameShown(const FlicFacts& facts) const { return nextFrame_ == 1 ? facts.frameCount : nextFrame_ - 1; }

private:
    // Reads the frame header at position; answers the bytes the stream delivered.
    static uint32_t readFrameHeader(InputBuffer& input, uint64_t position, FrameHeader& frame);

    uint32_t nextFrame_ = 1;
    uint32_t firstFrameOffset_ = 0;
    uint64_t secondFrameOffset_ = 0;
    uint64_t nextFrameOffset_ = 0;
};

}  // namespace flicmodule
