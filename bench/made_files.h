// Animations made with the test-side writer where the shared set has none of their kind:
// 640x480 pictures and DELTA_FLC frames, both FLI and FLC deltas at 320x200 and 640x480.
#pragma once

#include <string>
#include <vector>

#include "host/nelo_file_reader.h"
#include "testkit/flic_writer.h"

namespace flicbench {

struct MadeFile {
    std::string name;
    flictest::Bytes bytes;
    std::vector<flictest::Bytes> pictures;  // frame 1 first; the ring frame leads back to it
};

std::vector<MadeFile> madeFiles();
// The same at 4096 x 2160, for the exports' benchmarks against ffmpeg.
MadeFile madeLargeFile();

// Steps a freshly opened reader through every frame once and back to frame 1, comparing each
// picture with the one it was made from; answers "" when all match.
std::string checkEveryFrame(NeloFileReader& reader, const MadeFile& file);

}  // namespace flicbench
