// What the reader takes from the file header, once, at open.
#pragma once

#include <cstdint>
#include <optional>

#include "reader/flic_records.h"

namespace flicmodule {

struct FlicFacts {
    static constexpr int32_t BitsPerPixel = 8;
    // Larger pictures are refused: a header of a few bytes could otherwise claim 4 GB.
    static constexpr uint64_t MaxPixels = uint64_t{1} << 28;

    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t stride = 0;  // bytes per picture row
    uint32_t frameCount = 0;
    uint32_t frameDelay = 0;  // milliseconds
    uint32_t aspectX = 0;
    uint32_t aspectY = 0;
    bool isFlc = false;
    bool hasRingFrame = false;

    // The facts of a FLIC header; none when it is not one, or claims more than MaxPixels.
    static std::optional<FlicFacts> fromHeader(const FlicHeader& header);
};

}  // namespace flicmodule
