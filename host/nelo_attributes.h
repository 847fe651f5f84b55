// Attribute identifiers understood by getAttribute and setAttribute.
#pragma once

#include <cstdint>

namespace NeloAttribute {
// TIFF 6.0 tag numbers.
inline constexpr uint32_t ImageWidth = 256;
inline constexpr uint32_t ImageLength = 257;
inline constexpr uint32_t BitsPerSample = 258;
inline constexpr uint32_t Compression = 259;
inline constexpr uint32_t PhotometricInterpretation = 262;
inline constexpr uint32_t ColorMap = 320;
// The host's own.
inline constexpr uint32_t IsAnimation = 16650;  // always 1 for this module
inline constexpr uint32_t FrameDelay = 16889;   // milliseconds between frames
inline constexpr uint32_t FrameCount = 16890;
inline constexpr uint32_t AspectX = 16891;
inline constexpr uint32_t AspectY = 16892;
}  // namespace NeloAttribute

// PhotometricInterpretation value for palette pictures.
inline constexpr uint32_t NeloPhotometricPalette = 3;
