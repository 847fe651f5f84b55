/*
 * Turns a parsed file header into the facts the reader works by, or into none when the magic is
 * not FLIC's or the picture is too large.
 */
#include "reader/flic_facts.h"

#include <algorithm>

#include "reader/flic_records.h"

namespace flicmodule {

std::optional<FlicFacts> FlicFacts::fromHeader(const FlicHeader& header)
{
    if (!isFlicMagic(header.magic)) return std::nullopt;
    // Widened first, since two uint16_t multiply as int, which 60000 * 50000 would overflow.
    if (uint64_t{header.width} * header.height > MaxPixels) return std::nullopt;
    FlicFacts facts;
    facts.width = header.width;
    facts.height = header.height;
    facts.stride = facts.width;
    facts.frameCount = header.frames;
    facts.aspectX = header.aspectx;
    facts.aspectY = header.aspecty;
    // Exactly 3: with any other value the sequencer loops straight back to frame 1.
    facts.hasRingFrame = header.flags == 3;
    facts.isFlc = header.magic == FlcMagic;
    // FLI counts in 1/70 s; the product is taken in 64 bits and saturates.
    const uint64_t delay = facts.isFlc ? header.speed : uint64_t{header.speed} * 1000 / 70;
    // An FLI speed of 3 becomes 3000 / 70 = 42 ms, the fraction dropped.
    facts.frameDelay = static_cast<uint32_t>(std::min<uint64_t>(delay, UINT32_MAX));
    return facts;
}

}  // namespace flicmodule
