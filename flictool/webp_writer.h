// A lossless animated WebP written through libwebp's animation encoder: every frame exact, each
// with its own delay in milliseconds, looping forever. The encoder keeps only what changed
// between frames and lets an unchanged frame lengthen the one before it.
#pragma once

#include <cstdint>

#include "flictool/host_library.h"
#include "flictool/output_file.h"

struct WebPAnimEncoder;

namespace flictool {

class WebpWriter {
public:
    // WebP's largest side.
    static constexpr uint32_t MaxSide = 16383;

    explicit WebpWriter(OutputFile& output);
    ~WebpWriter();
    WebpWriter(const WebpWriter&) = delete;
    WebpWriter& operator=(const WebpWriter&) = delete;

    // The first frame fixes the canvas size. Throws ToolError (I/O) naming the output.
    void addFrame(const FramePicture& frame, uint32_t delayMs);
    // Assembles the file, writes it and commits the output.
    void finish();

private:
    [[noreturn]] void fail(const std::string& reason);

    OutputFile& output_;
    WebPAnimEncoder* encoder_ = nullptr;
    uint64_t timestampMs_ = 0;  // where the next frame starts
};

}  // namespace flictool
