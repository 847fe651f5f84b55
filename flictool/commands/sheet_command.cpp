/*
 * Draws evenly spaced frames of one animation on a single PNG sheet. The layout is settled first,
 * as frame numbers in tile order and a column count, and then a tile size to suit the sheet's
 * limits. One walk through the animation fills the tiles, and relies on the frame numbers rising
 * from tile to tile. The output is opened only after that walk, so a failure in it comes before
 * any output is made.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "flictool/commands/commands.h"
#include "flictool/commands/directions.h"
#include "flictool/frame_walk.h"
#include "flictool/host_library.h"
#include "flictool/input_file.h"
#include "flictool/output_file.h"
#include "flictool/pictures/contact_sheet.h"
#include "flictool/pictures/frame_shape.h"
#include "flictool/tool_error.h"
#include "flictool/writers/png_writer.h"

namespace flictool {

namespace {

uint32_t squareColumns(uint32_t tiles)
{
    // Rounding up gives at least as many columns as rows: 10 tiles give 4 columns and so 3 rows.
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
    layout.columns = std::min(options.columns.value_or(squareColumns(tiles)), tiles);
    return layout;
}

// The tiles of one direction, or of each in a row of its own: up to --count frames of each,
// evenly spaced over its records.
Layout planDirections(const std::vector<ExportOptions>& directions, const SheetOptions& options)
{
    Layout layout;
    for (const ExportOptions& direction : directions) {
        const FrameRange& range = direction.frames;
        // The spaced numbers count from 1 and are shifted to the direction's records: in 11 to 20,
        // number 1 becomes 11 + 1 - 1 = 11 and number 10 becomes 20.
        for (const uint32_t frame : evenlySpacedFrames(range.last - range.first + 1, options.count))
            layout.frames.push_back(range.first + frame - 1);
    }
    const auto tiles = static_cast<uint32_t>(layout.frames.size());
    const auto perDirection = static_cast<uint32_t>(tiles / directions.size());
    // With several directions the column count asked for is not used; a row holds exactly one
    // direction when each gives the same number of tiles.
    layout.columns = directions.size() > 1 ? perDirection : std::min(options.columns.value_or(squareColumns(tiles)), tiles);
    return layout;
}

}  // namespace

void sheetJob(JobContext& context, const SheetOptions& options)
{
    const std::vector<ExportOptions> directions = directionsToExport(context, options.picture);
    const ExportOptions& chosen = directions.front();
    InputFile input = openInput(context, chosen.allRecords);
    Animation& animation = *input.animation;
    animation.requireExportable();
    const AnimationInfo& info = animation.info();
    // --fit bounds the whole sheet, not each frame.
    ExportOptions tiled = chosen;
    tiled.fit.reset();
    const FrameShape shape(info, tiled, animation.name());
    const PictureSize picture = shape.size();

    // Only whole frames go on the sheet; with --partial its tiles are spread over the frames
    // before the first that is not.
    uint32_t usable = info.frameCount;
    if (input.wholeFrames() < info.frameCount) {
        const std::string fault = animation.name() + ": " + frameFault(input, input.wholeFrames() + 1);
        // The first frame that is not whole ends the job, unless --partial was given and at least
        // frame 1 is whole.
        if (!options.picture.partial || input.wholeFrames() == 0) throw HostError(HostError::Kind::BadInput, fault);
        usable = input.wholeFrames();
        context.partial = true;
        context.warn(fault + "; kept " + framesText(1, usable));
    }
    const Layout layout = options.picture.direction ? planDirections(directions, options) : plan(usable, options);
    const auto tiles = static_cast<uint32_t>(layout.frames.size());
    // Tiles are made smaller when the sheet would pass the largest picture or the box asked.
    PictureSize tile = tileSizeToFit(picture, tiles, layout.columns, Animation::MaxPixels);
    if (const auto& box = options.picture.fit) {
        // Rounds up, so 10 tiles in 4 columns take 3 rows.
        const uint32_t rows = (tiles + layout.columns - 1) / layout.columns;
        const auto share = [](uint32_t side, uint32_t count) {
            const uint64_t gaps = uint64_t{count - 1} * ContactSheet::Gap;
            // The gaps come off before the side is divided, as they are not scaled: 4 columns have
            // 3 gaps. The test keeps the unsigned subtraction from wrapping and each share at 1 or
            // more.
            return side > gaps + count ? static_cast<uint32_t>((side - gaps) / count) : 1u;
        };
        tile = fitWithin(tile, {share(box->width, layout.columns), share(box->height, rows)});
    }

    ContactSheet sheet(tile.width, tile.height, tiles, layout.columns);
    ExportOptions walk = chosen;
    walk.frames = FrameRange{1, layout.frames.back()};
    walk.partial = false;
    size_t next = 0;
    // Both callbacks share `next`: the second accepts only the number of the next tile to fill,
    // and the first places that frame and moves on. With frames 1, 4, 7, number 4 is accepted only
    // after 1 has been placed.
    forEachFrame(
        input, context, walk,
        [&](const FramePicture& frame, uint32_t) { sheet.place(static_cast<uint32_t>(next++), shape.palettePicture(frame)); },
        [&](uint32_t number) { return next < layout.frames.size() && layout.frames[next] == number; });

    OutputFile output(context.job.output, context.job.input, OutputFile::Publish::OnCommit, context.job.force);
    writeRgbPng(output, sheet.width(), sheet.height(), sheet.rgb(), shape.aspect());
    context.report("wrote " + displayName(context.job.output) + ": " + frameCountText(tiles) + " in " +
                   std::to_string(layout.columns) + (layout.columns == 1 ? " column, " : " columns, ") +
                   (tile.width < picture.width ? "made smaller, " : "") + std::to_string(sheet.width()) + " x " +
                   std::to_string(sheet.height()));
}

}  // namespace flictool
