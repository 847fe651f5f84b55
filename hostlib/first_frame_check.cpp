/*
 * Walks frame 1's record from the file header through its chunk headers and returns the first
 * defect found as text, or nothing. Each read seeks to an absolute offset first, so no step
 * depends on where an earlier one left the stream. Chunk bodies are not loaded; their last byte is
 * probed instead.
 */
#include "hostlib/first_frame_check.h"

#include <cstdint>

namespace flichost {

namespace {

constexpr uint32_t HeaderSize = 128;
constexpr uint32_t FrameHeaderSize = 16;
constexpr uint32_t ChunkHeaderSize = 6;
constexpr uint32_t FrameType = 0xF1FA;

uint32_t little16(const uint8_t* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8); }
uint32_t little32(const uint8_t* p) { return little16(p) | (little16(p + 2) << 16); }

bool readAt(NeloStream& stream, uint64_t position, uint8_t* destination, int32_t count)
{
    // seek takes 32 bits, so a larger position would be truncated by the cast and read from the
    // wrong place.
    if (position > UINT32_MAX) return false;
    stream.seek(static_cast<uint32_t>(position), 0);
    return stream.read(destination, count) == count;
}

// The file holds the byte just before end.
bool reaches(NeloStream& stream, uint64_t end)
{
    uint8_t byte = 0;
    return end == 0 || readAt(stream, end - 1, &byte, 1);
}

}  // namespace

std::optional<std::string> firstFrameProblem(NeloStream& stream)
{
    uint8_t header[HeaderSize];
    if (!readAt(stream, 0, header, HeaderSize)) return "the file header is cut short";
    const bool flc = little16(header + 4) == 0xAF12;
    const uint32_t oframe1 = little32(header + 80);
    // As the module does: an FLC without oframe1 has frame 1 right after the header.
    const uint64_t frameStart = flc && oframe1 != 0 ? oframe1 : HeaderSize;

    uint8_t frame[FrameHeaderSize];
    if (!readAt(stream, frameStart, frame, FrameHeaderSize)) return "frame 1 is cut short";
    const uint32_t frameSize = little32(frame);
    if (little16(frame + 4) != FrameType) return "frame 1 is not a frame record";
    if (frameSize < FrameHeaderSize) return "frame 1 is smaller than its own header";
    // Summed in 64 bits: a start of 0xFFFFFFF0 plus a size of 32 would wrap to 16 in 32 bits.
    const uint64_t frameEnd = frameStart + frameSize;

    const uint32_t chunks = little16(frame + 6);
    uint64_t at = frameStart + FrameHeaderSize;
    for (uint32_t index = 1; index <= chunks; ++index) {
        const std::string which = "chunk " + std::to_string(index) + " of frame 1";
        uint8_t chunk[ChunkHeaderSize];
        if (at + ChunkHeaderSize > frameEnd || !readAt(stream, at, chunk, ChunkHeaderSize))
            return which + " is cut short";
        const uint32_t chunkSize = little32(chunk);
        // A size of 0 would leave the walk standing on the same header for the next turn.
        if (chunkSize < ChunkHeaderSize) return which + " is smaller than its own header";
        if (at + chunkSize > frameEnd) return which + " runs past the end of its frame";
        // A chunk at 144 of 10 bytes ends at 154, so byte 153 is probed.
        if (!reaches(stream, at + chunkSize)) return which + " is cut short";
        at += chunkSize;
    }
    return std::nullopt;
}

}  // namespace flichost
