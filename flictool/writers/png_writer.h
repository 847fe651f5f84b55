// PNG files through libpng: palette pictures with their exact colours, and RGB pictures, each
// with its pixel aspect in a pHYs chunk when the pixels are not square.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "flictool/host_library.h"
#include "flictool/output_file.h"
#include "flictool/pictures/frame_shape.h"

namespace flictool {

// An 8-bit palette PNG with all 256 palette entries as given. Throws ToolError (I/O).
// With `transparent`, the pixels of that index are transparent (a tRNS entry of alpha 0).
void writePalettePng(OutputFile& output, const FramePicture& picture, const PixelAspect& aspect = {},
                     std::optional<uint8_t> transparent = std::nullopt);
// An 8-bit RGB PNG of width * height * 3 bytes. Throws ToolError (I/O).
void writeRgbPng(OutputFile& output, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb, const PixelAspect& aspect = {});

}  // namespace flictool
