#include "reader/flic_facts.h"

#include "reader/flic_records.h"

std::optional<FlicFacts> FlicFacts::fromHeader(const FlicHeader& header)
{
    if (!isFlicMagic(header.magic)) return std::nullopt;
    FlicFacts facts;
    facts.width = header.width;
    facts.height = header.height;
    facts.stride = facts.width;
    facts.frameCount = header.frames;
    facts.aspectX = header.aspectx;
    facts.aspectY = header.aspecty;
    facts.hasRingFrame = header.flags == 3;
    facts.isFlc = header.magic == FlcMagic;
    facts.frameDelay = facts.isFlc ? header.speed : header.speed * 1000u / 70u;
    // Some writers leave oframe1 unset; frame 1 then follows the header, as in an FLI file.
    facts.firstFrameOffset = facts.isFlc && header.oframe1 != 0 ? header.oframe1 : FlicHeader::Size;
    return facts;
}
