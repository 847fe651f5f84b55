// The FLIC container as a host sees it, walked once from the header: where frame 1 lies (as
// the module finds it), each frame record's place and size, whether it is whole in the file,
// records past the header's count, and where and why the walk stopped. Hosts serve, export and
// count only whole frames, so that no frame the module could not finish is ever shown.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/flic_format.h"
#include "host/nelo_stream.h"

namespace flichost {

struct FrameRecordFacts {
    uint64_t offset = 0;
    uint32_t size = 0;    // as the record claims it
    uint32_t chunks = 0;  // as the record claims it
    // A frame record header stands there (of frame type, at least its own size).
    bool framed = false;
    // Every byte the module reads of the record is in the file.
    bool whole = false;
    // The file ends one byte short of the record, in the padding after its last chunk, as
    // real writers leave it.
    bool padMissing = false;
};

// The directions of a game unit file (see flicformat::isDirectionLayout), as its header gives
// them: direction k (0-based) plays records k(framesEach + 1) + 1 .. k(framesEach + 1) + framesEach.
struct DirectionLayout {
    uint32_t directions = 0;
    uint32_t framesEach = 0;
    uint32_t x = 0, y = 0;  // the picture's place on the canvas
    uint32_t canvasWidth = 0, canvasHeight = 0;
    uint32_t cycleMs = 0;  // one direction's whole loop

    // The record (1-based) of direction `direction`'s first frame.
    uint64_t firstRecord(uint32_t direction) const;
    // Whether the picture lies wholly on the canvas at its place.
    bool fitsCanvas(uint32_t width, uint32_t height) const;
};

struct FlicContainer {
    static constexpr uint64_t MaxCountedExtraRecords = 65536;

    // The header's claims.
    bool flc = false;
    uint32_t headerFileSize = 0;
    uint32_t frames = 0;  // the ring frame not counted
    uint32_t width = 0;
    uint32_t height = 0;
    bool ringFrame = false;
    uint32_t speed = 0;  // FLC: milliseconds; FLI: 1/70 s
    uint32_t aspectX = 0;
    uint32_t aspectY = 0;
    // The header as it is in the file, for what only a report reads.
    std::array<uint8_t, 128> headerBytes{};

    // Where the header puts frame 1, the prefix record stepped over there (if any), and frame
    // 1's place: the loop without a ring frame comes back to it.
    uint64_t headerFirstFrameOffset = 0;
    std::optional<uint64_t> prefixOffset;
    uint64_t firstFrameOffset = 0;

    // Frame 1 onwards, then the ring frame when the header flags one; a record that is not
    // whole (cut short or malformed) ends the list.
    std::vector<FrameRecordFacts> records;
    // Frame records that follow the last counted one (and the ring frame), up to
    // MaxCountedExtraRecords.
    uint64_t extraRecords = 0;
    // More records follow than extraRecords counts: it stopped at the most it counts.
    bool extraRecordsCapped = false;
    // The frames from frame 1 whose records are whole: frames for a sound file.
    uint32_t wholeFrames = 0;
    // The flagged ring frame is whole (false without one).
    bool ringWhole = false;
    // Where the walk of records ended, and why; the reason names the frame it concerns.
    uint64_t stopOffset = 0;
    std::string stopReason;
    // Why the first frame that is not whole is not, naming it; empty when all are whole.
    std::string firstMissing;
    // The game layout, when the header's fields and the records agree on it.
    std::optional<DirectionLayout> directions;

    // The delay in ticks (flicformat::TicksPerSecond), exact for both kinds.
    uint64_t delayTicks() const { return speed * (flc ? flicformat::TicksPerMs : flicformat::TicksPerFliUnit); }
    // The delay in milliseconds, exact.
    double delayMs() const { return static_cast<double>(delayTicks()) / static_cast<double>(flicformat::TicksPerMs); }
    // Whether frame `frame` (1-based) has a whole record.
    bool isWhole(uint32_t frame) const { return frame >= 1 && frame <= wholeFrames; }
    // Why frame `frame` cannot be shown, naming it; empty when it is whole.
    std::string whyNotWhole(uint32_t frame) const;
};

// Nothing when the stream does not start with a FLIC header (128 bytes, FLIC's magic). The
// stream must be open; its position is left anywhere. Every record read moves the walk on by
// at least its header, so its cost is bounded by the file's bytes.
// `chunks`, when given, is told the type of every chunk the walk passes, for a report (see
// container_report.h) that wants more than the walk keeps.
class ChunkVisitor {
public:
    virtual void chunk(uint32_t type) = 0;

protected:
    ~ChunkVisitor() = default;
};
std::optional<FlicContainer> walkFlicContainer(NeloStream& stream, ChunkVisitor* chunks = nullptr);

}  // namespace flichost
