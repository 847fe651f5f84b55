/*
 * Picks the kind, claimed size, frame count and dimensions out of a buffer's first bytes, passing
 * the numbers on without judging them.
 */
#include "hostlib/flic_header.h"

#include "format/flic_format.h"
#include "hostlib/little_endian.h"

namespace flichost {

std::optional<FlicHeaderFacts> peekFlicHeader(const uint8_t* bytes, size_t size)
{
    // Must precede the field reads below, which index the buffer with no bounds check.
    if (bytes == nullptr || size < FlicHeaderPeekBytes) return std::nullopt;
    const auto magic = static_cast<uint16_t>(little16(bytes + flicformat::MagicOffset));
    if (!flicformat::isFlicMagic(magic)) return std::nullopt;
    FlicHeaderFacts facts;
    facts.flc = magic == flicformat::FlcMagic;
    facts.fileSize = little32(bytes);
    facts.frames = little16(bytes + flicformat::FramesOffset);
    facts.width = little16(bytes + flicformat::WidthOffset);
    facts.height = little16(bytes + flicformat::HeightOffset);
    return facts;
}

}  // namespace flichost
