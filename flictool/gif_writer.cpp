/*
 * Streams pictures into a GIF through giflib, storing after the first one only what changed. Calls
 * run from the constructor through addFrame for each picture to a single finish, which alone
 * commits the output; a writer destroyed earlier just closes its giflib handle. Between calls the
 * writer keeps the previous picture, to find the changed rectangle, and the first palette, to
 * decide whether a frame needs its own colour table.
 */
#include "flictool/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "flictool/host_library.h"
#include "flictool/tool_error.h"

namespace flictool {

namespace {

// giflib takes a count below the one it asked for as a write error, so a short fwrite is passed on
// as it is.
int writeToFile(GifFileType* gif, const GifByteType* bytes, int count)
{
    auto* file = static_cast<std::FILE*>(gif->UserData);
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<size_t>(count), file));
}

struct ColourMap {
    explicit ColourMap(const Palette& palette) : map(GifMakeMapObject(256, nullptr))
    {
        if (map == nullptr) return;
        for (int i = 0; i < 256; ++i)
            map->Colors[i] = GifColorType{palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
    }
    ~ColourMap() { GifFreeMapObject(map); }
    ColourMap(const ColourMap&) = delete;
    ColourMap& operator=(const ColourMap&) = delete;

    // Null when giflib could not allocate it, which the users of the map have to test.
    ColorMapObject* map;
};

// GIF counts delays in hundredths of a second.
int hundredths(uint32_t delayMs) { return static_cast<int>(std::min<uint32_t>((delayMs + 5) / 10, 65535)); }

}  // namespace

// Colours are compared rather than indices, so a palette change alone counts as a change, and a
// new index with the same colour does not.
GifRectangle changedRectangle(const FramePicture& before, const FramePicture& after)
{
    uint32_t left = after.width, right = 0, top = after.height, bottom = 0;
    for (uint32_t y = 0; y < after.height; ++y) {
        uint32_t x = 0;
        while (x < after.width && before.colour(x, y) == after.colour(x, y)) ++x;
        if (x == after.width) continue;
        // This row is known to differ at x, so the scan from the right stops there at the latest
        // and needs no bound.
        uint32_t lastX = after.width - 1;
        while (before.colour(lastX, y) == after.colour(lastX, y)) --lastX;
        left = std::min(left, x);
        right = std::max(right, lastX);
        top = std::min(top, y);
        bottom = y;
    }
    if (top == after.height) return GifRectangle{};
    // Both edges are included: changes at (3, 2) and (7, 5) give left 3, top 2, width 5, height 4.
    return GifRectangle{left, top, right - left + 1, bottom - top + 1};
}

GifWriter::GifWriter(OutputFile& output) : output_(output)
{
    int error = 0;
    gif_ = EGifOpen(output_.file(), writeToFile, &error);
    if (gif_ == nullptr) fail(error);
    // The extensions written later belong to GIF89a, and the version must be set before the screen
    // descriptor, which writes the signature.
    EGifSetGifVersion(gif_, true);
}

GifWriter::~GifWriter()
{
    if (gif_ != nullptr) EGifCloseFile(gif_, nullptr);
}

void GifWriter::fail(int errorCode)
{
    const char* text = GifErrorString(errorCode);
    throw ToolError(ExitUsageOrIo, displayName(output_.target()) + ": cannot write it: " + (text != nullptr ? text : "GIF error"));
}

void GifWriter::check(int answer)
{
    if (answer == GIF_ERROR) fail(gif_->Error);
}

void GifWriter::addFrame(const FramePicture& frame, uint32_t delayMs)
{
    GifRectangle area{0, 0, frame.width, frame.height};
    if (!started_) {
        global_ = frame.palette;
        const ColourMap global(global_);
        if (global.map == nullptr) fail(E_GIF_ERR_NOT_ENOUGH_MEM);
        check(EGifPutScreenDesc(gif_, static_cast<int>(frame.width), static_cast<int>(frame.height), 8, 0, global.map));
        // Loop forever.
        static const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        // Sub-block number 1, then the repeat count in two bytes, low one first; 0 means no end.
        static const GifByteType loop[] = {1, 0, 0};
        check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE));
        check(EGifPutExtensionBlock(gif_, sizeof application, application));
        check(EGifPutExtensionBlock(gif_, sizeof loop, loop));
        check(EGifPutExtensionTrailer(gif_));
        started_ = true;
    } else {
        area = changedRectangle(previous_, frame);
        // A frame that changes nothing still takes its place and its time.
        if (area.width == 0) area = GifRectangle{0, 0, 1, 1};
    }

    GraphicsControlBlock control{};
    // Each picture stays on screen under the next, which is what lets a frame carry only its
    // changed rectangle.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    // Rounded to the nearest hundredth: 43 ms becomes (43 + 5) / 10 = 4.
    control.DelayTime = hundredths(delayMs);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension));

    putImage(frame, area, frame.palette != global_);
    previous_ = frame;
}

void GifWriter::putImage(const FramePicture& frame, const GifRectangle& area, bool localPalette)
{
    const ColourMap local(frame.palette);
    if (localPalette && local.map == nullptr) fail(E_GIF_ERR_NOT_ENOUGH_MEM);
    check(EGifPutImageDesc(gif_, static_cast<int>(area.left), static_cast<int>(area.top), static_cast<int>(area.width),
                           static_cast<int>(area.height), false, localPalette ? local.map : nullptr));
    std::vector<GifPixelType> line(area.width);
    for (uint32_t y = area.top; y < area.top + area.height; ++y) {
        const uint8_t* source = frame.row(y) + area.left;
        std::copy(source, source + area.width, line.begin());
        check(EGifPutLine(gif_, line.data(), static_cast<int>(area.width)));
    }
}

void GifWriter::finish()
{
    int error = 0;
    GifFileType* gif = gif_;
    // Cleared before the close, so that the destructor does not close the handle again when fail
    // throws.
    gif_ = nullptr;
    if (EGifCloseFile(gif, &error) == GIF_ERROR) fail(error);
    output_.commit();
}

}  // namespace flictool
