// A YUV4MPEG2 stream for video encoders: 4:4:4, progressive, the exact frame rate as a fraction
// (70:3 for a delay of 3/70 s) and the pixel aspect in the stream header, each frame converted
// with the BT.601 matrix to the limited range that encoders expect, as the header says.
#pragma once

#include <cstdint>
#include <vector>

#include "flictool/output_file.h"
#include "flictool/pictures/area_scale.h"
#include "flictool/pictures/frame_shape.h"

namespace flictool {

class Y4mWriter {
public:
    // A frame every frameTicks of 1/7000 s; throws ToolError (I/O) naming the output.
    Y4mWriter(OutputFile& output, PictureSize size, uint64_t frameTicks, const PixelAspect& aspect);

    void addFrame(const RgbPicture& frame);
    // Flushes and commits the output.
    void finish();

private:
    void put(const void* bytes, size_t count);

    // One colour's three levels. A frame shows at most its palette's 256 colours (more only
    // when scaled down by area), so a small table keyed by colour turns the matrix, with its
    // rounding, into one lookup a pixel almost always.
    struct Levels {
        uint32_t key = 0;  // the colour 0xRRGGBB plus Known
        uint8_t y = 0, cb = 0, cr = 0;
    };
    static constexpr uint32_t Known = 1u << 24;
    static constexpr unsigned LevelsBits = 12;

    OutputFile& output_;
    PictureSize size_;
    std::vector<uint8_t> planes_;
    std::vector<Levels> levels_;
};

// A colour's luma and chroma levels, BT.601 in the limited range.
void bt601Levels(uint8_t r, uint8_t g, uint8_t b, uint8_t& y, uint8_t& cb, uint8_t& cr);

// The frame rate of frames frameTicks long as "N:D" in lowest terms.
std::string frameRate(uint64_t frameTicks);

}  // namespace flictool
