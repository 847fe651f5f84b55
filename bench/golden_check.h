// The real files' published per-frame checksums, to check a reader against before timing it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "host/nelo_file_reader.h"

namespace flicbench {

struct RealFile {
    std::string name;
    std::filesystem::path path;
    uint32_t frames = 0;
    std::vector<std::string> rgb24Md5;  // one per frame, frame 1 first
};

// The files listed in golden.json that are present; empty when the shared folder is absent.
std::vector<RealFile> realFiles();

// Steps a freshly opened reader through every frame once and back to frame 1, comparing each
// picture; answers "" when all match.
std::string checkEveryFrame(NeloFileReader& reader, const RealFile& file);

}  // namespace flicbench
