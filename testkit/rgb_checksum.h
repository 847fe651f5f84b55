// The checksum that golden.json gives per frame: MD5 of the served picture as RGB24.
#pragma once

#include <string>

#include "host/nelo_file_reader.h"

namespace flictest {

// Each index of the served picture looked up in the served ColorMap, rows top first.
std::string rgbChecksum(NeloFileReader& reader);

}  // namespace flictest
