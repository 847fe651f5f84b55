// The one kind of failure the host-side library reports, with what went wrong in a word, so
// that each host can map it onto its own way of saying so (exit status, GError, error string).
#pragma once

#include <stdexcept>
#include <string>

namespace flichost {

class HostError : public std::runtime_error {
public:
    enum class Kind {
        NotFlic,   // the data are not a FLIC animation
        BadInput,  // FLIC, but damaged, cut short, too large or not decodable
        Module,    // the module cannot be loaded or does not behave as a file reader
        Io,        // the input cannot be read (missing, no permission, a read that failed)
    };

    HostError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

}  // namespace flichost
