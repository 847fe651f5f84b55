// A DELTA_FLC chunk decoded straight from a recorded stream through the module's own input
// buffer, by the module's decoder or by a plain decoder of checked takes, so that a test can
// compare what each asks of the stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testkit/flic_writer.h"

namespace flictest {

struct StreamRun {
    std::vector<std::string> log;  // the stream's calls
    Bytes picture;
};

// The chunk's `chunkSize` payload bytes come from a stream holding `data`, decoded from the
// chunk's first fill onto `picture`; `checked` chooses the plain decoder.
StreamRun deltaFlcOnStream(const Bytes& data, uint32_t chunkSize, Bytes picture, uint32_t width, uint32_t height, bool checked);

}  // namespace flictest
