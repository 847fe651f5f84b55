// The pictures an export writes, made from the module's frames as the options ask: put on a
// canvas (--canvas), pixels made square (--square-pixels) and enlarged (--scale) by repeating
// them, all keeping the palette, then made smaller to fit a box (--fit) by area averaging, which
// gives colours of its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "flictool/commands/commands.h"
#include "flictool/host_library.h"
#include "flictool/pictures/area_scale.h"

namespace flictool {

// The pixel aspect as a file records it: aspectX pixels across are as long as aspectY pixels
// down; {1, 1} when the file does not say.
struct PixelAspect {
    uint32_t x = 1, y = 1;
    bool square() const { return x == y; }
};

PixelAspect pixelAspect(const AnimationInfo& info);

// Throws ToolError naming the output when a picture passes maxSide pixels a side, the most
// `format` can hold: a larger side would be written wrapped or not at all.
void requireSidesWithin(PictureSize size, uint32_t maxSide, const std::string& format, const std::filesystem::path& output);

class FrameShape {
public:
    // Throws naming the file when the pictures would pass the largest size: ToolError (usage)
    // when the options make them so, HostError (bad input) when the file does.
    FrameShape(const AnimationInfo& info, const ExportOptions& options, const std::string& shownFile);

    // The size of the pictures written.
    PictureSize size() const { return size_; }
    // The pixel aspect of the pictures written: the file's, or square once made so.
    PixelAspect aspect() const { return aspect_; }
    // Whether --fit makes the pictures smaller, which leaves their palette behind.
    bool averaged() const { return fitted_; }

    // The frame as a palette picture: made square and enlarged; when --fit made it smaller,
    // each pixel is the frame palette's colour nearest to its area's mean.
    FramePicture palettePicture(const FramePicture& frame) const;
    // The frame in its colours, each pixel an area mean when --fit made it smaller.
    RgbPicture rgbPicture(const FramePicture& frame) const;

private:
    FramePicture enlarged(const FramePicture& frame) const;
    FramePicture placed(const FramePicture& frame) const;
    FramePicture grown(const FramePicture& frame) const;  // made square and scaled

    PictureSize enlarged_;  // after --square-pixels and --scale
    PictureSize size_;      // after --fit
    PixelAspect aspect_;
    bool squared_ = false;
    bool fitted_ = false;
    uint32_t scale_ = 1;
    std::optional<Placement> placement_;
    std::optional<uint8_t> background_;  // of the canvas; else each frame's top left pixel
};

}  // namespace flictool
