// An FLC or FLI file from frames of palette indices, written as they come: each frame is
// coded as the smallest of the chunk choices that every common reader decodes, against the
// picture before it. Only the first picture of the loop (or of each direction), the one
// before and the one being coded are held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace flicwrite {

using Bytes = std::vector<uint8_t>;

// Every refusal: a size, a count or a frame the file cannot hold. The text says which.
struct WriteError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Where the bytes go. The header is written first with a provisional content and written
// again, in place, when the file is finished.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void append(const uint8_t* data, size_t size) = 0;
    virtual void overwrite(uint64_t offset, const uint8_t* data, size_t size) = 0;
};

class MemorySink final : public ByteSink {
public:
    void append(const uint8_t* data, size_t size) override;
    void overwrite(uint64_t offset, const uint8_t* data, size_t size) override;
    Bytes bytes;
};

// Writes to an open file it does not own; failures throw WriteError naming `name`.
class FileSink final : public ByteSink {
public:
    FileSink(std::FILE* file, std::string name) : file_(file), name_(std::move(name)) {}
    void append(const uint8_t* data, size_t size) override;
    void overwrite(uint64_t offset, const uint8_t* data, size_t size) override;

private:
    std::FILE* file_;
    std::string name_;
};

// The game unit layout: `directions` runs of `framesPerDirection` frames, each run followed
// by its own ring record; the header fields from byte 96 describe it.
struct DirectionLayout {
    uint16_t directions = 0;
    uint16_t framesPerDirection = 0;
    uint16_t offsetX = 0, offsetY = 0;
    uint16_t canvasWidth = 0, canvasHeight = 0;
    uint16_t cycleMs = 0;
};

struct EncoderOptions {
    bool flc = true;
    uint32_t width = 0, height = 0;
    // The delay between frames. FLC stores whole milliseconds, FLI 1/70 s: the nearest is
    // stored and EncodeSummary says what it became.
    double delayMs = 0;
    // The pixel aspect; 0, 0: square, written 1:1 (0:0 without strictCompat).
    uint16_t aspectX = 0, aspectY = 0;
    bool ringFrame = true;
    // A postage stamp of frame 1 in frame 1, in the six-level colour cube readers serve.
    bool stamp = false;
    // Leave out the forms some readers mis-decode: a run count byte of 0x80, frames without
    // chunks, chunks under 10 bytes, an aspect of 0:0 and a delta in frame 1 (after a BLACK
    // chunk). Off, the file is a little smaller and still valid.
    bool strictCompat = true;
    std::optional<DirectionLayout> directions;
};

struct EncodeSummary {
    uint32_t frames = 0;        // as the header counts them
    uint64_t fileBytes = 0;     // the whole file
    uint64_t frameBytes = 0;    // the frame records, ring frames included
    uint32_t speed = 0;         // the header's speed field
    double storedDelayMs = 0;   // what a reader makes of it
    bool delayRounded = false;  // storedDelayMs differs from the delay asked for
    // Frames by the chunk that carries their picture (the ring frames included).
    uint32_t deltaFlc = 0, deltaFli = 0, byteRun = 0, copy = 0, black = 0, unchanged = 0;
};

// The largest picture written: a row must fit the 4096-byte block in which readers take a
// chunk, and hosts take no more than 4096 x 4096 pixels.
inline constexpr uint32_t MaxSide = 4096;
inline constexpr uint32_t MaxFrames = 65535;
inline constexpr size_t PaletteBytes = 768;

class Encoder {
public:
    // Throws WriteError for sizes or a layout the file cannot hold; nothing is written then.
    Encoder(ByteSink& sink, const EncoderOptions& options);
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // One frame: width * height indices, top row first, and 768 bytes of RGB palette. A delay
    // given with frame 1 replaces the options' one; a file has one delay, so a later frame
    // whose delay is stored differently is refused.
    void addFrame(const uint8_t* indices, size_t indexCount, const uint8_t* palette, size_t paletteSize,
                  std::optional<double> delayMs = std::nullopt);
    // Writes the ring frame and the final header. Throws for 0 frames or an unfinished layout.
    EncodeSummary finish();

    uint32_t framesAdded() const { return added_; }
    double storedDelayMs() const { return summary_.storedDelayMs; }

private:
    struct Picture {
        Bytes indices;
        Bytes palette;
    };
    void writeFrame(const Picture& next, const Picture* previous, bool withStamp);
    Bytes header() const;
    void takeDelay(double delayMs);

    ByteSink& sink_;
    EncoderOptions options_;
    EncodeSummary summary_;
    Picture loopStart_;  // the first picture of the loop (or of the current direction)
    Picture previous_;
    bool havePrevious_ = false;
    uint32_t added_ = 0;
    uint64_t written_ = 0;
    uint64_t frame2Offset_ = 0;
    bool finished_ = false;
};

// The header's speed field and what a reader makes of it, for a delay asked for.
struct StoredDelay {
    uint32_t speed = 0;
    double delayMs = 0;
};
StoredDelay storedDelay(bool flc, double delayMs);

}  // namespace flicwrite
