// What the first 12 bytes of a FLIC file say, read by the host before the module is involved:
// enough to tell FLIC apart and to refuse a picture too large before anything is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "format/flic_format.h"

namespace flichost {

// The header's size, magic, frame count, width and height.
inline constexpr size_t FlicHeaderPeekBytes = flicformat::HeightOffset + 2;

struct FlicHeaderFacts {
    bool flc = false;       // magic 0xAF12; else 0xAF11 (FLI)
    uint32_t fileSize = 0;  // as the header claims it
    uint32_t frames = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

// Nothing when fewer than 12 bytes are given or the magic at offset 4 is not FLIC's.
std::optional<FlicHeaderFacts> peekFlicHeader(const uint8_t* bytes, size_t size);

}  // namespace flichost
