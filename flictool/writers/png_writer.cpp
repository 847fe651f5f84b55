#include "flictool/writers/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "flictool/host_library.h"
#include "flictool/pictures/frame_shape.h"
#include "flictool/tool_error.h"

namespace flictool {

namespace {

constexpr size_t SignatureSize = 8;
constexpr size_t HeaderChunkSize = 4 + 4 + 13 + 4;  // length, type, IHDR's data, CRC

void put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// pHYs with the unit left unknown: only the ratio counts. A pixel aspectX pixels across of
// which are as long as aspectY down has aspectX pixels per unit across and aspectY down.
std::vector<uint8_t> physicalChunk(const PixelAspect& aspect)
{
    std::vector<uint8_t> chunk;
    put32(chunk, 9);
    for (const char c : {'p', 'H', 'Y', 's'}) chunk.push_back(static_cast<uint8_t>(c));
    put32(chunk, aspect.x);
    put32(chunk, aspect.y);
    chunk.push_back(0);
    const uLong crc = crc32(crc32(0, nullptr, 0), chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
    put32(chunk, static_cast<uint32_t>(crc));
    return chunk;
}

// libpng's simplified interface reports errors by its answer, so no longjmp crosses this code.
// It writes no pHYs, so the chunk goes in after IHDR, where the format wants it before IDAT.
void write(OutputFile& output, png_image& image, const void* pixels, const void* colourMap, const PixelAspect& aspect)
{
    png_alloc_size_t size = 0;
    std::vector<uint8_t> bytes;
    bool written = png_image_write_get_memory_size(image, size, 0, pixels, 0, colourMap) != 0;
    if (written) {
        bytes.resize(size);
        written = png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels, 0, colourMap) != 0;
    }
    if (!written) {
        const std::string reason = image.message;
        png_image_free(&image);
        throw ToolError(ExitUsageOrIo, displayName(output.target()) + ": cannot write it: " + reason);
    }
    bytes.resize(size);
    if (!aspect.square()) {
        const std::vector<uint8_t> chunk = physicalChunk(aspect);
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(SignatureSize + HeaderChunkSize), chunk.begin(), chunk.end());
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), output.file()) != bytes.size())
        throw ToolError(ExitUsageOrIo, displayName(output.target()) + ": cannot write it: " + std::strerror(errno));
    output.commit();
}

// The format holds 2^31 - 1, but libpng writes (and, like most readers, reads) at most a
// million pixels a side unless told otherwise; its simplified interface cannot be told.
constexpr uint32_t PngMaxSide = 1000000;

png_image describe(const OutputFile& output, uint32_t width, uint32_t height, png_uint_32 format)
{
    requireSidesWithin(PictureSize{width, height}, PngMaxSide, "PNG", output.target());
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    return image;
}

}  // namespace

void writePalettePng(OutputFile& output, const FramePicture& picture, const PixelAspect& aspect, std::optional<uint8_t> transparent)
{
    png_image image =
        describe(output, picture.width, picture.height, transparent ? PNG_FORMAT_RGBA_COLORMAP : PNG_FORMAT_RGB_COLORMAP);
    // 256 entries keep the picture at 8 bits per pixel and every index valid.
    image.colormap_entries = 256;
    if (!transparent) {
        write(output, image, picture.pixels.data(), picture.palette.data(), aspect);
        return;
    }
    std::vector<uint8_t> rgba(256 * 4, 255);
    for (size_t i = 0; i < 256; ++i) std::copy_n(&picture.palette[i * 3], 3, &rgba[i * 4]);
    rgba[size_t{*transparent} * 4 + 3] = 0;
    write(output, image, picture.pixels.data(), rgba.data(), aspect);
}

void writeRgbPng(OutputFile& output, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb, const PixelAspect& aspect)
{
    png_image image = describe(output, width, height, PNG_FORMAT_RGB);
    write(output, image, rgb.data(), nullptr, aspect);
}

}  // namespace flictool
