// One input of a job, opened once: the container is walked over the same stream that the
// module then decodes, so that an export reads its file through one descriptor, and only
// frames whose records are whole in the file are decoded.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "flictool/batch.h"
#include "flictool/host_library.h"
#include "hostlib/flic_container.h"

namespace flictool {

struct InputFile {
    // Nothing when the file has no FLIC header; the module then says what it is not.
    std::optional<flichost::FlicContainer> container;
    uint64_t fileSize = 0;
    // The file read once, which the walk and the module both read from; empty when it is too
    // large to hold (it is then read where it lies) or every record is served.
    std::vector<uint8_t> bytes;
    std::unique_ptr<Animation> animation;  // after bytes, which it reads

    // The frames from frame 1 that are whole in the file, at most the header's count.
    uint32_t wholeFrames() const;
    // Why frame `frame` (frames + 1: the ring frame) cannot be shown, in words naming it;
    // empty when it is whole or the container does not tell.
    std::string whyNotWhole(uint32_t frame) const;
    // The frame delay in ticks of 1/7000 s, exact.
    uint64_t delayTicks() const;
};

// Throws HostError naming the file when it cannot be read or is no FLIC animation. With
// allRecords, every frame record that follows frame 1 is one of the animation's frames (see
// all_records_stream.h).
InputFile openInput(const JobContext& context, bool allRecords = false);

}  // namespace flictool
