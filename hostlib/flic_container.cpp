#include "hostlib/flic_container.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "format/flic_format.h"

namespace flichost {

namespace {

using namespace flicformat;

// A stream's positions are 32-bit: no byte at or past 4 GB can be read through it.
constexpr uint64_t StreamReach = uint64_t{1} << 32;

std::string hex16(uint32_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

// Reads what is there of count bytes at offset, the rest left zero, as the module's own
// short reads leave them; answers how many came. The module's positions are 32-bit. The
// stream is read in windows of 64 KiB, so that walking a file of many small frames costs a few
// reads rather than several per record.
class Bytes {
public:
    explicit Bytes(NeloStream& stream) : stream_(stream), window_(WindowSize) {}

    uint32_t readAt(uint64_t offset, uint8_t* destination, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i) destination[i] = 0;
        if (offset > UINT32_MAX) return 0;
        const bool inside = held_ && offset >= start_ && offset + count <= start_ + WindowSize;
        if (!inside && !fill(offset)) return 0;
        const uint64_t end = start_ + length_;
        if (offset >= end) return 0;
        const auto got = static_cast<uint32_t>(end - offset < count ? end - offset : count);
        std::memcpy(destination, window_.data() + (offset - start_), got);
        return got;
    }
    // The file holds the byte just before end.
    bool reaches(uint64_t end)
    {
        uint8_t byte = 0;
        return end == 0 || readAt(end - 1, &byte, 1) == 1;
    }
    // The file's end, known to lie after `held` (whose byte before it is there) and before
    // `beyond`: a search of about 32 one-byte reads, made once, when a record is cut.
    uint64_t endBetween(uint64_t held, uint64_t beyond)
    {
        while (beyond - held > 1) {
            const uint64_t middle = held + (beyond - held) / 2;
            if (reaches(middle))
                held = middle;
            else
                beyond = middle;
        }
        return held;
    }

private:
    static constexpr uint32_t WindowSize = 64 * 1024;

    bool fill(uint64_t offset)
    {
        held_ = false;
        if (stream_.seek(static_cast<uint32_t>(offset), 0) == 0) return false;
        // A stream may deliver less than asked before its end: only an answer of 0 ends it.
        length_ = 0;
        while (length_ < WindowSize) {
            const int32_t got = stream_.read(window_.data() + length_, static_cast<int32_t>(WindowSize - length_));
            if (got <= 0 || static_cast<uint32_t>(got) > WindowSize - length_) break;
            length_ += static_cast<uint32_t>(got);
        }
        start_ = offset;
        held_ = true;
        return true;
    }

    NeloStream& stream_;
    std::vector<uint8_t> window_;
    uint64_t start_ = 0;
    uint32_t length_ = 0;
    bool held_ = false;
};

struct RecordHeader : FrameRecordHeader {
    uint32_t delivered = 0;
};

RecordHeader readRecordHeader(Bytes& bytes, uint64_t offset)
{
    uint8_t raw[FrameHeaderSize];
    RecordHeader header;
    header.delivered = bytes.readAt(offset, raw, FrameHeaderSize);
    static_cast<FrameRecordHeader&>(header) = FrameRecordHeader::parse(raw);
    return header;
}

// Checks one frame record at offset; on success answers nothing and fills record, else why it
// is not whole, with `which` naming it ("frame 3", "the ring frame").
std::optional<std::string> checkRecord(Bytes& bytes, uint64_t offset, const std::string& which, FrameRecordFacts& record,
                                       ChunkVisitor* chunks)
{
    const RecordHeader header = readRecordHeader(bytes, offset);
    record.offset = offset;
    record.size = header.size;
    record.chunks = header.chunks;
    // Nothing there: the header (whose bytes are all there) and the record's place bound the
    // file's end, which the text gives rather than the place the file never reaches.
    if (header.delivered == 0 && offset > FileHeaderSize)
        return which + " is cut short (the file ends at byte " + std::to_string(bytes.endBetween(FileHeaderSize, offset)) + ")";
    if (header.delivered < FrameHeaderSize)
        return which + " is cut short (the file ends at byte " + std::to_string(offset + header.delivered) + ")";
    if (header.type != FrameType)
        return which + " is not a frame record (type " + hex16(header.type) + " at byte " + std::to_string(offset) + ")";
    if (header.size < FrameHeaderSize) return which + " is smaller than its own header (" + std::to_string(header.size) + " bytes)";
    record.framed = true;

    const uint64_t end = offset + header.size;
    // Told with the cut: how much of the record the file holds. Streams seek to 32-bit places:
    // a record that passes 4 GB is out of reach there, however long the file goes on.
    const auto cutShort = [&](const std::string& what) {
        if (end > StreamReach && bytes.reaches(StreamReach))
            return what + " runs past 4 GB, where a FLIC stream cannot be read (" + which + " ends at byte " + std::to_string(end) +
                   ")";
        const uint64_t fileEnd = bytes.endBetween(offset + FrameHeaderSize, end);
        return what + " is cut short (the file ends after " + std::to_string(fileEnd - offset) + " of the " +
               std::to_string(header.size) + " bytes of " + which + ")";
    };
    // The chunks as the module walks them: each inside the record, and all its bytes there.
    uint64_t at = offset + FrameHeaderSize;
    for (uint32_t index = 1; index <= header.chunks; ++index) {
        // Named only when it fails: a frame may hold 65535 chunks, and the walk runs at every open.
        const auto chunk = [&] { return "chunk " + std::to_string(index) + " of " + which; };
        if (at + ChunkHeaderSize > end) return chunk() + " runs past the end of its frame";
        uint8_t raw[ChunkHeaderSize];
        if (bytes.readAt(at, raw, ChunkHeaderSize) < ChunkHeaderSize) return cutShort(chunk());
        const uint32_t chunkSize = ChunkRecordHeader::parse(raw).size;
        if (chunkSize < ChunkHeaderSize) return chunk() + " is smaller than its own header";
        if (chunks != nullptr) chunks->chunk(ChunkRecordHeader::parse(raw).type);
        if (at + chunkSize > end) return chunk() + " runs past the end of its frame";
        if (!bytes.reaches(at + chunkSize)) return cutShort(chunk());
        at += chunkSize;
    }
    // Only the padding after the last chunk (every chunk's bytes are there) may be missing,
    // and only its last byte.
    if (!bytes.reaches(end)) {
        if (!bytes.reaches(end - 1)) return cutShort(which);
        record.padMissing = true;
    }
    record.whole = true;
    return std::nullopt;
}

std::string frameName(uint32_t number, uint32_t frames)
{
    return number == frames + 1 ? "the ring frame" : "frame " + std::to_string(number);
}

std::optional<DirectionLayout> directionLayout(const uint8_t* header, const FlicContainer& container)
{
    if (!container.firstMissing.empty()) return std::nullopt;
    DirectionLayout layout;
    layout.directions = loadLe16(header + DirectionsOffset);
    layout.framesEach = loadLe16(header + FramesPerDirectionOffset);
    if (!isDirectionLayout(layout.directions, layout.framesEach, container.frames, container.records.size() + container.extraRecords))
        return std::nullopt;
    layout.x = loadLe16(header + CanvasXOffset);
    layout.y = loadLe16(header + CanvasYOffset);
    layout.canvasWidth = loadLe16(header + CanvasWidthOffset);
    layout.canvasHeight = loadLe16(header + CanvasHeightOffset);
    layout.cycleMs = loadLe16(header + CycleMsOffset);
    return layout;
}

}  // namespace

uint64_t DirectionLayout::firstRecord(uint32_t direction) const { return directionRecord(framesEach, direction, 1); }

bool DirectionLayout::fitsCanvas(uint32_t width, uint32_t height) const
{
    return uint64_t{x} + width <= canvasWidth && uint64_t{y} + height <= canvasHeight;
}

std::string FlicContainer::whyNotWhole(uint32_t frame) const
{
    if (isWhole(frame)) return {};
    if (frame == 0 || frame > frames) return "there is no frame " + std::to_string(frame);
    if (frame == wholeFrames + 1) return firstMissing;
    return "frame " + std::to_string(frame) + " lies past frame " + std::to_string(wholeFrames + 1) + ": " + firstMissing;
}

std::optional<FlicContainer> walkFlicContainer(NeloStream& stream, ChunkVisitor* chunks)
{
    Bytes bytes(stream);
    uint8_t raw[FileHeaderSize];
    if (bytes.readAt(0, raw, FileHeaderSize) != FileHeaderSize) return std::nullopt;
    const FileHeader header = FileHeader::parse(raw);
    if (!isFlicMagic(header.magic)) return std::nullopt;

    FlicContainer container;
    container.flc = header.isFlc();
    container.headerFileSize = header.fileSize;
    container.frames = header.frames;
    container.width = header.width;
    container.height = header.height;
    container.ringFrame = header.hasRingFrame();
    container.speed = header.speed;
    container.aspectX = header.aspectX;
    container.aspectY = header.aspectY;
    static_assert(sizeof container.headerBytes == FileHeaderSize);
    std::copy(raw, raw + FileHeaderSize, container.headerBytes.begin());
    container.headerFirstFrameOffset = header.firstFrameOffset();

    uint64_t offset = container.headerFirstFrameOffset;
    const RecordHeader first = readRecordHeader(bytes, offset);
    if (isPrefixBeforeFirstFrame(first.type, first.size, static_cast<uint32_t>(offset))) {
        container.prefixOffset = offset;
        offset += first.size;
    }
    container.firstFrameOffset = offset;

    // Frame 1 to the last counted frame, then the ring frame; the first that is not whole ends
    // the walk, as nothing after it can be found for sure.
    const uint32_t records = container.frames + (container.ringFrame ? 1 : 0);
    for (uint32_t number = 1; number <= records; ++number) {
        FrameRecordFacts record;
        const auto problem = checkRecord(bytes, offset, frameName(number, container.frames), record, chunks);
        if (problem) {
            // A frame record that is there but not whole is listed all the same.
            if (record.framed) container.records.push_back(record);
            container.stopOffset = offset;
            container.stopReason = *problem;
            container.firstMissing = *problem;
            return container;
        }
        container.records.push_back(record);
        if (number <= container.frames)
            container.wholeFrames = number;
        else
            container.ringWhole = true;
        offset += record.size;
    }

    // Records past the header's count: the module never reads them, but they tell of a header
    // that undercounts.
    for (;;) {
        const RecordHeader extra = readRecordHeader(bytes, offset);
        container.stopOffset = offset;
        if (extra.delivered == 0) {
            container.stopReason = "the file ends at byte " + std::to_string(offset);
            break;
        }
        if (extra.delivered < FrameHeaderSize || extra.type != FrameType || extra.size < FrameHeaderSize) {
            container.stopReason = "the record at byte " + std::to_string(offset) + " is no frame";
            break;
        }
        if (container.extraRecords == FlicContainer::MaxCountedExtraRecords) {
            container.stopReason = "more frame records follow than are counted";
            container.extraRecordsCapped = true;
            break;
        }
        ++container.extraRecords;
        offset += extra.size;
    }
    container.directions = directionLayout(raw, container);
    return container;
}

}  // namespace flichost
