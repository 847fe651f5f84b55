// Reads golden.json and compares served pictures, as RGB24 MD5s, with it.
#include "bench/golden_check.h"

#include <nlohmann/json.hpp>

#include <fstream>

#include "host/nelo_attributes.h"
#include "testkit/rgb_checksum.h"
#include "testkit/shared_files.h"

namespace flicbench {
using flictest::rgbChecksum;

std::vector<RealFile> realFiles()
{
    std::vector<RealFile> files;
    const auto golden = flictest::sharedFlicDir() / "golden.json";
    std::ifstream in(golden);
    // A missing listing gives an empty result, but one that is malformed or lacks an expected key
    // throws from the JSON library.
    if (!in) return files;
    const nlohmann::json listed = nlohmann::json::parse(in).at("files");
    for (const auto& [name, info] : listed.items()) {
        RealFile file;
        file.name = name;
        file.path = flictest::sharedFlicDir() / "real" / name;
        if (!std::filesystem::is_regular_file(file.path)) continue;
        file.frames = info.at("frames").get<uint32_t>();
        file.rgb24Md5 = info.at("rgb24_md5").get<std::vector<std::string>>();
        files.push_back(std::move(file));
    }
    return files;
}

std::string checkEveryFrame(NeloFileReader& reader, const RealFile& file)
{
    // Equal sizes keep the index below in range, and a nonzero count keeps its modulo from
    // dividing by zero.
    if (file.rgb24Md5.size() != file.frames || file.frames == 0) return "golden.json entry malformed";
    // The extra round checks the way back to the start: with 3 frames, frame 4 is compared with
    // checksum index 3 % 3 = 0. Opening already serves frame 1, so the first round doesn't
    // advance.
    for (uint32_t frame = 1; frame <= file.frames + 1; ++frame) {
        if (frame > 1 && reader.advance(1) == 0) return "advance failed at frame " + std::to_string(frame);
        if (rgbChecksum(reader) != file.rgb24Md5[(frame - 1) % file.frames])
            return "frame " + std::to_string(frame) + " differs from its published checksum";
    }
    return "";
}

}  // namespace flicbench
