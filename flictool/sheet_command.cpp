/*
 * Draws evenly spaced frames of an animation onto one sheet and writes it as a PNG. plan picks the
 * frames and the column count, the tile size is derived from them, and a walk over the animation
 * places each chosen frame as it comes by. If the walk ends before the last chosen frame, the plan
 * is made again for the frames reached and the walk is repeated.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "flictool/commands.h"
#include "flictool/contact_sheet.h"
#include "flictool/frame_walk.h"
#include "flictool/host_library.h"
#include "flictool/output_file.h"
#include "flictool/png_writer.h"
#include "flictool/tool_error.h"

namespace flictool {

namespace {

// Rounds the square root up, so 7 tiles get 3 columns and 10 get 4. The result is at least 1 even
// for no tiles.
uint32_t squareColumns(uint32_t tiles)
{
    uint32_t columns = static_cast<uint32_t>(std::ceil(std::sqrt(static_cast<double>(tiles))));
    return columns == 0 ? 1 : columns;
}

struct Layout {
    std::vector<uint32_t> frames;
    uint32_t columns = 1;
};

Layout plan(uint32_t frameCount, const SheetOptions& options)
{
    Layout layout;
    layout.frames = evenlySpacedFrames(frameCount, options.count);
    const auto tiles = static_cast<uint32_t>(layout.frames.size());
    // More columns than tiles would only widen the sheet with empty cells.
    layout.columns = std::min(options.columns.value_or(squareColumns(tiles)), tiles);
    return layout;
}

}  // namespace

void sheetJob(JobContext& context, const SheetOptions& options)
{
    auto animation = std::make_unique<Animation>(context.module, context.job.input);
    animation->requireExportable();
    const AnimationInfo info = animation->info();
    const uint32_t scale = options.picture.scale;
    requireScaledSize(info, scale, animation->name());
    const PictureSize picture{info.width * scale, info.height * scale};

    Layout layout = plan(info.frameCount, options);
    const auto tiles = static_cast<uint32_t>(layout.frames.size());
    // Fewer tiles after a damaged frame make a smaller sheet, so the size holds for them too.
    const PictureSize tile = tileSizeToFit(picture, tiles, layout.columns, Animation::MaxPixels);
    const uint32_t tileWidth = tile.width, tileHeight = tile.height;

    // The walk goes through every frame up to the last tile, so that a damaged one is found
    // where it is; with --partial the tiles are spread again over the frames before it.
    auto placeTiles = [&](Animation& source, const Layout& chosen, ContactSheet& sheet) {
        ExportOptions walk = options.picture;
        walk.frames = FrameRange{1, chosen.frames.back()};
        // Shared by both callbacks: the second accepts only the frame number that next points at,
        // and the first moves next on after placing it. This relies on ascending, distinct
        // numbers, because a number already passed would never match and would block the tiles
        // after it.
        size_t next = 0;
        return forEachFrame(
            source, context, walk, [&](const FramePicture& frame, uint32_t) { sheet.place(static_cast<uint32_t>(next++), frame); },
            [&](uint32_t number) { return next < chosen.frames.size() && chosen.frames[next] == number; });
    };
    auto sheet = std::make_unique<ContactSheet>(tileWidth, tileHeight, tiles, layout.columns);
    const FrameRange walked = placeTiles(*animation, layout, *sheet);
    // With 100 frames and 4 tiles the plan is 1, 34, 67, 100; if the walk ends at frame 50, the
    // new plan is 1, 17, 33, 50.
    if (walked.last < layout.frames.back()) {
        layout = plan(walked.last, options);
        // The second walk starts at frame 1 again on a fresh Animation, and the sheet is replaced
        // because the old one holds tiles of the first plan.
        animation = std::make_unique<Animation>(context.module, context.job.input);
        sheet = std::make_unique<ContactSheet>(tileWidth, tileHeight, static_cast<uint32_t>(layout.frames.size()), layout.columns);
        placeTiles(*animation, layout, *sheet);
    }

    // Opened only once the sheet is complete, so a walk that throws ends the job before the output
    // is touched.
    OutputFile output(context.job.output, context.job.input);
    writeRgbPng(output, sheet->width(), sheet->height(), sheet->rgb());
    context.report("wrote " + displayName(context.job.output) + ": " + std::to_string(layout.frames.size()) + " frames in " +
                   std::to_string(layout.columns) + " columns, " + (tile.width < picture.width ? "made smaller, " : "") +
                   std::to_string(sheet->width()) + " x " +
                   std::to_string(sheet->height()));
}

}  // namespace flictool
