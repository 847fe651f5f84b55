// Little-endian edits of built files, for tests that damage or tweak one field.
#pragma once

#include <cstddef>
#include <cstdint>

#include "testkit/flic_writer.h"

namespace flictest {

// File header field offsets.
namespace HeaderField {
constexpr size_t Size = 0;
constexpr size_t Magic = 4;
constexpr size_t Frames = 6;
constexpr size_t Width = 8;
constexpr size_t Height = 10;
constexpr size_t Depth = 12;
constexpr size_t Flags = 14;
constexpr size_t Speed = 16;
constexpr size_t AspectX = 38;
constexpr size_t AspectY = 40;
constexpr size_t Oframe1 = 80;
constexpr size_t Oframe2 = 84;
}  // namespace HeaderField

// Offsets inside a frame header, from the frame's first byte.
namespace FrameField {
constexpr size_t Size = 0;
constexpr size_t Type = 4;
constexpr size_t Chunks = 6;
}  // namespace FrameField

// Offsets inside a chunk header, from the chunk's first byte.
namespace ChunkField {
constexpr size_t Size = 0;
constexpr size_t Type = 4;
}  // namespace ChunkField

// Each throws std::out_of_range when the field does not lie wholly inside bytes:
// a helper writing out of range is a bug in the test, not a case to test.
void patch8(Bytes& bytes, size_t offset, uint8_t value);
void patch16(Bytes& bytes, size_t offset, uint16_t value);
void patch32(Bytes& bytes, size_t offset, uint32_t value);

Bytes withPatch8(Bytes bytes, size_t offset, uint8_t value);
Bytes withPatch16(Bytes bytes, size_t offset, uint16_t value);
Bytes withPatch32(Bytes bytes, size_t offset, uint32_t value);

uint8_t read8(const Bytes& bytes, size_t offset);
uint16_t read16(const Bytes& bytes, size_t offset);
uint32_t read32(const Bytes& bytes, size_t offset);

}  // namespace flictest
