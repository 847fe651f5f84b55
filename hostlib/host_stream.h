// A NeloStream that the host owns and can ask afterwards whether the system failed under it.
#pragma once

#include <string>

#include "host/nelo_stream.h"

namespace flichost {

class HostStream : public NeloStream {
public:
    virtual ~HostStream() = default;
    // The last failure below the stream, empty when there was none. The end of the data is
    // no failure.
    virtual const std::string& error() const = 0;

protected:
    HostStream() = default;
    HostStream(const HostStream&) = default;
    HostStream& operator=(const HostStream&) = default;
};

}  // namespace flichost
