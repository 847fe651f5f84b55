// Whether frame 1's record is whole: a host that shows one picture for a file (a viewer, a
// thumbnail) refuses a file whose first frame is cut short or malformed, rather than show the
// part of it the module could make out.
#pragma once

#include <optional>
#include <string>

#include "host/nelo_stream.h"

namespace flichost {

// Nothing when frame 1 stands where the header says, is a frame record of at least its own
// header's size, and each of its chunks is at least a chunk header, ends inside the frame and
// has all its bytes in the file (padding past the last chunk may be missing). Otherwise what
// is wrong, in words. The stream must be open; its position is left anywhere.
std::optional<std::string> firstFrameProblem(NeloStream& stream);

}  // namespace flichost
