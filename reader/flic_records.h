// The module's names for the FLIC records; format/flic_format.h reads them.
#pragma once

#include <cstdint>

#include "format/flic_format.h"

namespace flicmodule {

using flicformat::FlcMagic;
using flicformat::FliMagic;
using flicformat::FrameType;
using flicformat::isFlicMagic;

using FlicHeader = flicformat::FileHeader;
using FrameHeader = flicformat::FrameRecordHeader;
using ChunkHeader = flicformat::ChunkRecordHeader;

}  // namespace flicmodule
