// What info reports for keeping a file: its game layout, the records and header bytes the module
// passes over, the chunk kinds, hashes of the file and of each frame, and the anomalies found,
// each with the places it was seen. The JSON fields are documented in flictool(1).
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

#include "flictool/host_library.h"
#include "flictool/input_file.h"

namespace flictool {

// Raised whenever a field is added to info --json; fields are never taken away or changed.
inline constexpr int InfoReportVersion = 2;

// The game layout in words, e.g. "8 of 14 frames, the picture at (84, 68) on 240 x 240, a cycle
// of 1120 ms".
std::string directionsText(const flichost::DirectionLayout& layout);

// Adds the layout, the container's facts and the anomalies to a file's JSON object; reads the
// file's records again for them. Throws HostError (Io) when it cannot.
void addContainerReport(nlohmann::json& object, const InputFile& input, const std::filesystem::path& path);

// The SHA-256 of the file's bytes in hex; throws HostError (Io) when it cannot be read.
std::string fileSha256(const std::filesystem::path& path, const std::string& shownFile);

// The MD5 of the frame as RGB24, rows top first, in hex: golden.json's per-frame checksum.
std::string rgbMd5(const FramePicture& frame);

}  // namespace flictool
