// The pictures the reader serves: the frame's picture and palette, the postage stamp and
// its colour cube, and which of the two pictures the host is shown. The buffers are owned
// here and released with the object; only this type switches between picture and stamp.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

#include "chunks/chunk_decoders.h"
#include "chunks/picture.h"

namespace flicmodule {

class ServedPictures final : public StampTarget {
public:
    static constexpr uint32_t PaletteSize = 3 * 256;

    // The picture of width x height and its palette, both cleared, so that a picture served
    // before any chunk drew it is index 0 in black. False when either cannot be allocated.
    bool allocate(uint32_t width, uint32_t height);
    bool allocated() const { return picture_ != nullptr; }

    // The decoders' targets. The picture's writer lives as long as the picture, so that it
    // knows what was drawn since the picture was last all 0.
    Picture& picture() { return pictureWriter_; }
    Picture palette() { return Picture(palette_.get(), PaletteSize, 1); }
    const uint8_t* picturePixels() const override { return picture_.get(); }
    uint64_t pictureSize() const override { return uint64_t{width_} * height_; }

    // A new, cleared stamp in place of the old one, as the target of its decoder; none when
    // the chunk is to be skipped. The stamp a host was told about keeps its size: a stamp
    // larger than the picture, one of another size than the stamp already there, and one
    // that cannot be allocated are skipped, and the old stamp stays as it was.
    std::optional<Picture> replaceStamp(uint16_t width, uint16_t height) override;
    bool hasStamp() const { return stamp_ != nullptr; }
    const uint8_t* stampPixels() const { return stamp_.get(); }
    uint32_t stampWidth() const { return stampWidth_; }
    uint32_t stampHeight() const { return stampHeight_; }
    const uint8_t* palettePixels() const { return palette_.get(); }
    bool hasColourCube() const { return cube_ != nullptr; }

    // setAttribute on ImageWidth: 0 selects the stamp when there is one, the full width or
    // more the picture. Answers whether the request could be served.
    int32_t select(uint32_t requestedWidth);
    bool servingStamp() const { return servingStamp_; }

    // What the host is shown.
    uint32_t servedWidth() const { return servingStamp_ ? stampWidth_ : width_; }
    uint32_t servedHeight() const { return servingStamp_ ? stampHeight_ : height_; }
    // The served picture's palette: in stamp mode the colour cube, built on first use;
    // null when it cannot be allocated.
    const uint8_t* servedColorMap();
    // Copies one row of the served picture; 0 for a row outside it.
    int32_t readRow(int32_t row, void* destination) const;

private:
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    using Buffer = std::unique_ptr<uint8_t[], Free>;

    Buffer picture_, palette_, stamp_, cube_;
    Picture pictureWriter_{nullptr, 0, 0};
    uint32_t width_ = 0, height_ = 0;
    uint32_t stampWidth_ = 0, stampHeight_ = 0;
    bool servingStamp_ = false;
};

}  // namespace flicmodule
