/*
 * Decodes GIF, WebP and PNG files with giflib, libwebp and libpng into plain structs that own
 * their data, so nothing returned depends on a library handle. readGif paints the frames itself
 * onto one running canvas, while readWebp copies canvases that the animation decoder has already
 * composed. readPng keeps samples and palette as stored, and PngPicture::rgb resolves indices only
 * when asked. What a library refuses, or a check here rejects, ends in a std::runtime_error.
 */
#include "flictool/tests/image_readback.h"

#include <gif_lib.h>
#include <png.h>
#include <webp/demux.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace flictooltest {

namespace {

// The repeat count of the application block, -1 without one.
int loopRepeats(const SavedImage& image)
{
    // giflib stores the loop extension as two neighbouring entries: the 11-byte name, then a
    // continuation whose first byte is 1, followed by the count, low byte first. Bytes 1, 5, 0
    // give 5 and 1, 0, 1 give 256. The bound on i + 1 keeps `next` inside the array and skips
    // images with fewer than two blocks.
    for (int i = 0; i + 1 < image.ExtensionBlockCount; ++i) {
        const ExtensionBlock& block = image.ExtensionBlocks[i];
        const ExtensionBlock& next = image.ExtensionBlocks[i + 1];
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 && std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 &&
            next.Function == CONTINUE_EXT_FUNC_CODE && next.ByteCount == 3 && next.Bytes[0] == 1)
            return next.Bytes[1] | (next.Bytes[2] << 8);
    }
    return -1;
}

struct GifCloser {
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};

}  // namespace

GifAnimation readGif(const std::filesystem::path& path)
{
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpenFileName(path.c_str(), &error));
    if (!gif) throw std::runtime_error("giflib cannot open " + path.string() + ": " + GifErrorString(error));
    // Slurping decodes the whole file into SavedImages, so ImageCount, the rasters and the
    // extension blocks can be used only after it succeeds.
    if (DGifSlurp(gif.get()) != GIF_OK)
        throw std::runtime_error("giflib cannot read " + path.string() + ": " + GifErrorString(gif->Error));

    GifAnimation animation;
    animation.width = static_cast<uint32_t>(gif->SWidth);
    animation.height = static_cast<uint32_t>(gif->SHeight);
    // giflib attaches extensions to the image that follows them, so a loop block at the head of
    // the file is found with image 0.
    animation.loopRepeats = gif->ImageCount > 0 ? loopRepeats(gif->SavedImages[0]) : -1;
    animation.loopsForever = animation.loopRepeats == 0;
    animation.aspectByte = gif->AspectByte;
    // One canvas is carried through the loop: pixels that a frame leaves out keep what earlier
    // frames drew, or black if none did. Disposal is recorded for the caller and does not alter
    // this canvas.
    Rgb canvas(static_cast<size_t>(animation.width) * animation.height * 3, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& desc = image.ImageDesc;
        GifFrame frame;
        frame.left = static_cast<uint32_t>(desc.Left);
        frame.top = static_cast<uint32_t>(desc.Top);
        frame.width = static_cast<uint32_t>(desc.Width);
        frame.height = static_cast<uint32_t>(desc.Height);
        // This check keeps the canvas writes below in bounds. Touching the edge is allowed: left
        // 10 and width 54 fit a screen 64 wide. GIF stores these as 16-bit values, so the sums
        // cannot overflow.
        if (frame.left + frame.width > animation.width || frame.top + frame.height > animation.height)
            throw std::runtime_error("frame leaves the screen");
        frame.localColourTable = desc.ColorMap != nullptr;
        // A frame without a control block keeps these presets: no index equals
        // NO_TRANSPARENT_COLOR, so every pixel is drawn, and the frame's delay and disposal stay
        // at -1.
        GraphicsControlBlock control{};
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        if (DGifSavedExtensionToGCB(gif.get(), i, &control) == GIF_OK) {
            frame.delayHundredths = control.DelayTime;
            frame.disposal = control.DisposalMode;
            frame.transparentIndex = control.TransparentColor;
        }
        frame.indices.assign(image.RasterBits, image.RasterBits + size_t{frame.width} * frame.height);
        // A frame's own colour table takes precedence over the global one.
        const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
        if (map == nullptr) throw std::runtime_error("frame without colour table");
        for (uint32_t y = 0; y < frame.height; ++y) {
            for (uint32_t x = 0; x < frame.width; ++x) {
                const int index = image.RasterBits[static_cast<size_t>(y) * frame.width + x];
                // Tested before transparency, so even a transparent index must lie inside the
                // table.
                if (index >= map->ColorCount) throw std::runtime_error("index outside the colour table");
                if (index == control.TransparentColor) continue;  // the canvas shows through
                // Frame coordinates become screen coordinates here. On a screen 10 wide, with a
                // frame at left 2, top 1, its pixel x = 3, y = 0 lands at byte ((1 + 0) * 10 + 2 +
                // 3) * 3 = 45.
                uint8_t* out = &canvas[((static_cast<size_t>(frame.top) + y) * animation.width + frame.left + x) * 3];
                out[0] = map->Colors[index].Red;
                out[1] = map->Colors[index].Green;
                out[2] = map->Colors[index].Blue;
            }
        }
        // Copied rather than moved, because the next frame paints over the same canvas.
        frame.canvas = canvas;
        animation.frames.push_back(std::move(frame));
    }
    return animation;
}

WebpAnimation readWebp(const std::filesystem::path& path, bool allowTransparency)
{
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses stop this from being parsed as a function declaration. WebPData below
    // only points into `bytes`, which therefore has to outlive the decoder; declaring it first
    // ensures that.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The iterators read the stream buffer directly and leave the stream's flags alone, so this
    // catches a file that could not be opened.
    if (!in.eof() && !in) throw std::runtime_error("cannot read " + path.string());
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) throw std::runtime_error("libwebp version mismatch");
    // Four bytes a pixel with colour not premultiplied by alpha; the indexing by 4 * i below
    // relies on this layout.
    options.color_mode = MODE_RGBA;
    const WebPData data{bytes.data(), bytes.size()};
    std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> decoder(WebPAnimDecoderNew(&data, &options), WebPAnimDecoderDelete);
    WebPAnimInfo info;
    if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info)) throw std::runtime_error("libwebp cannot read " + path.string());

    WebpAnimation animation;
    animation.width = info.canvas_width;
    animation.height = info.canvas_height;
    animation.loopCount = info.loop_count;
    // The decoder reports only when a frame ends, so each start is the previous end: durations of
    // 50 and 30 ms give 0 to 50 and 50 to 80.
    int start = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder.get())) {
        uint8_t* rgba = nullptr;
        int end = 0;
        // The pixel buffer belongs to the decoder and is reused by the next call, so its contents
        // are copied out within this iteration.
        if (!WebPAnimDecoderGetNext(decoder.get(), &rgba, &end)) throw std::runtime_error("libwebp cannot decode a frame");
        WebpFrame frame;
        frame.startMs = start;
        frame.endMs = end;
        const size_t pixels = size_t{animation.width} * animation.height;
        frame.canvas.reserve(pixels * 3);
        for (size_t i = 0; i < pixels; ++i) {
            if (rgba[4 * i + 3] != 255 && !allowTransparency) throw std::runtime_error("a pixel that is not opaque");
            frame.alpha.push_back(rgba[4 * i + 3]);
            frame.canvas.insert(frame.canvas.end(), rgba + 4 * i, rgba + 4 * i + 3);
        }
        animation.frames.push_back(std::move(frame));
        start = end;
    }
    return animation;
}

Rgb PngPicture::rgb() const
{
    if (colourType != PNG_COLOR_TYPE_PALETTE) return samples;
    Rgb out;
    out.reserve(samples.size() * 3);
    // Each sample byte is taken as one index, which requires a palette picture of bit depth 8.
    for (const uint8_t index : samples) {
        // The last of the three colour bytes must exist: with two entries (6 bytes), index 1
        // reaches byte 5 and passes, index 2 would reach byte 8 and throws.
        if (size_t{index} * 3 + 2 >= palette.size()) throw std::runtime_error("index outside PLTE");
        out.insert(out.end(), palette.begin() + index * 3, palette.begin() + index * 3 + 3);
    }
    return out;
}

namespace {

// Only trivially destructible locals live in the frame that setjmp returns into.
bool readRawPng(std::FILE* file, png_structp png, png_infop info)
{
    // libpng reports an error by jumping back here with a nonzero value. Returning false lets the
    // caller free the structs and throw from ordinary C++ code.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    // The identity transform leaves palette indices and bit depth as they are in the file. The
    // decoded rows stay owned by `info`.
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

}  // namespace

PngPicture readPng(const std::filesystem::path& path)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) throw std::runtime_error("cannot open " + path.string());
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // Covers both failed allocations, since info is also null when png is. Destroying a null read
    // struct does nothing.
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw std::runtime_error("libpng setup failed");
    }
    if (!readRawPng(file.get(), png, info)) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw std::runtime_error("libpng cannot read " + path.string());
    }
    PngPicture picture;
    picture.width = png_get_image_width(png, info);
    picture.height = png_get_image_height(png, info);
    picture.colourType = png_get_color_type(png, info);
    picture.bitDepth = png_get_bit_depth(png, info);
    png_uint_32 physX = 0, physY = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &physX, &physY, &unit) != 0) picture.physical = {physX, physY, static_cast<uint32_t>(unit)};
    const size_t rowBytes = png_get_rowbytes(png, info);
    png_bytepp rows = png_get_rows(png, info);
    // Rows are copied at their stored byte width, so an 8-bit RGB row of 10 pixels adds 30 bytes
    // and a palette row of the same width adds 10.
    for (uint32_t y = 0; y < picture.height; ++y) picture.samples.insert(picture.samples.end(), rows[y], rows[y] + rowBytes);
    png_colorp entries = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &entries, &count) != 0) {
        for (int i = 0; i < count; ++i)
            picture.palette.insert(picture.palette.end(), {entries[i].red, entries[i].green, entries[i].blue});
    }
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    // Without a palette, tRNS describes a single transparent colour and libpng hands back a null
    // alpha pointer, hence the second condition. A palette picture may have fewer alphas than
    // entries.
    if (png_get_tRNS(png, info, &alphas, &alphaCount, nullptr) != 0 && alphas != nullptr)
        picture.alphas.assign(alphas, alphas + alphaCount);
    // This frees the rows, palette and alphas that the pointers above refer to, so it has to
    // follow the last copy.
    png_destroy_read_struct(&png, &info, nullptr);
    return picture;
}

}  // namespace flictooltest
