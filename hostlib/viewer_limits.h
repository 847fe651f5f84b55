// What the desktop plug-ins (GDK-Pixbuf and Qt) accept and how fast they let an animation play,
// so that a FLIC file behaves alike in every viewer. The largest picture is Animation::MaxPixels,
// as for every host.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

#include "format/flic_format.h"

namespace flichost {

// A viewer holds the file in memory once (a pipe leaves it no other way): larger files are
// refused before they are read.
inline constexpr size_t MaxFileBytes = size_t{256} << 20;

inline std::string fileTooLargeReason() { return "the file is larger than " + std::to_string(MaxFileBytes >> 20) + " MiB"; }

// The shortest time a viewer shows a frame for. A file with no delay plays at this pace (0
// would keep a viewer redrawing as fast as the processor goes); frames shorter than this are
// stepped over (GDK-Pixbuf) or merged (Qt), so that the animation keeps the file's pace.
inline constexpr uint32_t MinimumDelayMs = 10;

// One frame's time as a viewer plays it, in ticks (FlicContainer::delayTicks): the
// file's own, MinimumDelayMs when it gives none, and never longer than an int of milliseconds,
// which both toolkits' delays are.
inline uint64_t shownFrameTicks(uint64_t frameTicks)
{
    using flicformat::TicksPerMs;
    if (frameTicks == 0) return uint64_t{MinimumDelayMs} * TicksPerMs;
    return std::min<uint64_t>(frameTicks, uint64_t{INT_MAX} * TicksPerMs);
}

}  // namespace flichost
