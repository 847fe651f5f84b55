#include "reader/frame_sequencer.h"

#include <algorithm>

#include "chunks/chunk_input.h"
#include "chunks/frame_chunks.h"
#include "reader/flic_records.h"

namespace flicmodule {

namespace {
// A chunk's first fill reads a whole buffer, past the chunk where it is shorter, and the walk
// seeks back to the next chunk; real frames have a handful of chunks. Past this many in one
// frame a fill takes no more than its chunk holds, so that a frame of thousands of tiny
// chunks reads its bytes about once instead of 4 KB for each.
constexpr uint32_t ChunksReadAheadPerFrame = 16;
// Positions are the stream's 32-bit ones; a frame's end is kept at 64 bits so that it cannot
// wrap round to an earlier frame, which would play the same bytes as frame after frame.
constexpr uint64_t FourGb = uint64_t{1} << 32;
}  // namespace

void FrameSequencer::start(uint32_t firstFrameOffset)
{
    nextFrame_ = 1;
    firstFrameOffset_ = firstFrameOffset;
    secondFrameOffset_ = 0;
    nextFrameOffset_ = firstFrameOffset_;
}

uint32_t FrameSequencer::readFrameHeader(InputBuffer& input, uint64_t position, FrameHeader& frame)
{
    // A short read leaves zeros and answers the bytes that came. A stream seeks only below
    // 4 GB, so past it nothing is read: the end of any file.
    uint8_t bytes[FrameHeader::Size] = {};
    uint32_t delivered = 0;
    if (position < FourGb) {
        input.seek(static_cast<uint32_t>(position));
        delivered = input.readRecord(bytes);
    }
    frame = FrameHeader::parse(bytes);
    return delivered;
}

int32_t FrameSequencer::decodeFrame(const FlicFacts& facts, InputBuffer& input, ServedPictures& pictures)
{
    uint64_t framePosition = nextFrameOffset_;
    FrameHeader frame;
    uint32_t frameBytesRead = readFrameHeader(input, framePosition, frame);
    // A one-frame file that ends after frame 1 has nothing more to show: the picture stays
    // frame 1's, as it would if a record stood there.
    if (frameBytesRead == 0 && facts.frameCount == 1 && secondFrameOffset_ != 0) return 1;
    // Writers that leave oframe1 at 0 may still put a prefix record before frame 1; frame 1
    // is the record after it. Until frame 2 is known, the position is frame 1's, a 32-bit one.
    if (secondFrameOffset_ == 0 &&
        flicformat::isPrefixBeforeFirstFrame(frame.type, frame.size, static_cast<uint32_t>(framePosition))) {
        framePosition += frame.size;
        frameBytesRead = readFrameHeader(input, framePosition, frame);
        // Only read below 4 GB can it be a frame.
        if (frame.type == FrameType) firstFrameOffset_ = static_cast<uint32_t>(framePosition);
    }
    // A header cut short is no frame, even when its size and type arrived. Smaller than its
    // own header it cannot be a frame, and taken literally a size of 0 would show the same
    // frame for ever.
    if (frameBytesRead < FrameHeader::Size || frame.type != FrameType || frame.size < FrameHeader::Size) return 0;

    nextFrame_ += 1;
    if (nextFrame_ > facts.frameCount) nextFrame_ = 1;

    if (secondFrameOffset_ == 0) {
        secondFrameOffset_ = uint64_t{firstFrameOffset_} + frame.size;
        nextFrameOffset_ = secondFrameOffset_;
    } else if (facts.frameCount == 1) {
        return 1;
    } else if (nextFrame_ == 2) {
        nextFrameOffset_ = secondFrameOffset_;
    } else if (nextFrame_ == 1 && !facts.hasRingFrame) {
        nextFrameOffset_ = firstFrameOffset_;
    } else {
        nextFrameOffset_ = framePosition + frame.size;
    }

    // A frame's chunks lie within the frame (and positions within the 4 GB a stream can seek
    // to): the walk ends at the frame's end whatever the chunk count says. Walking on, a frame
    // would read the frames after it as its chunks, and each of them would do the same.
    const uint64_t frameEnd = std::min(framePosition + frame.size, FourGb);
    uint64_t chunkPosition = framePosition + FrameHeader::Size;
    FrameChunks chunks(pictures.picture(), pictures.palette(), pictures);
    for (uint32_t index = 0; index != frame.chunks && chunkPosition + ChunkHeader::Size <= frameEnd; ++index) {
        // A short read leaves zeros: a short chunk header is then a chunk too small to be one.
        uint8_t chunkBytes[ChunkHeader::Size];
        input.readRecord(chunkBytes);
        const ChunkHeader chunk = ChunkHeader::parse(chunkBytes);
        // Smaller than its own header it cannot be a chunk, and taken literally a size of 0
        // would decode the same bytes up to 65535 times.
        if (chunk.size < ChunkHeader::Size) break;
        // A chunk that claims more than its frame holds ends with the frame.
        const auto size = static_cast<uint32_t>(std::min<uint64_t>(chunk.size, frameEnd - chunkPosition));

        input.startChunk(size - ChunkHeader::Size, index < ChunksReadAheadPerFrame);
        chunks.decode(chunk.type, ChunkInput(input), chunkPosition + size - framePosition);

        chunkPosition += size;
        // The 4 GB mark is the frame's end: a seek there would wrap back to the file's start.
        if (chunkPosition == frameEnd && frameEnd == FourGb) break;
        input.seek(static_cast<uint32_t>(chunkPosition));
    }
    return 1;
}

}  // namespace flicmodule
