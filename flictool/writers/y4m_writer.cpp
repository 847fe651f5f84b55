/*
 * Streams RGB pictures to an output file: the constructor writes the single stream header,
 * addFrame appends a marker and three full-size planes, and finish commits. Each write goes
 * through put, which turns a short count into a ToolError. The plane buffer and the colour cache
 * outlive a frame, so later frames reuse levels already worked out.
 */
#include "flictool/writers/y4m_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string>

#include "flictool/frame_timing.h"
#include "flictool/host_library.h"
#include "flictool/tool_error.h"

namespace flictool {

namespace {

// BT.601 with 219 levels of luma from 16 and 224 of chroma around 128.
uint8_t level(double value) { return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

}  // namespace

std::string frameRate(uint64_t frameTicks)
{
    // For 280 ticks the divisor is 280, giving 25:1.
    const uint64_t divisor = std::gcd(TicksPerSecond, frameTicks);
    return std::to_string(TicksPerSecond / divisor) + ":" + std::to_string(frameTicks / divisor);
}

Y4mWriter::Y4mWriter(OutputFile& output, PictureSize size, uint64_t frameTicks, const PixelAspect& aspect)
    : output_(output), size_(size), planes_(size_t{size.width} * size.height * 3), levels_(size_t{1} << LevelsBits)
{
    // The aspect of one pixel, width to height: aspect.y / aspect.x.
    const uint32_t divisor = std::gcd(aspect.x, aspect.y);
    const std::string header = "YUV4MPEG2 W" + std::to_string(size.width) + " H" + std::to_string(size.height) + " F" +
                               frameRate(frameTicks) + " Ip A" + std::to_string(aspect.y / divisor) + ":" +
                               std::to_string(aspect.x / divisor) + " C444 XCOLORRANGE=LIMITED XCOLORMATRIX=BT601 XYSCSS=444\n";
    put(header.data(), header.size());
}

void Y4mWriter::put(const void* bytes, size_t count)
{
    if (std::fwrite(bytes, 1, count, output_.file()) != count)
        throw ToolError(ExitUsageOrIo, displayName(output_.target()) + ": cannot write it: " + std::strerror(errno));
}

void bt601Levels(uint8_t r8, uint8_t g8, uint8_t b8, uint8_t& y, uint8_t& cb, uint8_t& cr)
{
    const double r = r8, g = g8, b = b8;
    // The luma weights sum to 1, so black gives 16 and white 235; each chroma row sums to 0, so
    // greys give 128.
    y = level(16 + 219.0 / 255 * (0.299 * r + 0.587 * g + 0.114 * b));
    cb = level(128 + 224.0 / 255 * (-0.168736 * r - 0.331264 * g + 0.5 * b));
    cr = level(128 + 224.0 / 255 * (0.5 * r - 0.418688 * g - 0.081312 * b));
}

void Y4mWriter::addFrame(const RgbPicture& frame)
{
    // The frame must have the constructor's size: the loop reads three bytes for each of these
    // pixels.
    const size_t pixels = size_t{size_.width} * size_.height;
    uint8_t* y = planes_.data();
    uint8_t* cb = y + pixels;
    uint8_t* cr = cb + pixels;
    const uint8_t* rgb = frame.rgb.data();
    Levels* levels = levels_.data();
    for (size_t i = 0; i < pixels; ++i) {
        const uint32_t colour = (uint32_t{rgb[i * 3]} << 16) | (uint32_t{rgb[i * 3 + 1]} << 8) | rgb[i * 3 + 2];
        // The product wraps at 32 bits and its top 12 bits pick one of 4096 slots. Colliding
        // colours overwrite each other, which costs only a new conversion.
        Levels& known = levels[(colour * 2654435761u) >> (32 - LevelsBits)];
        // Known sets bit 24, so black, colour 0, never matches an empty slot's zero key.
        if (known.key != (colour | Known)) {
            known.key = colour | Known;
            bt601Levels(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2], known.y, known.cb, known.cr);
        }
        y[i] = known.y;
        cb[i] = known.cb;
        cr[i] = known.cr;
    }
    static constexpr char Frame[] = "FRAME\n";
    // Leaves out the literal's terminating zero.
    put(Frame, sizeof Frame - 1);
    put(planes_.data(), planes_.size());
}

void Y4mWriter::finish() { output_.commit(); }

}  // namespace flictool
