// DELTA_FLC from a recorded stream, by the module's decoder or by checked takes alone.
#include "tests/module/delta_flc_on_stream.h"

#include <gtest/gtest.h>

#include <utility>

#include "chunks/chunk_decoders.h"
#include "chunks/input_buffer.h"
#include "testkit/memory_stream.h"

using namespace flicmodule;

namespace flictest {

namespace {

// DELTA_FLC the plainest way through the module's own input: every take checked, a row start
// at each group, every write clipped. What it asks of the stream is what the decoder must ask.
void checkedDeltaFlc(ChunkInput input, Bytes& picture, uint32_t width, uint32_t height)
{
    auto put = [&](uint64_t at, uint8_t value) {
        if (at < picture.size()) picture[at] = value;
    };
    uint16_t groups;
    if (!input.word(groups)) return;
    uint64_t row = 0;
    for (uint32_t group = 0; group < groups; ++group, ++row) {
        if (row >= height) return;
        input.rowStart();
        uint16_t w;
        for (;;) {
            if (!input.word(w)) return;
            if (w >= 0xC000) {
                row += 0x10000u - w;
                if (row >= height) return;
            } else if (w >= 0x8000) {
                if (width != 0) put(row * width + width - 1, static_cast<uint8_t>(w));
            } else {
                break;
            }
        }
        uint64_t at = row * width;
        for (uint32_t p = 0; p < w; ++p) {
            const uint8_t* head = input.bytes(2);
            if (head == nullptr) return;
            at += head[0];
            const uint32_t count = head[1];
            const uint32_t length = count < 0x80 ? 2 * count : 2;
            const uint8_t* data = input.bytes(length);
            if (data == nullptr) return;
            for (uint32_t i = 0; i < (count < 0x80 ? length : 2 * (0x100 - count)); ++i) put(at++, data[i % length]);
        }
    }
}

}  // namespace

StreamRun deltaFlcOnStream(const Bytes& data, uint32_t chunkSize, Bytes picture, uint32_t width, uint32_t height, bool checked)
{
    MemoryStream stream(data);
    InputBuffer buffer(&stream);
    EXPECT_TRUE(buffer.allocate());
    buffer.setRowLength(width);
    buffer.startChunk(chunkSize, true);
    StreamRun run{{}, std::move(picture)};
    if (checked) {
        checkedDeltaFlc(ChunkInput(buffer), run.picture, width, height);
    } else {
        Picture target(run.picture.data(), width, height);
        decodeDeltaFlc(ChunkInput(buffer), target);
    }
    run.log = stream.log();
    return run;
}

}  // namespace flictest
