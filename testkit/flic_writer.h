// Builds FLIC files in memory for tests, fuzz seeds and benchmarks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "format/flic_format.h"

namespace flictest {

using Bytes = std::vector<uint8_t>;

// The format's facts, as the reader and the hosts have them.
namespace ChunkType = flicformat::ChunkType;
using flicformat::FlcMagic;
using flicformat::FliMagic;
using flicformat::FrameType;
using flicformat::PrefixType;  // a record some writers put before frame 1
constexpr uint16_t RingFlags = flicformat::RingFrameFlags;
constexpr size_t FlicHeaderSize = flicformat::FileHeaderSize;
constexpr size_t FrameHeaderSize = flicformat::FrameHeaderSize;
constexpr size_t ChunkHeaderSize = flicformat::ChunkHeaderSize;

// Little-endian appenders, byte by byte.
void put8(Bytes& out, uint8_t value);
void put16(Bytes& out, uint16_t value);
void put32(Bytes& out, uint32_t value);
void append(Bytes& out, const Bytes& more);

// A whole chunk: 6-byte header (size = 6 + payload.size(), type) + payload.
// sizeOverride writes that size instead; the payload is written in full either way.
Bytes chunk(uint16_t type, const Bytes& payload, std::optional<uint32_t> sizeOverride = std::nullopt);

// Payload encoders (payload only, no chunk header). Pixels are row-major, width * height bytes.
// Each throws std::invalid_argument when the pictures do not have width * height bytes.

// Replicate packets for runs of 3 or more equal bytes, literal packets otherwise; no run
// crosses a row end.
Bytes byteRunPayload(const Bytes& pixels, uint32_t width, uint32_t height);
// Literal packets only (up to 128 bytes each).
Bytes byteRunPayloadLiteralOnly(const Bytes& pixels, uint32_t width, uint32_t height);
Bytes fliCopyPayload(const Bytes& pixels);
// Covers the rows from the first to the last changed one; an unchanged picture gives row count 0.
// Throws std::invalid_argument when a row cannot be expressed in 255 packets.
Bytes deltaFliPayload(const Bytes& previous, const Bytes& next, uint32_t width, uint32_t height);
// Pairs cover the even-width part of each row; the last pixel of an odd-width row travels in a
// last-byte word. Unchanged rows become row-skip words; trailing unchanged rows are left out.
Bytes deltaFlcPayload(const Bytes& previous, const Bytes& next, uint32_t width, uint32_t height);

// One palette packet. 256 colours are written with count byte 0; an empty run is rejected
// because no count byte can say "none".
struct PaletteRun {
    uint8_t skip = 0;
    std::vector<std::array<uint8_t, 3>> colours;
};
// Packet-count word, then the packets; the same layout serves COLOR_256 and COLOR_64
// (the caller scales the values).
Bytes colorPayload(const std::vector<PaletteRun>& runs);
// One packet: skip 0, count 0 (= 256), the 768 bytes as given.
Bytes fullPalettePayload(const Bytes& rgb768);
// Like fullPalettePayload with every component shifted right by two, for COLOR_64.
Bytes color64FromRgb(const Bytes& rgb768);

// Postage stamp payloads (payload of a PSTAMP chunk): height, width, translation word (1),
// inner size (6 + data.size()), inner type, data.
Bytes stampPayload(uint16_t height, uint16_t width, uint16_t innerType, const Bytes& data);
Bytes stampByteRunPayload(const Bytes& pixels, uint16_t width, uint16_t height);  // inner type 15
Bytes stampCopyPayload(const Bytes& pixels, uint16_t width, uint16_t height);     // inner type 16
Bytes stampXlatPayload(uint16_t width, uint16_t height, const Bytes& table256);   // inner type 18

struct Frame {
    Frame() = default;
    // Frame{{chunk(...), chunk(...)}} without naming the overrides.
    explicit Frame(std::vector<Bytes> frameChunks) : chunks(std::move(frameChunks)) {}

    std::vector<Bytes> chunks;  // whole chunks, e.g. from chunk()
    uint16_t type = FrameType;
    std::optional<uint16_t> chunkCountOverride;  // default: chunks.size()
    std::optional<uint32_t> sizeOverride;        // default: 16 + bytes of all chunks

    uint32_t byteSize() const;  // bytes actually written, whatever sizeOverride says
    Bytes build() const;
};

// A prefix record of no chunks (16 bytes), as some writers put before frame 1.
Bytes emptyPrefixRecord();

struct FlicFile {
    bool flc = true;
    uint16_t width = 8, height = 8, depth = 8, flags = 0, aspectX = 1, aspectY = 1;
    uint32_t speed = 0;
    std::optional<uint16_t> frameCountOverride;  // default: frames.size()
    std::optional<uint32_t> oframe1Override;     // default FLC: 128 + prefix.size(); FLI: 128
    Bytes prefix;                                // raw bytes between header and frame 1
    std::vector<Frame> frames;
    std::optional<Frame> ring;  // written after the last frame; if set and flags == 0, flags becomes 3
    Bytes trailer;              // raw bytes after everything
    // 16-bit values put into the header at these byte offsets, over what the fields above wrote.
    std::vector<std::pair<uint32_t, uint16_t>> headerWords;

    // Header size is the whole length; oframe2 is where the frame after frame 1 was written.
    Bytes build() const;
    // File offset of frames[index]; index == frames.size() gives the ring frame (or the
    // trailer when there is no ring). Throws std::out_of_range beyond that.
    uint32_t frameOffset(size_t index) const;
    uint16_t writtenFlags() const;
};

// A whole animation from pictures: frame 1 holds the palette chunk (unless palette768 is
// empty), a BYTE_RUN chunk and then the optional stamp chunk, so an XLAT256 stamp translates
// frame 1's picture. Later frames hold one DELTA_FLC (flc) or DELTA_FLI (fli) chunk; the optional
// ring frame holds the delta from the last picture back to the first.
struct Animation {
    bool flc = true;
    uint32_t width = 0, height = 0;
    std::vector<Bytes> pictures;
    Bytes palette768;
    bool ringFrame = true;
    std::optional<Bytes> stampChunk;  // a whole chunk, e.g. chunk(ChunkType::PStamp, ...)
    uint32_t speed = 0;
    bool palette64 = false;  // write COLOR_64 (components >> 2) instead of COLOR_256
};
FlicFile animationFile(const Animation& animation);  // for tests that want to tweak the layout
Bytes buildAnimation(const Animation& animation);

// A game unit file: directions of framesEach pictures each, every direction followed by one more
// record that brings the picture back to that direction's first, and the layout's fields in the
// header, which counts directions x framesEach frames. FLC, frame 1 a palette and a BYTE_RUN chunk,
// every later record one DELTA_FLC chunk.
struct DirectionAnimation {
    uint32_t width = 0, height = 0;
    std::vector<std::vector<Bytes>> directions;  // the same number of pictures in each
    Bytes palette768;
    uint16_t x = 0, y = 0, canvasWidth = 0, canvasHeight = 0, cycleMs = 0;
    uint32_t speed = 0;
};
FlicFile directionFile(const DirectionAnimation& animation);

}  // namespace flictest
