// An animated GIF written frame by frame through giflib: frame 1 whole, then for each frame
// only the rectangle whose colours changed, with a local colour table where the palette
// differs from the first one, looping forever.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "flictool/host_library.h"
#include "flictool/output_file.h"

struct GifFileType;

namespace flictool {

struct GifRectangle {
    uint32_t left = 0, top = 0, width = 0, height = 0;
};

// The smallest rectangle holding every pixel whose colour differs between the two pictures
// (same size); width 0 when none does.
GifRectangle changedRectangle(const FramePicture& before, const FramePicture& after);

class GifWriter {
public:
    // Throws ToolError (I/O) naming the output.
    explicit GifWriter(OutputFile& output);
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // The first frame fixes the screen size and the global colour table.
    void addFrame(const FramePicture& frame, uint32_t delayMs);
    // Ends the GIF and commits the output.
    void finish();

private:
    [[noreturn]] void fail(int errorCode);
    void check(int answer);
    void putImage(const FramePicture& frame, const GifRectangle& area, bool localPalette);

    OutputFile& output_;
    GifFileType* gif_ = nullptr;
    bool started_ = false;
    FramePicture previous_;
    Palette global_{};
};

}  // namespace flictool
