// An animated WebP written through libwebp's animation encoder: lossless (every frame exact) or
// lossy at a quality, each frame with its own delay in milliseconds, looping as asked. The
// encoder keeps only what changed between frames and lets an unchanged frame lengthen the one
// before it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "flictool/host_library.h"
#include "flictool/output_file.h"
#include "flictool/writers/animated_output.h"
#include "flictool/writers/export_work.h"

struct WebPAnimEncoder;

namespace flictool {

class WebpWriter {
public:
    // WebP's largest side.
    static constexpr uint32_t MaxSide = 16383;

    WebpWriter(OutputFile& output, const AnimatedOutput& settings);
    ~WebpWriter();
    WebpWriter(const WebpWriter&) = delete;
    WebpWriter& operator=(const WebpWriter&) = delete;

    // The module's frame, shaped as the settings say; the first fixes the canvas size. Throws
    // ToolError (I/O) naming the output.
    void addFrame(const FramePicture& frame, uint32_t delayMs);
    // Assembles the file, writes it and commits the output.
    void finish();

private:
    [[noreturn]] void fail(const std::string& reason);

    OutputFile& output_;
    AnimatedOutput settings_;
    std::optional<uint8_t> transparent_;  // the index, once the first frame fixed it
    WebPAnimEncoder* encoder_ = nullptr;
    uint64_t timestampMs_ = 0;  // where the next frame starts
    ExportWork work_;
    std::vector<uint8_t> previous_;  // the frame before, RGB, to charge only what changed
};

}  // namespace flictool
