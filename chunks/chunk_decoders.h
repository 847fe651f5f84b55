// The decoders of the chunk kinds. Each takes bytes only through ChunkInput and writes
// only through Picture, so none of them can reach outside the input or its target.
#pragma once

#include "chunks/picture.h"
#include "reader/chunk_input.h"
#include "reader/served_pictures.h"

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
void decodePostageStamp(ChunkInput input, ServedPictures& pictures);
