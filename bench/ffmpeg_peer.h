// FFmpeg's FLIC demuxer and decoder over a file in memory: the peer the module is measured
// against. Used only by the benchmarks, never by the module.
#pragma once

#include <cstdint>
#include <vector>

namespace flicbench {

// Demuxes and decodes every frame of the file once, on one thread; answers the frames
// decoded, or -1 when FFmpeg could not open the file.
int64_t ffmpegDecodeAll(const std::vector<uint8_t>& file);

}  // namespace flicbench
