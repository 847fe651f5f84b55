// The decoders of the chunk kinds. Each takes bytes only through ChunkInput and writes
// only through Picture, so none of them can reach outside the input or its target.
#pragma once

#include <cstdint>
#include <optional>

#include "chunks/chunk_input.h"
#include "chunks/picture.h"

namespace flicmodule {

// Where a postage stamp goes and what XLAT256 translates: the served pictures, which decide
// whether a stamp of that size replaces the one there.
class StampTarget {
public:
    // A new, cleared stamp as the target of its decoder; none when the chunk is to be skipped.
    virtual std::optional<Picture> replaceStamp(uint16_t width, uint16_t height) = 0;
    virtual const uint8_t* picturePixels() const = 0;
    virtual uint64_t pictureSize() const = 0;

protected:
    ~StampTarget() = default;
};

// BLACK: the whole picture becomes index 0.
void decodeBlack(Picture& picture);
// BYTE_RUN rows, into a picture or a postage stamp.
void decodeByteRunRows(ChunkInput input, Picture& target);
// FLI_COPY rows, into a picture or a postage stamp.
void decodeCopyRows(ChunkInput input, Picture& target);
// COLOR_256 (eightBitLevels) and COLOR_64 into the 768-byte palette.
void decodePalette(ChunkInput input, Picture& palette, bool eightBitLevels);
void decodeDeltaFli(ChunkInput input, Picture& picture);
void decodeDeltaFlc(ChunkInput input, Picture& picture);
// PSTAMP: replaces the served postage stamp, translating the picture for XLAT256.
void decodePostageStamp(ChunkInput input, StampTarget& pictures);

}  // namespace flicmodule
