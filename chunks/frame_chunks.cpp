// Which decoder a chunk goes to, and the caps per frame.
#include "chunks/frame_chunks.h"

namespace flicmodule {

namespace {
// A BLACK chunk clears what was drawn since the picture was last black, which a few bytes of
// file can spread over the whole picture; real frames carry one. Past this many in one frame
// they are skipped, so that a crafted frame of thousands cannot take hours.
constexpr uint32_t BlackChunksPerFrame = 16;
// The first BLACK of a frame clears whatever was drawn, a picture at most, as a real frame's
// one BLACK may. Later ones clear only while their clears stay within this many bytes for each
// byte of the frame up to them, so that a frame's writes follow its bytes and a file of many
// small frames cannot write 16 pictures for each.
constexpr uint64_t ClearedBytesPerFrameByte = 256;
// A postage stamp costs a translation of the whole picture; a frame carries one at most.
constexpr uint32_t StampsPerFrame = 1;
}  // namespace

void FrameChunks::decode(uint16_t type, ChunkInput input, uint64_t frameBytes)
{
    switch (type) {
    case ChunkType::Color256:
    case ChunkType::Color64: decodePalette(input, palette_, type == ChunkType::Color256); break;
    case ChunkType::DeltaFlc: decodeDeltaFlc(input, picture_); break;
    case ChunkType::DeltaFli: decodeDeltaFli(input, picture_); break;
    case ChunkType::Black: {
        if (++blackChunks_ > BlackChunksPerFrame) break;
        if (blackChunks_ > 1) {
            const uint64_t cost = picture_.changedBytes();
            if (clearedAfterFirst_ + cost > ClearedBytesPerFrameByte * frameBytes) break;
            clearedAfterFirst_ += cost;
        }
        decodeBlack(picture_);
        break;
    }
    case ChunkType::ByteRun: decodeByteRunRows(input, picture_); break;
    case ChunkType::FliCopy: decodeCopyRows(input, picture_); break;
    case ChunkType::PStamp:
        if (++stampChunks_ <= StampsPerFrame) decodePostageStamp(input, stamps_);
        break;
    default: break;
    }
}

}  // namespace flicmodule
