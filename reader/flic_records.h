// The three records of the FLIC container, read from little-endian bytes field by field.
#pragma once

#include <cstdint>

#include "format/flic_format.h"

inline uint16_t loadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t loadLe32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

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

namespace ChunkType {
inline constexpr uint16_t Color256 = 4;
inline constexpr uint16_t DeltaFlc = 7;
inline constexpr uint16_t Color64 = 11;
inline constexpr uint16_t DeltaFli = 12;
inline constexpr uint16_t Black = 13;
inline constexpr uint16_t ByteRun = 15;
inline constexpr uint16_t FliCopy = 16;
inline constexpr uint16_t PStamp = 18;
}  // namespace ChunkType
