// The subcommands. Each answers the exit status and throws ToolError on a failure that ends it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "flictool/frame_range.h"
#include "flictool/host_library.h"

namespace flictool {

struct InfoOptions {
    std::vector<std::filesystem::path> files;
    bool json = false;
};
// Reports a failing file on stderr and goes on with the next; answers 1 when any failed.
int runInfo(const LoadedModule& module, const InfoOptions& options);

struct GifOptions {
    std::filesystem::path file;
    std::filesystem::path output;
    FrameRange frames;
};
int runGif(const LoadedModule& module, const GifOptions& options);

struct PngOptions {
    std::filesystem::path file;
    std::filesystem::path outputDirectory;
    FrameRange frames;
};
int runPng(const LoadedModule& module, const PngOptions& options);

struct StampOptions {
    std::filesystem::path file;
    std::filesystem::path output;
};
int runStamp(const LoadedModule& module, const StampOptions& options);

struct SheetOptions {
    std::filesystem::path file;
    std::filesystem::path output;
    uint32_t count = 16;                // tiles, at most the frame count
    std::optional<uint32_t> columns;    // default: about a square grid
};
int runSheet(const LoadedModule& module, const SheetOptions& options);

struct BenchOptions {
    std::filesystem::path file;
    std::optional<uint32_t> frames;  // default: as many as fit in about a second
    bool decodeOnly = false;         // leave out the readRow copies a host makes
};
int runBench(const LoadedModule& module, const BenchOptions& options);

}  // namespace flictool
