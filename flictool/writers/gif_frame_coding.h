// How each GIF frame is stored so that it comes out small: which colour table it uses, which
// index stands for each pixel of its changed rectangle, and whether pixels that already show the
// right colour become transparent. Every choice is judged by the bytes giflib writes for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "flictool/host_library.h"
#include "flictool/writers/export_work.h"

namespace flictool {

struct GifRectangle {
    uint32_t left = 0, top = 0, width = 0, height = 0;
};

// The smallest rectangle holding every pixel whose colour differs between the two pictures
// (same size); width 0 when none does.
GifRectangle changedRectangle(const FramePicture& before, const FramePicture& after);

// The bytes of the indices' LZW data in a GIF image at that code size (code size byte, blocks
// and terminator), as giflib writes them; nothing when more than limit.
std::optional<size_t> gifLzwBytes(const std::vector<uint8_t>& indices, int bits, size_t limit = SIZE_MAX);

// A GIF colour table: at most 256 distinct colours (0xRRGGBB), stored as 2^bits entries.
class GifColourTable {
public:
    static constexpr size_t MaxColours = 256;

    // Appends the colour unless the table has it or is full; answers its index, or nothing
    // when the table is full without it.
    std::optional<uint8_t> add(uint32_t colour);
    std::optional<uint8_t> find(uint32_t colour) const;
    size_t size() const { return colours_.size(); }
    // The fewest bits whose 2^bits entries hold every colour and, when asked, one spare slot.
    int bits(bool spareSlot = false) const;
    uint32_t colour(size_t index) const { return colours_[index]; }

private:
    std::vector<uint32_t> colours_;
    std::unordered_map<uint32_t, uint8_t> indexOf_;
};

// The global table: the colours frame 1 shows first, so that its indices stay small, then, for
// the frames that follow, the rest of its palette.
GifColourTable globalTable(const FramePicture& first, bool wholePalette);

struct GifFrameCoding {
    GifRectangle area;
    std::optional<GifColourTable> local;  // nothing: the frame uses the global table
    int bits = 8;                         // of the table the frame uses
    std::vector<uint8_t> indices;         // area.width * area.height, row by row
    std::optional<uint8_t> transparent;
};

// Frame 1, whole, through the global table.
GifFrameCoding codeFirstFrame(const FramePicture& frame, const GifColourTable& global);
// A later frame drawn over shown (the picture now on screen), for the given non-empty area;
// the trials that choose among its codings are taken from work, and when it allows none the
// first coding that can draw the frame is kept.
GifFrameCoding codeFrame(const FramePicture& shown, const FramePicture& frame, const GifRectangle& area, const GifColourTable& global,
                         ExportWork& work);

}  // namespace flictool
