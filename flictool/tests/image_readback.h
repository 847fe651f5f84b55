// Reads the tool's outputs back with giflib and libpng, independently of the tool's writers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace flictooltest {

using Rgb = std::vector<uint8_t>;  // width * height * 3

struct GifFrame {
    Rgb canvas;  // the whole screen after this frame is drawn
    uint32_t left = 0, top = 0, width = 0, height = 0;
    bool localColourTable = false;
    int transparentIndex = -1;
    int delayHundredths = -1;
    int disposal = -1;
    std::vector<uint8_t> indices;  // the frame's own raster, width * height
};

struct GifAnimation {
    uint32_t width = 0, height = 0;
    bool loopsForever = false;
    int loopRepeats = -1;  // the application block's count; -1 without one (played once)
    int aspectByte = 0;
    std::vector<GifFrame> frames;
};

// Throws std::runtime_error on a file that giflib cannot read or an index outside its colour table.
GifAnimation readGif(const std::filesystem::path& path);

struct WebpFrame {
    Rgb canvas;                  // the whole canvas once this frame is shown
    std::vector<uint8_t> alpha;  // its alpha, pixel by pixel
    int startMs = 0, endMs = 0;
};

struct WebpAnimation {
    uint32_t width = 0, height = 0;
    uint32_t loopCount = 1;  // 0: forever
    std::vector<WebpFrame> frames;
};

// Decodes every frame with libwebp's demuxer and animation decoder. Throws std::runtime_error,
// also when any pixel is not fully opaque unless transparency is allowed.
WebpAnimation readWebp(const std::filesystem::path& path, bool allowTransparency = false);

struct PngPicture {
    uint32_t width = 0, height = 0;
    int colourType = -1;  // PNG_COLOR_TYPE_*
    int bitDepth = 0;
    std::vector<uint8_t> samples;    // indices for palette pictures, RGB bytes for RGB ones
    Rgb palette;                     // PLTE entries, 3 bytes each
    std::vector<uint32_t> physical;  // pHYs: x, y, unit; empty without one
    std::vector<uint8_t> alphas;     // tRNS: the alpha of the first palette entries; empty without one
    Rgb rgb() const;                 // palette pictures through their palette, others as they are
};

// Reads the PNG exactly as stored (no transformations). Throws std::runtime_error.
PngPicture readPng(const std::filesystem::path& path);

}  // namespace flictooltest
