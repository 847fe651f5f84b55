// Frames of colours made into frames of palette indices for `flictool make`: exact when the
// colours fit (one palette for the file, or each frame's own), else the nearest of a palette
// made by median cut, without dithering. Colours that stay keep their index from frame to
// frame, so that the deltas between frames stay small.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace flictool {

enum class PaletteMode {
    Auto,      // one palette when every colour fits, else each frame's own when each fits, else one quantised
    File,      // one palette for the file
    PerFrame,  // each frame its own
};

struct IndexedFrame {
    std::vector<uint8_t> indices;
    std::array<uint8_t, 768> palette{};
};

struct PaletteResult {
    std::vector<IndexedFrame> frames;
    // Empty when every colour was kept; else what became of them, for the user.
    std::string quantisationNote;
};

// rgba: each frame's width * height * 4 bytes. With transparentIndex, pixels whose alpha is
// under 128 take that index (black in the palette) and no other colour does; without it
// they are drawn over black.
PaletteResult paletteFrames(const std::vector<const std::vector<uint8_t>*>& rgba, PaletteMode mode,
                            std::optional<uint8_t> transparentIndex);

}  // namespace flictool
