// The reader object the host holds for one FLIC file: its state, its buffers and its stream.
#pragma once

#include <cstdint>

#include "host/nelo_file_reader.h"
#include "host/nelo_stream.h"

class FlicReader final : public NeloFileReader {
public:
    static constexpr uint32_t BufferSize = 4096;

    explicit FlicReader(NeloStream* stream);
    ~FlicReader() override;
    FlicReader(const FlicReader&) = delete;
    FlicReader& operator=(const FlicReader&) = delete;

    // Host interface.
    int32_t open(int32_t mode) override;
    int32_t close() override;
    int32_t resume() override;
    void suspend() override;
    int32_t advance(int32_t count) override;
    int32_t readRow(int32_t row, void* destination) override;
    int32_t getAttribute(uint32_t id, uintptr_t* value) override;
    int32_t setAttribute(uint32_t id, const uint32_t* value) override;

    // Shared by the frame sequencer and the decoders.
    void refillBuffer();
    void startChunkInput(uint32_t payloadSize);
    // Reads up to count bytes to buffer + available and keeps the chunk's end in step.
    void fillBuffer(uint32_t count);
    // Moves the unread bytes to the front of buffer and reads behind them up to target in all.
    void topUpBuffer(uint32_t target);
    // For a row longer than what was buffered at its start: a fresh fill, unless the stream
    // or the chunk has nothing more to give.
    void readOnWithinRow(uint32_t needed);
    int32_t decodeFrame();
    void decodeByteRun(uint8_t* target, int32_t rowLength, int32_t rowCount);

    // True once open has taken in a header and allocated the buffers.
    bool hasPicture() const { return image != nullptr; }

    // The fields below are written only by reader/ and chunks/; the chunk decoders
    // reach the input buffer only through ChunkInput and pixels only through Picture.
    uint8_t* buffer = nullptr;
    uint8_t* cursor = nullptr;
    uint8_t* image = nullptr;
    uint8_t* stamp = nullptr;
    uint8_t* palette = nullptr;
    uint8_t* stampPalette = nullptr;
    NeloStream* const stream;
    int32_t opened = 0;
    int32_t isFlc = 0;
    int32_t stampMode = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t stampWidth = 0;
    uint32_t stampHeight = 0;
    uint32_t frameDelay = 0;
    int32_t bitsPerPixel = 8;
    uint32_t frameCount = 0;
    uint32_t nextFrame = 0;
    uint32_t firstFrameOffset = 0;
    uint32_t secondFrameOffset = 0;
    uint32_t nextFrameOffset = 0;
    uint32_t stride = 0;
    int32_t hasRingFrame = 0;
    uint32_t available = 0;
    int32_t moreInput = 0;
    uint32_t aspectX = 0;
    uint32_t aspectY = 0;

    // The current chunk's end, as the input buffer sees it: payload bytes not yet read from
    // the stream, and unread bytes at the buffer's tail that lie past the chunk.
    uint32_t chunkPayloadUnread = 0;
    uint32_t bytesPastChunk = 0;

    // Set when open failed after the stream had opened: the reader then refuses everything.
    bool openFailed = false;

private:
    void releaseBuffers();
};
