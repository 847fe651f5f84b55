/*
 * Overwrites or reads little-endian numbers at a byte offset in a buffer, without changing its
 * length. The patch functions work in place and the withPatch ones on a copy; all go through
 * requireRange before touching a byte, so a rejected patch leaves the buffer as it was.
 */
#include "testkit/patch.h"

#include <stdexcept>
#include <string>

namespace flictest {

namespace {

void requireRange(const Bytes& bytes, size_t offset, size_t width)
{
    // Written without offset + width, which could overflow; the first test keeps the subtraction
    // from wrapping. In 128 bytes, offset 126 leaves 2, too few for a width of 4.
    if (offset > bytes.size() || bytes.size() - offset < width) {
        throw std::out_of_range("patch: " + std::to_string(width) + " bytes at offset " + std::to_string(offset) + " lie outside " +
                                std::to_string(bytes.size()) + " bytes");
    }
}

}  // namespace

void patch8(Bytes& bytes, size_t offset, uint8_t value)
{
    requireRange(bytes, offset, 1);
    bytes[offset] = value;
}

void patch16(Bytes& bytes, size_t offset, uint16_t value)
{
    requireRange(bytes, offset, 2);
    bytes[offset] = static_cast<uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void patch32(Bytes& bytes, size_t offset, uint32_t value)
{
    requireRange(bytes, offset, 4);
    for (size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
}

// Taking the buffer by value leaves an lvalue argument unchanged, so one base file can yield many
// variants.
Bytes withPatch8(Bytes bytes, size_t offset, uint8_t value)
{
    patch8(bytes, offset, value);
    return bytes;
}

Bytes withPatch16(Bytes bytes, size_t offset, uint16_t value)
{
    patch16(bytes, offset, value);
    return bytes;
}

Bytes withPatch32(Bytes bytes, size_t offset, uint32_t value)
{
    patch32(bytes, offset, value);
    return bytes;
}

uint8_t read8(const Bytes& bytes, size_t offset)
{
    requireRange(bytes, offset, 1);
    return bytes[offset];
}

uint16_t read16(const Bytes& bytes, size_t offset)
{
    requireRange(bytes, offset, 2);
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

uint32_t read32(const Bytes& bytes, size_t offset)
{
    requireRange(bytes, offset, 4);
    uint32_t value = 0;
    // Widened before the shift: a byte of 0x80 or more moved up by 24 would not fit in a signed
    // int.
    for (size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(bytes[offset + i]) << (8 * i);
    return value;
}

}  // namespace flictest
