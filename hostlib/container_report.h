// What a report on a file adds to the container walk: the records between the header and
// frame 1, and how many chunks of each type the walk passes. Apart from the walk that every open
// makes, which needs neither (and the browser build would carry them for nothing).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "hostlib/flic_container.h"

namespace flichost {

// A record between the header and frame 1 (settings, a thumbnail): never a frame.
struct PrefixRecordFacts {
    uint64_t offset = 0;
    uint32_t size = 0;
    uint32_t type = 0;
};

struct ChunkKindCount {
    uint32_t type = 0;
    uint64_t count = 0;
    bool operator==(const ChunkKindCount&) const = default;
};

struct ContainerReport {
    FlicContainer container;
    // In file order, each inside the stretch before frame 1; the first that is no record ends
    // the list, as what follows cannot be told apart from other bytes.
    std::vector<PrefixRecordFacts> prefixRecords;
    // By type, in the records the walk lists.
    std::vector<ChunkKindCount> chunkKinds;
};

// Nothing when the stream does not start with a FLIC header; the stream must be open. Costs
// the walk and a read of each record before frame 1.
std::optional<ContainerReport> reportContainer(NeloStream& stream);

}  // namespace flichost
