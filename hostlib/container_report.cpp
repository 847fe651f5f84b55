#include "hostlib/container_report.h"

#include <algorithm>

#include "format/flic_format.h"

namespace flichost {

namespace {

class KindCounter final : public ChunkVisitor {
public:
    void chunk(uint32_t type) override
    {
        auto at =
            std::lower_bound(kinds.begin(), kinds.end(), type, [](const ChunkKindCount& kind, uint32_t t) { return kind.type < t; });
        if (at == kinds.end() || at->type != type) at = kinds.insert(at, ChunkKindCount{type, 0});
        ++at->count;
    }
    std::vector<ChunkKindCount> kinds;
};

// The record header at offset, when all its 16 bytes are there.
std::optional<PrefixRecordFacts> recordAt(NeloStream& stream, uint64_t offset)
{
    uint8_t raw[flicformat::FrameHeaderSize];
    if (offset > UINT32_MAX || stream.seek(static_cast<uint32_t>(offset), 0) == 0) return std::nullopt;
    uint32_t got = 0;
    while (got < sizeof raw) {
        const int32_t more = stream.read(raw + got, static_cast<int32_t>(sizeof raw - got));
        if (more <= 0) return std::nullopt;
        got += static_cast<uint32_t>(more);
    }
    return PrefixRecordFacts{offset, flicformat::loadLe32(raw), flicformat::loadLe16(raw + 4)};
}

}  // namespace

std::optional<ContainerReport> reportContainer(NeloStream& stream)
{
    KindCounter counter;
    std::optional<FlicContainer> walked = walkFlicContainer(stream, &counter);
    if (!walked) return std::nullopt;
    ContainerReport report{std::move(*walked), {}, std::move(counter.kinds)};
    const uint64_t firstFrame = report.container.firstFrameOffset;
    // Each record is at least a header long, so the list costs the bytes it covers.
    for (uint64_t at = flicformat::FileHeaderSize; at + flicformat::FrameHeaderSize <= firstFrame;) {
        const auto record = recordAt(stream, at);
        if (!record || record->size < flicformat::FrameHeaderSize || at + record->size > firstFrame) break;
        report.prefixRecords.push_back(*record);
        at += record->size;
    }
    // A prefix stepped over where the header puts frame 1, after bytes that are no record.
    if (const auto& stepped = report.container.prefixOffset)
        if (report.prefixRecords.empty() || report.prefixRecords.back().offset != *stepped)
            if (const auto record = recordAt(stream, *stepped)) report.prefixRecords.push_back(*record);
    return report;
}

}  // namespace flichost
