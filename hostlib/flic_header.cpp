#include "hostlib/flic_header.h"

namespace flichost {

namespace {

uint32_t little16(const uint8_t* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8); }
uint32_t little32(const uint8_t* p) { return little16(p) | (little16(p + 2) << 16); }

}  // namespace

std::optional<FlicHeaderFacts> peekFlicHeader(const uint8_t* bytes, size_t size)
{
    if (bytes == nullptr || size < FlicHeaderPeekBytes) return std::nullopt;
    const uint32_t magic = little16(bytes + 4);
    if (magic != 0xAF11 && magic != 0xAF12) return std::nullopt;
    FlicHeaderFacts facts;
    facts.flc = magic == 0xAF12;
    facts.fileSize = little32(bytes);
    facts.frames = little16(bytes + 6);
    facts.width = little16(bytes + 8);
    facts.height = little16(bytes + 10);
    return facts;
}

}  // namespace flichost
