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

    OutputFile& output_;
    PictureSize size_;
    std::vector<uint8_t> planes_;
};

// The frame rate of frames frameTicks long as "N:D" in lowest terms.
std::string frameRate(uint64_t frameTicks);

}  // namespace flictool
