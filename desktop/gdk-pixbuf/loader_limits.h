// What the loader accepts, and how fast it lets an animation play.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostlib/animation.h"

namespace flicpixbuf {

// The file is held in memory once, whole: larger files are refused before they are read.
inline constexpr size_t MaxFileBytes = size_t{256} << 20;
// The largest picture, as for every host of the library (4096 x 4096, or any shape that size).
inline constexpr uint64_t MaxPixels = flichost::Animation::MaxPixels;
// Delays below this, 0 included, play at it: the screen shows no more than about 60 frames a
// second anyway, and a delay of 0 would keep a viewer redrawing as fast as the processor goes.
inline constexpr int MinimumDelayMs = 20;

inline int playedDelayMs(uint32_t frameDelayMs)
{
    return frameDelayMs < static_cast<uint32_t>(MinimumDelayMs) ? MinimumDelayMs
           : frameDelayMs > 0x7FFFFFFFu                         ? 0x7FFFFFFF
                                                                : static_cast<int>(frameDelayMs);
}

}  // namespace flicpixbuf
