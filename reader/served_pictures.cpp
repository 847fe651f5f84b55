/*
 * Allocates the picture, palette, stamp and colour cube buffers and answers the host from the
 * picture or the stamp. allocate comes first, since stamps and width requests are measured against
 * the size it stores. select then sets the one flag that servedColorMap and readRow go by.
 */
#include "reader/served_pictures.h"

#include <cstring>
#include <utility>

namespace flicmodule {

namespace {
// At least one byte, so that a picture of no pixels still has a buffer.
uint8_t* cleared(uint64_t size) { return static_cast<uint8_t*>(std::calloc(size != 0 ? size : 1, 1)); }

// The stamp's fixed palette: a 6x6x6 colour cube, blue fastest; entries 216..255 stay 0.
uint8_t* makeColourCube()
{
    uint8_t* cube = cleared(ServedPictures::PaletteSize);
    if (cube == nullptr) return nullptr;
    // Entry 36 * r + 6 * g + b; the six levels come out as 0, 42, 85, 128, 170 and 213.
    uint8_t* entry = cube;
    for (uint32_t r = 0; r < 6; ++r)
        for (uint32_t g = 0; g < 6; ++g)
            for (uint32_t b = 0; b < 6; ++b) {
                *entry++ = static_cast<uint8_t>(256 * r / 6);
                *entry++ = static_cast<uint8_t>(256 * g / 6);
                *entry++ = static_cast<uint8_t>(256 * b / 6);
            }
    return cube;
}
}  // namespace

bool ServedPictures::allocate(uint32_t width, uint32_t height)
{
    palette_.reset(cleared(PaletteSize));
    picture_.reset(cleared(uint64_t{width} * height));
    width_ = width;
    height_ = height;
    // Without a buffer the writer gets size 0 x 0, so that it does not describe pixels behind a
    // null pointer.
    pictureWriter_ = Picture(picture_.get(), picture_ != nullptr ? width : 0, picture_ != nullptr ? height : 0);
    return palette_ != nullptr && picture_ != nullptr;
}

std::optional<Picture> ServedPictures::replaceStamp(uint16_t width, uint16_t height)
{
    if (width > width_ || height > height_) return std::nullopt;
    if (stamp_ != nullptr && (width != stampWidth_ || height != stampHeight_)) return std::nullopt;
    // Allocated before the old stamp is let go, so a failure here leaves that stamp and its size
    // untouched.
    Buffer fresh(cleared(uint64_t{width} * height));
    if (fresh == nullptr) return std::nullopt;
    stamp_ = std::move(fresh);
    stampWidth_ = width;
    stampHeight_ = height;
    return Picture(stamp_.get(), width, height);
}

int32_t ServedPictures::select(uint32_t requestedWidth)
{
    const bool stampWanted = requestedWidth == 0 && stamp_ != nullptr;
    // In stamp mode a narrower request keeps the stamp even when it is refused: with a picture 320
    // wide, 100 answers 0 and stays on the stamp, while 320 answers 1 and returns to the picture.
    if (servingStamp_)
        servingStamp_ = requestedWidth < width_;
    else
        servingStamp_ = stampWanted;
    return stampWanted || requestedWidth >= width_ ? 1 : 0;
}

const uint8_t* ServedPictures::servedColorMap()
{
    if (!servingStamp_) return palette_.get();
    if (cube_ == nullptr) cube_.reset(makeColourCube());
    return cube_.get();
}

int32_t ServedPictures::readRow(int32_t row, void* destination) const
{
    if (row < 0) return 0;
    const auto r = static_cast<uint32_t>(row);
    if (servingStamp_) {
        if (stamp_ == nullptr || r >= stampHeight_) return 0;
        std::memcpy(destination, stamp_.get() + size_t{r} * stampWidth_, stampWidth_);
    } else {
        if (r >= height_) return 0;
        std::memcpy(destination, picture_.get() + size_t{r} * width_, width_);
    }
    return 1;
}

}  // namespace flicmodule
