// An animated GIF written frame by frame through giflib: frame 1 whole, then for each frame
// only the rectangle whose colours changed, with a local colour table where the first one
// lacks its colours, looping as asked, with the pixel aspect in the screen's aspect byte. Each
// frame is coded as gif_frame_coding chooses.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "flictool/host_library.h"
#include "flictool/output_file.h"
#include "flictool/writers/animated_output.h"
#include "flictool/writers/gif_frame_coding.h"

struct GifFileType;

namespace flictool {

class GifWriter {
public:
    // The screen's and every image's sides are 16-bit numbers.
    static constexpr uint32_t MaxSide = 65535;

    // Throws ToolError (I/O) naming the output.
    GifWriter(OutputFile& output, const AnimatedOutput& settings);
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // The module's frame, shaped as the settings say. The first fixes the screen size and the
    // global colour table.
    void addFrame(const FramePicture& frame, uint32_t delayMs);
    // Ends the GIF and commits the output.
    void finish();

private:
    [[noreturn]] void fail(int errorCode);
    void check(int answer);
    // Writes the screen, its global table from frame 1 (all of frame 1's palette when more
    // frames follow) and frame 1.
    void start(bool moreFrames);
    void putFrame(const FramePicture& frame, uint32_t delayMs, bool first);
    void putImage(GifFrameCoding& coding);
    // With a transparent index: the frame whole, through its own palette as a local table, so
    // that its indices stay as they are, cleared to the background after it is shown so that
    // its transparent pixels show nothing of the frame before.
    void putKeyedFrame(const FramePicture& frame, uint32_t delayMs);

    struct PendingFrame {
        FramePicture frame;
        uint32_t delayMs;
    };

    OutputFile& output_;
    AnimatedOutput settings_;
    GifFileType* gif_ = nullptr;
    bool started_ = false;
    std::optional<PendingFrame> first_;
    FramePicture previous_;
    GifColourTable global_;
    ExportWork work_;
    std::optional<uint8_t> transparent_;
};

}  // namespace flictool
