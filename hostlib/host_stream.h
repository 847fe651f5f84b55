// A NeloStream that the host owns and can ask afterwards whether the system failed under it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/nelo_stream.h"

namespace flichost {

class HostStream : public NeloStream {
public:
    virtual ~HostStream() = default;
    // The last failure below the stream, empty when there was none. The end of the data is
    // no failure.
    virtual const std::string& error() const = 0;
    // Whether the data changed under the stream since it was opened (a file cut or rewritten
    // in place): what the module decodes then mixes two files. Bytes held in memory never do.
    virtual bool changedSinceOpen() { return false; }

protected:
    HostStream() = default;
    HostStream(const HostStream&) = default;
    HostStream& operator=(const HostStream&) = default;
};

// A stream over data that someone else owns and keeps open (bytes in memory, a Qt device):
// nothing to resume, suspend or close, and the last failure kept as text.
class BorrowedStream : public HostStream {
public:
    int32_t resume() override { return 1; }
    void suspend() override {}
    int32_t close() override { return 1; }
    const std::string& error() const override { return error_; }

protected:
    std::string error_;
};

// Where a seek asks to go, counted from the stream's first byte: origin 0 from there, 1 from
// `current`, 2 from `end` (these two take the position as signed). Nothing for another origin
// or a place before the first byte.
inline std::optional<int64_t> seekTarget(uint32_t position, int32_t origin, int64_t current, int64_t end)
{
    int64_t target = 0;
    switch (origin) {
    case 0: target = position; break;
    case 1: target = current + static_cast<int32_t>(position); break;
    case 2: target = end + static_cast<int32_t>(position); break;
    default: return std::nullopt;
    }
    if (target < 0) return std::nullopt;
    return target;
}

}  // namespace flichost
