// Facts of the FLIC container that the module and every host must agree on: the record sizes
// and types, how their fields are read, and where frame 1 lies. Only facts live here, never
// the module's decoding.
#pragma once

#include <cstdint>

namespace flicformat {

// FLIC's fields are little-endian; read byte by byte, so that neither alignment nor the
// machine's byte order matters.
inline constexpr uint16_t loadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline constexpr uint32_t loadLe32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

inline constexpr uint16_t FliMagic = 0xAF11;
inline constexpr uint16_t FlcMagic = 0xAF12;
inline constexpr uint16_t FrameType = 0xF1FA;
// A record that some writers put before frame 1 (settings, a thumbnail); never a frame.
inline constexpr uint16_t PrefixType = 0xF100;
// The header's flags say that a ring frame follows the last counted frame.
inline constexpr uint16_t RingFrameFlags = 3;

// The chunk types that readers decode.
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
// The postage stamp's inner kind that translates the picture through a table.
inline constexpr uint16_t StampXlat256 = 18;

inline constexpr uint32_t FileHeaderSize = 128;
inline constexpr uint32_t FrameHeaderSize = 16;
inline constexpr uint32_t ChunkHeaderSize = 6;

// Frame delays are counted in ticks of 1/7000 s, which hold both kinds' units exactly: FLC's
// millisecond is 7 ticks, FLI's 1/70 s is 100.
inline constexpr uint64_t TicksPerSecond = 7000;
inline constexpr uint64_t TicksPerMs = TicksPerSecond / 1000;
inline constexpr uint64_t TicksPerFliUnit = TicksPerSecond / 70;

// Byte offsets of the file header's fields.
inline constexpr uint32_t FileSizeOffset = 0;
inline constexpr uint32_t MagicOffset = 4;
inline constexpr uint32_t FramesOffset = 6;
inline constexpr uint32_t WidthOffset = 8;
inline constexpr uint32_t HeightOffset = 10;
inline constexpr uint32_t DepthOffset = 12;
inline constexpr uint32_t FlagsOffset = 14;
inline constexpr uint32_t SpeedOffset = 16;
inline constexpr uint32_t AspectXOffset = 38;
inline constexpr uint32_t AspectYOffset = 40;
inline constexpr uint32_t Oframe1Offset = 80;
inline constexpr uint32_t Oframe2Offset = 84;
// The bytes that tell a FLIC file apart: the size and the magic.
inline constexpr uint32_t MagicEnd = MagicOffset + 2;
// Who made the file and when; many writers leave them 0.
inline constexpr uint32_t CreatedOffset = 22;
inline constexpr uint32_t CreatorOffset = 26;
inline constexpr uint32_t UpdatedOffset = 30;
inline constexpr uint32_t UpdaterOffset = 34;

// The header's reserved stretches, [begin, end) byte offsets, which writers are to leave 0.
struct ByteSpan {
    uint32_t begin;
    uint32_t end;
};
inline constexpr ByteSpan ReservedSpans[] = {{20, 22}, {42, 80}, {88, 128}};

// Some game unit files lay their frames out as directions (a unit seen from 8 sides), in 16-bit
// fields in the header's last reserved stretch: the directions, the frames of each, the picture's
// place on a larger canvas, the canvas and the time of one direction's whole cycle.
inline constexpr uint32_t DirectionsOffset = 96;
inline constexpr uint32_t FramesPerDirectionOffset = 98;
inline constexpr uint32_t CanvasXOffset = 100;
inline constexpr uint32_t CanvasYOffset = 102;
inline constexpr uint32_t CanvasWidthOffset = 104;
inline constexpr uint32_t CanvasHeightOffset = 106;
inline constexpr uint32_t CycleMsOffset = 108;
inline constexpr uint32_t DirectionFieldsEnd = 110;

// Such a file counts directions x frames in the header and holds one more record per direction,
// which brings it back towards its own first picture. The fields mean this only when all of that
// holds: other files keep whatever their reserved bytes say to themselves.
inline constexpr bool isDirectionLayout(uint32_t directions, uint32_t framesEach, uint32_t headerFrames, uint64_t records)
{
    return directions > 0 && framesEach > 0 && uint64_t{directions} * framesEach == headerFrames &&
           records == uint64_t{directions} * (framesEach + 1);
}
// The record (1-based, frame 1 being 1) that holds frame `frame` (1-based) of direction
// `direction` (0-based): each direction's frames follow its predecessor's extra record.
inline constexpr uint64_t directionRecord(uint32_t framesEach, uint32_t direction, uint32_t frame)
{
    return uint64_t{direction} * (framesEach + 1) + frame;
}

// The chunk types the module decodes, by their published names; any other type is skipped.
inline constexpr const char* chunkTypeName(uint32_t type)
{
    switch (type) {
    case ChunkType::Color256: return "COLOR_256";
    case ChunkType::DeltaFlc: return "DELTA_FLC";
    case ChunkType::Color64: return "COLOR_64";
    case ChunkType::DeltaFli: return "DELTA_FLI";
    case ChunkType::Black: return "BLACK";
    case ChunkType::ByteRun: return "BYTE_RUN";
    case ChunkType::FliCopy: return "FLI_COPY";
    case ChunkType::PStamp: return "PSTAMP";
    default: return nullptr;
    }
}

inline constexpr bool isFlicMagic(uint16_t magic) { return magic == FliMagic || magic == FlcMagic; }
// The magic of a file whose first MagicEnd bytes are given.
inline constexpr uint16_t magicOf(const uint8_t* start) { return loadLe16(start + MagicOffset); }

// Where the header puts frame 1. FLI has no oframe1 (the field may hold anything), and some
// FLC writers leave it 0: frame 1 then follows the header.
inline constexpr uint32_t headerFirstFrameOffset(bool flc, uint32_t oframe1) { return flc && oframe1 != 0 ? oframe1 : FileHeaderSize; }

// Whether a record found where frame 1 should be is a prefix that frame 1 follows: it is
// stepped over once, on the way to frame 1, and frame 1 (and the way back at the loop) is then
// the record after it. A prefix smaller than a record header, or one whose end wraps past
// 4 GB, is not stepped over.
inline constexpr bool isPrefixBeforeFirstFrame(uint16_t type, uint32_t size, uint32_t position)
{
    return type == PrefixType && size >= FrameHeaderSize && position + size > position;
}

// The file header, FileHeaderSize bytes at offset 0, as it stands: nothing is checked here.
struct FileHeader {
    static constexpr uint32_t Size = FileHeaderSize;
    uint32_t fileSize = 0;
    uint16_t magic = 0;
    uint16_t frames = 0;  // the ring frame not counted
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t depth = 0;
    uint16_t flags = 0;
    uint32_t speed = 0;  // FLC: milliseconds; FLI: 1/70 s
    uint16_t aspectX = 0;
    uint16_t aspectY = 0;
    uint32_t oframe1 = 0;
    uint32_t oframe2 = 0;

    constexpr bool isFlc() const { return magic == FlcMagic; }
    constexpr bool hasRingFrame() const { return flags == RingFrameFlags; }
    constexpr uint32_t firstFrameOffset() const { return headerFirstFrameOffset(isFlc(), oframe1); }
    // The delay between frames in ticks (TicksPerSecond), exact for both kinds.
    constexpr uint64_t delayTicks() const { return speed * (isFlc() ? TicksPerMs : TicksPerFliUnit); }

    static constexpr FileHeader parse(const uint8_t* b)
    {
        FileHeader h;
        h.fileSize = loadLe32(b + FileSizeOffset);
        h.magic = loadLe16(b + MagicOffset);
        h.frames = loadLe16(b + FramesOffset);
        h.width = loadLe16(b + WidthOffset);
        h.height = loadLe16(b + HeightOffset);
        h.depth = loadLe16(b + DepthOffset);
        h.flags = loadLe16(b + FlagsOffset);
        h.speed = loadLe32(b + SpeedOffset);
        h.aspectX = loadLe16(b + AspectXOffset);
        h.aspectY = loadLe16(b + AspectYOffset);
        h.oframe1 = loadLe32(b + Oframe1Offset);
        h.oframe2 = loadLe32(b + Oframe2Offset);
        return h;
    }
};

// A chunk's header, ChunkHeaderSize bytes; its size counts the header too.
struct ChunkRecordHeader {
    static constexpr uint32_t Size = ChunkHeaderSize;
    uint32_t size = 0;
    uint16_t type = 0;

    static constexpr ChunkRecordHeader parse(const uint8_t* b)
    {
        ChunkRecordHeader h;
        h.size = loadLe32(b);
        h.type = loadLe16(b + 4);
        return h;
    }
};

// A frame record's header, FrameHeaderSize bytes: a size and a type as a chunk's header has,
// then the count of the chunks that follow it directly.
struct FrameRecordHeader {
    static constexpr uint32_t Size = FrameHeaderSize;
    uint32_t size = 0;  // the whole record, header included
    uint16_t type = 0;
    uint16_t chunks = 0;

    static constexpr FrameRecordHeader parse(const uint8_t* b)
    {
        const ChunkRecordHeader record = ChunkRecordHeader::parse(b);
        FrameRecordHeader h;
        h.size = record.size;
        h.type = record.type;
        h.chunks = loadLe16(b + ChunkHeaderSize);
        return h;
    }
};

}  // namespace flicformat
