// Colour conversion against a plain per-byte lookup, and the write of only the rows a frame
// changed: after it the destination must equal a whole conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "hostlib/frame_picture.h"

using flichost::FramePicture;
using flichost::PixelLayout;

namespace {

constexpr uint8_t Untouched = 0xEE;

FramePicture noise(uint32_t width, uint32_t height, uint32_t seed)
{
    FramePicture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(size_t{width} * height);
    uint32_t state = seed * 2654435761u + 1;
    for (uint8_t& index : picture.pixels) {
        state = state * 1103515245u + 12345u;
        index = static_cast<uint8_t>(state >> 24);
    }
    for (size_t i = 0; i < picture.palette.size(); ++i) picture.palette[i] = static_cast<uint8_t>(i * 7 + seed);
    return picture;
}

// The colours by one byte at a time, rows `stride` apart, the gaps left Untouched.
std::vector<uint8_t> plainColours(const FramePicture& picture, PixelLayout layout, size_t stride)
{
    const size_t pixelBytes = flichost::bytesPerPixel(layout);
    std::vector<uint8_t> out(stride * picture.height, Untouched);
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x) {
            uint8_t* pixel = out.data() + y * stride + x * pixelBytes;
            const uint8_t* entry = &picture.palette[size_t{picture.row(y)[x]} * 3];
            std::memcpy(pixel, entry, 3);
            if (layout == PixelLayout::Rgba) pixel[3] = 0xFF;
        }
    return out;
}

std::string layoutName(PixelLayout layout) { return layout == PixelLayout::Rgb ? "RGB" : "RGBA"; }

}  // namespace

// Widths around the vector lengths, strides with and without a gap: no byte of a gap and none
// past the last row is written.
TEST(WriteColours, MatchesAPlainLookupAndKeepsTheGaps)
{
    for (const PixelLayout layout : {PixelLayout::Rgb, PixelLayout::Rgba})
        for (const uint32_t width : {1u, 2u, 3u, 7u, 8u, 15u, 16u, 17u, 33u, 64u, 321u})
            for (const size_t gap : {size_t{0}, size_t{1}, size_t{5}}) {
                const FramePicture picture = noise(width, 3, width);
                const size_t stride = width * flichost::bytesPerPixel(layout) + gap;
                std::vector<uint8_t> out(stride * picture.height, Untouched);
                flichost::writeColours(picture, layout, out.data(), stride);
                EXPECT_EQ(out, plainColours(picture, layout, stride)) << layoutName(layout) << ", width " << width << ", gap " << gap;
            }
}

// Over a destination that shows the frame before: only the rows whose indices changed are
// written, every row when the palette changed, and the destination then equals a whole
// conversion of the new frame.
TEST(WriteChangedColours, WritesOnlyTheChangedRowsAndEndsExact)
{
    struct Case {
        const char* name;
        std::function<void(FramePicture&)> change;
        bool showsBefore;
        uint32_t rowsWritten;
    };
    const auto setPixel = [](uint32_t x, uint32_t y, uint8_t value) {
        return [=](FramePicture& p) { p.pixels[size_t{y} * p.width + x] = value; };
    };
    const std::vector<Case> cases = {
        {"the same frame", [](FramePicture&) {}, true, 0},
        {"one pixel of row 4", setPixel(8, 4, 200), true, 1},
        {"the first and the last row",
         [&](FramePicture& p) {
             setPixel(0, 0, 1)(p);
             setPixel(3, 5, 2)(p);
         },
         true, 2},
        {"a palette change", [](FramePicture& p) { p.palette[700] ^= 1; }, true, 6},
        {"nothing shown before", [](FramePicture&) {}, false, 6},
    };
    for (const PixelLayout layout : {PixelLayout::Rgb, PixelLayout::Rgba})
        for (const Case& c : cases) {
            FramePicture before = noise(9, 6, 3);
            const size_t stride = 9 * flichost::bytesPerPixel(layout) + 2;
            std::vector<uint8_t> shown = plainColours(before, layout, stride);
            FramePicture after = before;
            c.change(after);
            EXPECT_EQ(flichost::writeChangedColours(after, layout, shown.data(), stride, c.showsBefore ? &before : nullptr),
                      c.rowsWritten)
                << layoutName(layout) << ": " << c.name;
            EXPECT_EQ(shown, plainColours(after, layout, stride)) << layoutName(layout) << ": " << c.name;
        }
}

TEST(WriteChangedColours, APictureOfAnotherSizeIsWrittenWhole)
{
    const FramePicture small = noise(4, 2, 1);
    FramePicture wide = small;
    wide.width = 8;
    wide.height = 1;
    std::vector<uint8_t> out(32);
    // The same indices read with another width must not count as unchanged rows.
    EXPECT_EQ(flichost::writeChangedColours(wide, PixelLayout::Rgba, out.data(), 32, &small), 1u);
    EXPECT_EQ(out, plainColours(wide, PixelLayout::Rgba, 32));
}
