/*
 * Checks a parsed header before copying from it, so that a refused one yields no facts at all.
 */
#include "reader/flic_facts.h"

#include <algorithm>

#include "reader/flic_records.h"

namespace flicmodule {

std::optional<FlicFacts> FlicFacts::fromHeader(const FlicHeader& header)
{
    if (!isFlicMagic(header.magic)) return std::nullopt;
    // Widened first so that the product cannot wrap: 60000 x 50000 gives 3,000,000,000, above the
    // 268,435,456 allowed.
    if (uint64_t{header.width} * header.height > MaxPixels) return std::nullopt;
    FlicFacts facts;
    facts.width = header.width;
    facts.height = header.height;
    facts.stride = facts.width;
    facts.frameCount = header.frames;
    facts.aspectX = header.aspectX;
    facts.aspectY = header.aspectY;
    facts.hasRingFrame = header.hasRingFrame();
    facts.isFlc = header.isFlc();
    // Whole milliseconds, rounded down; taken in 64 bits, it saturates.
    const uint64_t delay = header.delayTicks() / flicformat::TicksPerMs;
    // A delay of 3/70 s, about 42.86 ms, becomes 42.
    facts.frameDelay = static_cast<uint32_t>(std::min<uint64_t>(delay, UINT32_MAX));
    return facts;
}

}  // namespace flicmodule
