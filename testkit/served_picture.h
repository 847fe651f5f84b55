// What a host reads of the served picture: every row through readRow, and the ColorMap.
#pragma once

#include "host/nelo_file_reader.h"
#include "testkit/flic_writer.h"

namespace flictest {

// width x height indices of the picture served now (the stamp in stamp mode); empty when the
// reader serves none.
Bytes servedPicture(NeloFileReader& reader);
// The 768 bytes of the served ColorMap, or nothing when the reader answers none.
Bytes servedColorMap(NeloFileReader& reader);

}  // namespace flictest
