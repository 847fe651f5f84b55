// The container of a FLIC file as the tool reads it for itself, beside the module (through
// hostlib's container walk): the header's claims (file size, frame count, exact speed) and the
// whole frame records that follow one another, so that the tool can say why a frame cannot be
// shown and time its outputs exactly.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace flictool {

struct FrameRecord {
    uint64_t offset = 0;
    uint32_t size = 0;  // as the record claims it
};

// Ticks of 1/7000 s (see FlicLayout) to the nearest millisecond.
inline uint64_t roundedMs(uint64_t ticks) { return (ticks * 2 + 7) / 14; }

struct FlicLayout {
    // Delays in ticks of 1/7000 s, which count both kinds' units exactly: 1/70 s is 100
    // ticks, 1 ms is 7 and 1/100 s is 70.
    static constexpr uint64_t TicksPerSecond = 7000;

    uint64_t fileSize = 0;        // as it is on disk
    uint32_t headerFileSize = 0;  // as the header claims it
    bool flc = false;
    uint32_t frames = 0;          // the header's count, the ring frame not counted
    bool ringFrame = false;
    uint32_t speed = 0;           // FLC: milliseconds; FLI: 1/70 s
    uint64_t firstFrameOffset = 0;

    // The frame records that follow one another from frame 1, up to the header's count and
    // the ring frame (the last may be cut short or malformed); recordCount counts them all,
    // those beyond included.
    std::vector<FrameRecord> records;
    uint64_t recordCount = 0;
    // The frames from frame 1 whose records are whole (the only ones to show), and why the
    // next one is not, naming it; empty when all are whole.
    uint32_t wholeFrames = 0;
    std::string notWhole;
    // Where the walk ended and why, when it ended before the end of the file.
    uint64_t stopOffset = 0;
    std::string stopReason;
    // What is wrong with frame 1's record when it is not whole (see hostlib/flic_container.h);
    // empty when it is. The module draws what it can of such a frame, which is not the file's
    // picture.
    std::string firstFrameProblem;

    uint64_t delayTicks() const { return flc ? uint64_t{speed} * 7 : uint64_t{speed} * 100; }
    // The delay to the nearest millisecond.
    uint64_t delayMsRounded() const { return roundedMs(delayTicks()); }
    // Frame records beyond the header's count and the ring frame.
    uint64_t extraRecords() const;
    // Whether the record of frame `frame` (1-based; frames + 1 is the ring frame) is there.
    bool hasRecord(uint32_t frame) const { return frame >= 1 && frame <= records.size(); }
    // Whether frame 1 is there and whole.
    bool firstFrameWhole() const { return hasRecord(1) && firstFrameProblem.empty(); }
    // Whether frame `frame` (1-based) is whole in the file.
    bool isWhole(uint32_t frame) const { return frame >= 1 && frame <= wholeFrames; }
    // Why frame `frame` cannot be decoded, as far as the container tells; empty when its
    // record is there (and, for frame 1, whole).
    std::string whyMissing(uint32_t frame) const;
};

// Nothing when the file cannot be read or has no FLIC header.
std::optional<FlicLayout> readFlicLayout(const std::filesystem::path& file);

}  // namespace flictool
