// What the module itself serves for a file, frame by frame, taken through the loaded module on
// an in-memory stream: the yardstick for the tool's pictures.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "flictool/tests/image_readback.h"
#include "testkit/flic_writer.h"

namespace flictooltest {

struct ModuleFrames {
    uint32_t width = 0, height = 0, frameDelayMs = 0;
    std::vector<Rgb> frames;   // frame k at index k - 1, each index looked up in its palette
    std::optional<Rgb> stamp;  // through the colour cube
    uint32_t stampWidth = 0, stampHeight = 0;
};

// Frames 1 to the file's frame count. Fails the calling test (ADD_FAILURE) and answers what it
// has when the module does not open the file or a step fails.
ModuleFrames moduleFrames(const flictest::Bytes& file);

}  // namespace flictooltest
