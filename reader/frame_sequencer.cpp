// decodeFrame: one frame from nextFrameOffset, its chunks in file order, and where the
// next frame lies (through the ring frame, or back to frame 1).
#include <cstring>

#include "chunks/chunk_decoders.h"
#include "module/flic_reader.h"
#include "reader/flic_records.h"
#include "reader/input_buffer.h"

namespace {
// A BLACK chunk or a postage stamp costs a whole picture (a clear, a translation) for a few
// bytes of file; real frames carry one or two. Past this many in one frame they are skipped,
// so that a crafted frame of thousands cannot take hours.
constexpr uint32_t WholePictureChunksPerFrame = 16;

// A header read that comes back short leaves zeros behind it: a short frame header is then
// no frame, and a short chunk header a chunk too small to be one. Answers the bytes read.
template <size_t N>
int32_t readRecord(NeloStream* stream, uint8_t (&record)[N])
{
    std::memset(record, 0, N);
    return stream->read(record, static_cast<int32_t>(N));
}
}  // namespace

int32_t FlicReader::decodeFrame()
{
    const uint32_t framePosition = nextFrameOffset;
    stream->seek(framePosition, 0);
    uint8_t frameBytes[FrameHeader::Size];
    const int32_t frameBytesRead = readRecord(stream, frameBytes);
    // A one-frame file that ends after frame 1 has nothing more to show: the picture stays
    // frame 1's, as it would if a record stood there.
    if (frameBytesRead <= 0 && frameCount == 1 && secondFrameOffset != 0) return 1;
    const FrameHeader frame = FrameHeader::parse(frameBytes);
    if (frame.type != FrameType) return 0;

    uint32_t chunkPosition = framePosition + FrameHeader::Size;
    nextFrame += 1;
    if (nextFrame > frameCount) nextFrame = 1;

    if (secondFrameOffset == 0) {
        secondFrameOffset = firstFrameOffset + frame.size;
        nextFrameOffset = secondFrameOffset;
    } else if (frameCount == 1) {
        return 1;
    } else if (nextFrame == 2) {
        nextFrameOffset = secondFrameOffset;
    } else if (nextFrame == 1 && hasRingFrame == 0) {
        nextFrameOffset = firstFrameOffset;
    } else {
        nextFrameOffset = framePosition + frame.size;
    }

    Picture picture(image, stride, height);
    uint32_t wholePictureChunks = 0;
    for (uint32_t left = frame.chunks; left != 0; --left) {
        uint8_t chunkBytes[ChunkHeader::Size];
        readRecord(stream, chunkBytes);
        const ChunkHeader chunk = ChunkHeader::parse(chunkBytes);
        // Smaller than its own header it cannot be a chunk, and taken literally a size of 0
        // would decode the same bytes up to 65535 times.
        if (chunk.size < ChunkHeader::Size) break;

        startChunkInput(chunk.size - ChunkHeader::Size);
        ChunkInput input(*this);
        switch (chunk.type) {
        case ChunkType::Color256:
        case ChunkType::Color64: {
            Picture colours(palette, 3 * 256, 1);
            decodePalette(input, colours, chunk.type == ChunkType::Color256);
            break;
        }
        case ChunkType::DeltaFlc: decodeDeltaFlc(input, picture); break;
        case ChunkType::DeltaFli: decodeDeltaFli(input, picture); break;
        case ChunkType::Black:
            if (++wholePictureChunks <= WholePictureChunksPerFrame) decodeBlack(picture);
            break;
        case ChunkType::ByteRun: decodeByteRun(image, static_cast<int32_t>(stride), static_cast<int32_t>(height)); break;
        case ChunkType::FliCopy: decodeCopyRows(input, picture); break;
        case ChunkType::PStamp:
            if (++wholePictureChunks <= WholePictureChunksPerFrame) decodePostageStamp(*this, input);
            break;
        default: break;
        }

        // A size that wraps past 4 GB would lead back to chunks already decoded, and the walk
        // could go round them until its count ran out.
        const uint32_t nextChunk = chunkPosition + chunk.size;
        if (nextChunk < chunkPosition) break;
        chunkPosition = nextChunk;
        stream->seek(chunkPosition, 0);
    }
    return 1;
}
