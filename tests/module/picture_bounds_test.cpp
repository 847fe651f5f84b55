// The decoders straight onto a picture with guard bytes after it: near the bottom, packets
// after the longest skip write runs and literals of every long length, and rows end in a
// literal of 128, so that only the fast paths' room for them keeps the writes inside the
// picture. None may touch the guard, and the picture is what a whole file decodes to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "chunks/chunk_decoders.h"
#include "chunks/input_buffer.h"
#include "testkit/flic_writer.h"
#include "testkit/memory_stream.h"
#include "tests/module/decode_on_base.h"

using namespace flicmodule;

namespace {

using flictest::Bytes;
using flictest::put16;
using flictest::put8;

struct Shape {
    uint32_t width, height;
};

// The last two rows: two packets a row, each a skip of 255 and a literal, then a skip of 255
// and a run, of `length` bytes (pairs' bytes in DELTA_FLC).
Bytes farReachingDeltas(bool fli, Shape shape, uint32_t length)
{
    Bytes payload;
    const uint32_t first = shape.height - 2;
    if (fli) {
        put16(payload, static_cast<uint16_t>(first));
        put16(payload, 2);
    } else {
        put16(payload, 2);
        put16(payload, static_cast<uint16_t>(0x10000 - first));
    }
    const uint32_t count = fli ? length : length / 2;
    const uint32_t literal = fli ? std::min(length, 127u) : length;
    for (uint32_t row = 0; row < 2; ++row) {
        fli ? put8(payload, 4) : put16(payload, 4);
        for (uint32_t p = 0; p < 2; ++p) {
            put8(payload, 255);
            put8(payload, static_cast<uint8_t>(fli ? literal : count));
            for (uint32_t i = 0; i < literal; ++i) put8(payload, static_cast<uint8_t>(i + 1));
            put8(payload, 255);
            put8(payload, static_cast<uint8_t>(0x100 - count));
            put8(payload, 0x33);
            if (!fli) put8(payload, 0x34);
        }
    }
    payload.resize(payload.size() + 600, 0);  // that the worst case of every record is held
    return payload;
}

// Each row: runs up to its last column, then a literal of 128 from there.
Bytes byteRunRowsEndingLongest(Shape shape)
{
    Bytes payload;
    for (uint32_t row = 0; row < shape.height; ++row) {
        put8(payload, 0);
        for (uint32_t column = 0; column + 1 < shape.width;) {
            const uint32_t n = std::min(shape.width - 1 - column, 127u);
            put8(payload, static_cast<uint8_t>(n));
            put8(payload, static_cast<uint8_t>(row + column));
            column += n;
        }
        put8(payload, 0x80);
        for (uint32_t i = 0; i < 128; ++i) put8(payload, static_cast<uint8_t>(0xC0 + i));
    }
    return payload;
}

}  // namespace

TEST(PictureBounds, DecodersWriteNothingPastThePicture)
{
    constexpr uint32_t Guard = 4096;
    for (const Shape shape : {Shape{300, 3}, Shape{700, 4}, Shape{40, 30}, Shape{63, 4}, Shape{126, 3}}) {
        std::vector<std::pair<uint16_t, Bytes>> chunks{{flictest::ChunkType::ByteRun, byteRunRowsEndingLongest(shape)}};
        for (uint32_t length = 2; length <= 128; length += 2) {
            chunks.emplace_back(flictest::ChunkType::DeltaFli, farReachingDeltas(true, shape, length));
            chunks.emplace_back(flictest::ChunkType::DeltaFlc, farReachingDeltas(false, shape, 2 * length));
        }
        for (const auto& [type, payload] : chunks) {
            flictest::MemoryStream stream(payload);
            InputBuffer buffer(&stream);
            ASSERT_TRUE(buffer.allocate());
            buffer.setRowLength(shape.width);
            buffer.startChunk(static_cast<uint32_t>(payload.size()), true);
            const size_t size = size_t{shape.width} * shape.height;
            Bytes memory = flictest::basePicture(shape.width, shape.height);
            memory.resize(size + Guard, 0xEE);
            Picture target(memory.data(), shape.width, shape.height);
            if (type == flictest::ChunkType::ByteRun) decodeByteRunRows(ChunkInput(buffer), target);
            if (type == flictest::ChunkType::DeltaFli) decodeDeltaFli(ChunkInput(buffer), target);
            if (type == flictest::ChunkType::DeltaFlc) decodeDeltaFlc(ChunkInput(buffer), target);
            const std::string where = "type " + std::to_string(type) + ", " + std::to_string(shape.width) + "x" +
                                      std::to_string(shape.height) + ", " + std::to_string(payload.size()) + " bytes";
            ASSERT_EQ(Bytes(memory.begin() + static_cast<std::ptrdiff_t>(size), memory.end()), Bytes(Guard, 0xEE)) << where;
            memory.resize(size);
            ASSERT_EQ(memory, flictest::decodeOnBase(shape.width, shape.height, {flictest::chunk(type, payload)})) << where;
        }
    }
}
