// The three records of the FLIC container, read from little-endian bytes field by field.
#pragma once

#include <cstdint>

#include "chunks/little_endian.h"
#include "format/flic_format.h"

namespace flicmodule {

inline constexpr uint16_t FliMagic = flicformat::FliMagic;
inline constexpr uint16_t FlcMagic = flicformat::FlcMagic;
inline constexpr uint16_t FrameType = flicformat::FrameType;
inline bool isFlicMagic(uint16_t magic) { return flicformat::isFlicMagic(magic); }

// File header, 128 bytes at offset 0. Only the fields the reader uses are kept.
struct FlicHeader {
    static constexpr uint32_t Size = flicformat::FileHeaderSize;
    uint32_t size;
    uint16_t magic;
    uint16_t frames;
    uint16_t width;
    uint16_t height;
    uint16_t depth;
    uint16_t flags;
    uint32_t speed;
    uint16_t aspectx;
    uint16_t aspecty;
    uint32_t oframe1;
    uint32_t oframe2;

    static FlicHeader parse(const uint8_t* bytes);
};

// Frame header, 16 bytes; the chunks follow it directly.
struct FrameHeader {
    static constexpr uint32_t Size = flicformat::FrameHeaderSize;
    uint32_t size;
    uint16_t type;
    uint16_t chunks;

    static FrameHeader parse(const uint8_t* bytes);
};

// Chunk header, 6 bytes; size counts the header too.
struct ChunkHeader {
    static constexpr uint32_t Size = flicformat::ChunkHeaderSize;
    uint32_t size;
    uint16_t type;

    static ChunkHeader parse(const uint8_t* bytes);
};

}  // namespace flicmodule
