// The one kind of failure the tool reports: a message for stderr and the exit status to end with.
#pragma once

#include <stdexcept>
#include <string>

#include "hostlib/host_error.h"

namespace flictool {

enum ExitStatus : int {
    ExitOk = 0,
    ExitBadInput = 1,   // the input file is missing, unreadable, not FLIC or damaged
    ExitUsageOrIo = 2,  // bad arguments, the module cannot be loaded, an output cannot be written
    ExitPartial = 3,    // --partial: the frames before a damaged one were written
    ExitInterrupted = 130,
};

class ToolError : public std::runtime_error {
public:
    ToolError(ExitStatus status, const std::string& message) : std::runtime_error(message), status_(status) {}
    ExitStatus status() const { return status_; }

private:
    ExitStatus status_;
};

// The library's failures as the tool ends on them: a module that does not load is the tool's
// own problem, everything else is the input file's.
inline ExitStatus exitStatusOf(const flichost::HostError& error)
{
    return error.kind() == flichost::HostError::Kind::Module ? ExitUsageOrIo : ExitBadInput;
}

}  // namespace flictool
