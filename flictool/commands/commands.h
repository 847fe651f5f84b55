// The subcommands. Each file's work is one job (see batch.h); a job throws ToolError or
// HostError on a failure that ends it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "flictool/batch.h"
#include "flictool/frame_range.h"
#include "flictool/host_library.h"
#include "flictool/pictures/area_scale.h"

namespace flictool {

// --direction: one direction of a game unit file (from 0), or each in turn.
struct DirectionChoice {
    bool all = false;
    uint32_t number = 0;
};

// Frames put on a canvas of width x height with their top left corner at (x, y).
struct Placement {
    uint32_t x = 0, y = 0;
    uint32_t width = 0, height = 0;
};

// --transparent: an index, or the index of the first frame's top left pixel.
struct TransparentChoice {
    bool automatic = false;
    uint8_t index = 0;
    // The index for an export whose first frame, as shaped, is `first`.
    uint8_t indexFor(const FramePicture& first) const { return automatic && !first.pixels.empty() ? first.pixels[0] : index; }
};

// What every picture export takes; each subcommand offers those that apply to it.
struct ExportOptions {
    FrameRange frames;
    bool partial = false;                          // keep the frames before a damaged one instead of writing nothing
    uint32_t scale = 1;                            // nearest-neighbour factor
    std::optional<PictureSize> fit;                // made smaller to fit, never larger
    bool squarePixels = false;                     // rows or columns added so that pixels are square
    bool allRecords = false;                       // the frame records past the header's count too
    double speed = 1;                              // played this many times as fast
    std::optional<uint32_t> loop;                  // times played; 0 for ever (the default)
    std::optional<uint32_t> quality;               // lossy WebP at this quality; lossless without
    std::optional<TransparentChoice> transparent;  // GIF, WebP, PNG: pixels of that index transparent
    std::optional<DirectionChoice> direction;
    bool canvas = false;  // with direction: on the layout's canvas
    // Made from direction and canvas for each export (see commands/directions.h).
    std::optional<Placement> placement;
    std::optional<uint64_t> delayTicks;  // instead of the file's own delay
};

struct InfoOptions {
    bool json = false;       // one JSON object a file, one a line
    bool checksums = false;  // with json: the MD5 of every frame's RGB24 picture
};
// Prints what the module and the container say about the file, after walking every frame;
// the file fails when a frame does not decode.
void infoJob(JobContext& context, const InfoOptions& options);

void gifJob(JobContext& context, const ExportOptions& options);
void pngJob(JobContext& context, const ExportOptions& options);
void stampJob(JobContext& context);

struct SheetOptions {
    ExportOptions picture;            // partial and scale; the frames are chosen here
    uint32_t count = 16;              // tiles, at most the frame count
    std::optional<uint32_t> columns;  // default: about a square grid
};
void sheetJob(JobContext& context, const SheetOptions& options);

void webpJob(JobContext& context, const ExportOptions& options);
void y4mJob(JobContext& context, const ExportOptions& options);

struct ThumbOptions {
    uint32_t size = 128;  // the longer side at most; the freedesktop "normal" size by default
};
void thumbJob(JobContext& context, const ThumbOptions& options);

struct BenchOptions {
    std::filesystem::path file;
    std::optional<uint32_t> frames;  // default: as many as fit in about a second
    bool decodeOnly = false;         // leave out the readRow copies a host makes
};
int runBench(const LoadedModule& module, const BenchOptions& options);

}  // namespace flictool
