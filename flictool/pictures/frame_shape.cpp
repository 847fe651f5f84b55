/*
 * Works out the shape of exported pictures once and then applies it to each frame. The constructor
 * derives the sizes in the order canvas, square pixels, scale, fit, and the frame methods follow
 * the same order, so a change to one side needs the same change on the other. Up to the fit the
 * work is done on palette indices by placed and grown. The fit averages colours, so rgbPicture
 * returns RGB and palettePicture has to match those means back to the frame's palette.
 */
#include "flictool/pictures/frame_shape.h"

#include <algorithm>
#include <unordered_map>

#include "flictool/pictures/nearest_scale.h"
#include "flictool/tool_error.h"

namespace flictool {

PixelAspect pixelAspect(const AnimationInfo& info)
{
    // A zero on either side counts as no aspect recorded and gives 1:1, which also keeps zero out
    // of the constructor's divisions.
    if (info.aspectX == 0 || info.aspectY == 0) return {};
    return PixelAspect{info.aspectX, info.aspectY};
}

void requireSidesWithin(PictureSize size, uint32_t maxSide, const std::string& format, const std::filesystem::path& output)
{
    if (size.width <= maxSide && size.height <= maxSide) return;
    throw ToolError(ExitUsageOrIo, displayName(output) + ": cannot write it: " + format + " takes at most " + std::to_string(maxSide) +
                                       " pixels a side, the pictures are " + std::to_string(size.width) + " x " +
                                       std::to_string(size.height));
}

FrameShape::FrameShape(const AnimationInfo& info, const ExportOptions& options, const std::string& shownFile)
    : aspect_(pixelAspect(info)), scale_(options.scale), placement_(options.placement)
{
    // A canvas around a transparent picture is transparent too.
    if (options.transparent && !options.transparent->automatic) background_ = options.transparent->index;
    // Held in 64 bits so that the grown size can be compared with the limit before it is narrowed
    // to 32 bits.
    uint64_t width = placement_ ? placement_->width : info.width;
    uint64_t height = placement_ ? placement_->height : info.height;
    // Square pixels by adding rows or columns, never by dropping any: a pixel narrower than
    // it is high (6:5 in 320 x 200 files) gets more rows, 320 x 240.
    if (options.squarePixels && !aspect_.square()) {
        squared_ = true;
        // Doubling and adding the divisor's half rounds to the nearest row: at 6:5, 3 rows become
        // (3 * 6 * 2 + 5) / 10 = 4, where plain division would give 3.
        if (aspect_.y < aspect_.x)
            height = (height * aspect_.x * 2 + aspect_.y) / (uint64_t{aspect_.y} * 2);
        else
            width = (width * aspect_.y * 2 + aspect_.x) / (uint64_t{aspect_.x} * 2);
        // The added rows or columns now carry the shape, so aspect() has to report 1:1; a viewer
        // that honours the old ratio would stretch the picture a second time.
        aspect_ = PixelAspect{};
    }
    width *= options.scale;
    height *= options.scale;
    if (width * height > Animation::MaxPixels) {
        const std::string size = std::to_string(width) + " x " + std::to_string(height);
        // Without scaling or squaring, neither of those options can have caused the size, so the
        // error is put on the file. When both were used, the message below names the scale.
        if (options.scale == 1 && !squared_)
            throw HostError(HostError::Kind::BadInput, shownFile + ": the picture is too large (" + size + ")");
        const std::string cause = options.scale > 1 ? "--scale " + std::to_string(options.scale) : std::string("--square-pixels");
        throw ToolError(ExitUsageOrIo, shownFile + ": " + cause + " makes pictures of " + size + ", more than " +
                                           std::to_string(Animation::MaxPixels) + " pixels");
    }
    enlarged_ = PictureSize{static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    size_ = options.fit ? fitWithin(enlarged_, *options.fit) : enlarged_;
    // Compares sizes instead of testing options.fit, because a box that already holds the picture
    // changes nothing and the palette indices can then be kept exactly.
    fitted_ = size_.width != enlarged_.width || size_.height != enlarged_.height;
}

// The canvas takes the colour of the frame's top left pixel, which in unit art is the key
// colour around the figure.
FramePicture FrameShape::placed(const FramePicture& frame) const
{
    FramePicture canvas;
    canvas.width = placement_->width;
    canvas.height = placement_->height;
    canvas.palette = frame.palette;
    const uint8_t corner = frame.pixels.empty() ? 0 : frame.pixels[0];
    canvas.pixels.assign(size_t{canvas.width} * canvas.height, background_ ? *background_ : corner);
    // The layout was checked to hold the picture; what would not fit is left out all the same.
    const uint32_t rows = placement_->y < canvas.height ? std::min(frame.height, canvas.height - placement_->y) : 0;
    // The offset is tested before it is subtracted, since the unsigned difference would wrap. A
    // 64-pixel frame at x = 300 on a 320-pixel canvas keeps 20 columns.
    const uint32_t columns = placement_->x < canvas.width ? std::min(frame.width, canvas.width - placement_->x) : 0;
    for (uint32_t y = 0; y < rows; ++y)
        std::copy_n(frame.row(y), columns,
                    canvas.pixels.begin() + static_cast<std::ptrdiff_t>((size_t{placement_->y} + y) * canvas.width + placement_->x));
    return canvas;
}

FramePicture FrameShape::enlarged(const FramePicture& frame) const
{
    // Placing comes first, so canvas size and offsets count unscaled frame pixels and grow along
    // with the picture.
    if (placement_) return grown(placed(frame));
    return grown(frame);
}

FramePicture FrameShape::grown(const FramePicture& frame) const
{
    if (squared_) {
        // enlarged_ already includes the scale, and the division is exact because the constructor
        // multiplied by it. A 320 x 200 frame at 6:5 and scale 2 has enlarged_ 640 x 480, so it is
        // squared to 320 x 240 and then doubled.
        const PictureSize square{enlarged_.width / scale_, enlarged_.height / scale_};
        return scaleNearest(resizeNearest(frame, square), scale_);
    }
    return scaleNearest(frame, scale_);
}

RgbPicture FrameShape::rgbPicture(const FramePicture& frame) const
{
    // With nothing to place, square or scale, enlarged would only return a copy, so the frame is
    // averaged directly.
    if (!squared_ && scale_ == 1 && !placement_) return scaleDownByArea(frame, size_);
    return scaleDownByArea(enlarged(frame), size_);
}

FramePicture FrameShape::palettePicture(const FramePicture& frame) const
{
    if (!fitted_) return enlarged(frame);
    const RgbPicture means = rgbPicture(frame);
    FramePicture picture;
    picture.width = means.width;
    picture.height = means.height;
    picture.palette = frame.palette;
    picture.pixels.resize(size_t{means.width} * means.height);
    // Each mean to the palette's nearest colour; a picture holds few distinct means.
    std::unordered_map<uint32_t, uint8_t> nearest;
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        const uint8_t* rgb = &means.rgb[i * 3];
        // The three bytes packed into one number identify the mean exactly, so the palette search
        // below runs once for each distinct colour.
        const uint32_t key = (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2];
        auto found = nearest.find(key);
        if (found == nearest.end()) {
            uint32_t best = UINT32_MAX;
            uint8_t index = 0;
            for (size_t entry = 0; entry < 256; ++entry) {
                uint32_t distance = 0;
                for (size_t c = 0; c < 3; ++c) {
                    // Signed, since the difference of two bytes can be negative. The three squares
                    // add up to at most 3 * 255 * 255 = 195075, well within 32 bits.
                    const int difference = int{rgb[c]} - int{frame.palette[entry * 3 + c]};
                    distance += static_cast<uint32_t>(difference * difference);
                }
                // The strict comparison lets the lowest index win a tie, so duplicate palette
                // entries map to the first of them.
                if (distance < best) best = distance, index = static_cast<uint8_t>(entry);
            }
            found = nearest.emplace(key, index).first;
        }
        picture.pixels[i] = found->second;
    }
    return picture;
}

}  // namespace flictool
