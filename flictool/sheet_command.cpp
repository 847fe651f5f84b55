#include <cmath>
#include <iostream>

#include "flictool/host_library.h"
#include "flictool/commands.h"
#include "flictool/contact_sheet.h"
#include "flictool/interrupt.h"
#include "flictool/output_file.h"
#include "flictool/png_writer.h"
#include "flictool/progress.h"
#include "flictool/tool_error.h"

namespace flictool {

namespace {

uint32_t squareColumns(uint32_t tiles)
{
    uint32_t columns = static_cast<uint32_t>(std::ceil(std::sqrt(static_cast<double>(tiles))));
    return columns == 0 ? 1 : columns;
}

}  // namespace

int runSheet(const LoadedModule& module, const SheetOptions& options)
{
    Animation animation(module, options.file);
    animation.requireExportable();
    const AnimationInfo& info = animation.info();
    const std::vector<uint32_t> frames = evenlySpacedFrames(info.frameCount, options.count);
    const auto tiles = static_cast<uint32_t>(frames.size());
    uint32_t columns = options.columns.value_or(squareColumns(tiles));
    if (columns > tiles) columns = tiles;

    const uint64_t rows = (tiles + columns - 1) / columns;
    const uint64_t sheetPixels = (uint64_t{columns} * (info.width + ContactSheet::Gap)) * (rows * (info.height + ContactSheet::Gap));
    if (sheetPixels > Animation::MaxPixels)
        throw ToolError(ExitUsageOrIo, displayName(options.output) + ": the sheet would be too large; lower --count");

    ContactSheet sheet(info.width, info.height, tiles, columns);
    Progress progress("sheet", info.frameCount);
    FramePicture picture;
    for (uint32_t index = 0; index < tiles; ++index) {
        stopIfInterrupted();
        animation.goToFrame(frames[index]);
        animation.readFrame(picture);
        sheet.place(index, picture);
        progress.show(frames[index]);
    }

    OutputFile output(options.output);
    writeRgbPng(output, sheet.width(), sheet.height(), sheet.rgb());
    std::cout << "wrote " << displayName(options.output) << ": " << tiles << " frames in " << columns << " columns, "
              << sheet.width() << " x " << sheet.height() << "\n";
    return ExitOk;
}

}  // namespace flictool
