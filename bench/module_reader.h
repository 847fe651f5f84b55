// The module as a host reaches it: a reader made through the exported newNeloFileAnalyzer and
// the analyzer's createReader, and the steps of one whole pass through a file.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/nelo_file_reader.h"
#include "host/nelo_stream.h"

namespace flicbench {

// Null when the module makes no analyzer or reader.
std::unique_ptr<NeloFileReader> newReader(NeloStream& stream);

// The steps after open that decode every frame once more and the ring frame where the file
// has one, as the header says (frame count at byte 6, flags 3 at byte 14 for a ring frame).
uint32_t stepsPerPass(const std::vector<uint8_t>& file);

}  // namespace flicbench
