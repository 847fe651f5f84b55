// A file read once into memory, so that the container walk and the module share one read and
// a file that changes after the open cannot part what they see.
#pragma once

#include <cstdint>
#include <vector>

#include "hostlib/file_stream.h"

namespace flichost {

// Reads the open file from its first byte into bytes; false, keeping nothing and leaving the
// stream at its first byte, when it holds more than limit bytes. Throws HostError (Io) naming
// the file when it cannot be read.
bool readWholeFile(FileStream& file, uint64_t limit, std::vector<uint8_t>& bytes);

}  // namespace flichost
