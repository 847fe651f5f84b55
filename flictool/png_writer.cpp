#include "flictool/png_writer.h"

#include <png.h>

#include <cstring>
#include <string>

#include "flictool/host_library.h"
#include "flictool/tool_error.h"

namespace flictool {

namespace {

// libpng's simplified interface reports errors by its answer, so no longjmp crosses this code.
void write(OutputFile& output, png_image& image, const void* pixels, const void* colourMap)
{
    if (png_image_write_to_stdio(&image, output.file(), 0, pixels, 0, colourMap) == 0) {
        const std::string reason = image.message;
        png_image_free(&image);
        throw ToolError(ExitUsageOrIo, displayName(output.target()) + ": cannot write it: " + reason);
    }
    output.commit();
}

png_image describe(uint32_t width, uint32_t height, png_uint_32 format)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    return image;
}

}  // namespace

void writePalettePng(OutputFile& output, const FramePicture& picture)
{
    png_image image = describe(picture.width, picture.height, PNG_FORMAT_RGB_COLORMAP);
    // 256 entries keep the picture at 8 bits per pixel and every index valid.
    image.colormap_entries = 256;
    write(output, image, picture.pixels.data(), picture.palette.data());
}

void writeRgbPng(OutputFile& output, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb)
{
    png_image image = describe(width, height, PNG_FORMAT_RGB);
    write(output, image, rgb.data(), nullptr);
}

}  // namespace flictool
