#include "flictool/writers/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "flictool/host_library.h"
#include "flictool/tool_error.h"

namespace flictool {

namespace {

int writeToFile(GifFileType* gif, const GifByteType* bytes, int count)
{
    auto* file = static_cast<std::FILE*>(gif->UserData);
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<size_t>(count), file));
}

// A giflib colour map of a table's 2^bits entries, the unused ones black.
struct ColourMap {
    ColourMap(const GifColourTable& table, int bits) : map(GifMakeMapObject(1 << bits, nullptr))
    {
        if (map == nullptr) return;
        for (int i = 0; i < map->ColorCount; ++i) {
            const uint32_t colour = static_cast<size_t>(i) < table.size() ? table.colour(static_cast<size_t>(i)) : 0;
            map->Colors[i] = GifColorType{static_cast<GifByteType>(colour >> 16), static_cast<GifByteType>(colour >> 8),
                                          static_cast<GifByteType>(colour)};
        }
    }
    ~ColourMap() { GifFreeMapObject(map); }
    ColourMap(const ColourMap&) = delete;
    ColourMap& operator=(const ColourMap&) = delete;

    ColorMapObject* map;
};

// GIF's pixel aspect, width over height, as (byte + 15) / 64; 0 says nothing (square).
GifByteType aspectByte(const PixelAspect& aspect)
{
    if (aspect.square()) return 0;
    // A pixel is aspect.y / aspect.x as wide as it is high.
    const int64_t byte = (int64_t{aspect.y} * 64 * 2 + aspect.x) / (int64_t{aspect.x} * 2) - 15;
    return static_cast<GifByteType>(std::clamp<int64_t>(byte, 1, 255));
}

// GIF counts delays in hundredths of a second.
int hundredths(uint32_t delayMs) { return static_cast<int>(std::min<uint32_t>((delayMs + 5) / 10, 65535)); }

}  // namespace

GifWriter::GifWriter(OutputFile& output, const AnimatedOutput& settings)
    : output_(output), settings_(settings), work_(settings.fileBytes, settings.inputName, settings.workAllowance)
{
    requireSidesWithin(settings_.shape->size(), MaxSide, "GIF", output_.target());
    int error = 0;
    gif_ = EGifOpen(output_.file(), writeToFile, &error);
    if (gif_ == nullptr) fail(error);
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

void GifWriter::addFrame(const FramePicture& moduleFrame, uint32_t delayMs)
{
    FramePicture frame = settings_.shape->palettePicture(moduleFrame);
    // Frame 1 waits for the next one: a GIF of one frame needs only the colours it shows.
    if (!started_ && !first_) {
        first_.emplace(PendingFrame{std::move(frame), delayMs});
        return;
    }
    if (!started_) start(true);
    putFrame(frame, delayMs, false);
}

void GifWriter::start(bool moreFrames)
{
    const FramePicture& frame = first_->frame;
    global_ = globalTable(frame, moreFrames);
    const ColourMap global(global_, global_.bits());
    if (global.map == nullptr) fail(E_GIF_ERR_NOT_ENOUGH_MEM);
    gif_->AspectByte = aspectByte(settings_.shape->aspect());
    check(EGifPutScreenDesc(gif_, static_cast<int>(frame.width), static_cast<int>(frame.height), 8, 0, global.map));
    // The application block counts the plays after the first, 0 for ever; a GIF without one
    // plays once.
    if (settings_.loop != 1) {
        const uint32_t repeats = settings_.loop == 0 ? 0 : std::min<uint32_t>(settings_.loop - 1, 65535);
        static const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        const GifByteType loop[] = {1, static_cast<GifByteType>(repeats & 0xFF), static_cast<GifByteType>(repeats >> 8)};
        check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE));
        check(EGifPutExtensionBlock(gif_, sizeof application, application));
        check(EGifPutExtensionBlock(gif_, sizeof loop, loop));
        check(EGifPutExtensionTrailer(gif_));
    }
    started_ = true;
    putFrame(frame, first_->delayMs, true);
    first_.reset();
}

void GifWriter::putKeyedFrame(const FramePicture& frame, uint32_t delayMs)
{
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_BACKGROUND;
    control.UserInputFlag = false;
    control.DelayTime = hundredths(delayMs);
    control.TransparentColor = *transparent_;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension));

    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    if (map == nullptr) fail(E_GIF_ERR_NOT_ENOUGH_MEM);
    for (size_t i = 0; i < 256; ++i)
        map->Colors[i] = GifColorType{frame.palette[i * 3], frame.palette[i * 3 + 1], frame.palette[i * 3 + 2]};
    // giflib keeps the local table of the frame before until the next one replaces it.
    if (gif_->Image.ColorMap != nullptr) {
        GifFreeMapObject(gif_->Image.ColorMap);
        gif_->Image.ColorMap = nullptr;
    }
    const int answer = EGifPutImageDesc(gif_, 0, 0, static_cast<int>(frame.width), static_cast<int>(frame.height), false, map);
    GifFreeMapObject(map);
    check(answer);
    std::vector<GifByteType> indices(frame.pixels.begin(), frame.pixels.end());
    check(EGifPutLine(gif_, indices.data(), static_cast<int>(indices.size())));
}

void GifWriter::putFrame(const FramePicture& frame, uint32_t delayMs, bool first)
{
    if (settings_.transparent) {
        if (!transparent_) transparent_ = settings_.transparent->indexFor(frame);
        // Each keyed frame is stored whole.
        work_.encode(uint64_t{frame.width} * frame.height);
        putKeyedFrame(frame, delayMs);
        return;
    }
    GifFrameCoding coding;
    if (first) {
        work_.encode(uint64_t{frame.width} * frame.height);
        coding = codeFirstFrame(frame, global_);
    } else {
        GifRectangle area = changedRectangle(previous_, frame);
        // A frame that changes nothing still takes its place and its time.
        if (area.width == 0) area = GifRectangle{0, 0, 1, 1};
        work_.encode(uint64_t{area.width} * area.height);
        work_.startFrame();
        coding = codeFrame(previous_, frame, area, global_, work_);
    }

    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = hundredths(delayMs);
    control.TransparentColor = coding.transparent ? int{*coding.transparent} : NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension));

    putImage(coding);
    previous_ = frame;
}

void GifWriter::putImage(GifFrameCoding& coding)
{
    const GifRectangle& area = coding.area;
    std::optional<ColourMap> local;
    if (coding.local) {
        local.emplace(*coding.local, coding.bits);
        if (local->map == nullptr) fail(E_GIF_ERR_NOT_ENOUGH_MEM);
    }
    // giflib forgets, without freeing, the last frame's local table when this one has none.
    if (!local && gif_->Image.ColorMap != nullptr) {
        GifFreeMapObject(gif_->Image.ColorMap);
        gif_->Image.ColorMap = nullptr;
    }
    // giflib takes the LZW code size from the colour table; a frame whose global indices need
    // fewer bits gets them by showing it a table that small while it starts the image.
    const int globalBits = gif_->SColorMap->BitsPerPixel;
    if (!local) gif_->SColorMap->BitsPerPixel = coding.bits;
    const int answer = EGifPutImageDesc(gif_, static_cast<int>(area.left), static_cast<int>(area.top), static_cast<int>(area.width),
                                        static_cast<int>(area.height), false, local ? local->map : nullptr);
    gif_->SColorMap->BitsPerPixel = globalBits;
    check(answer);
    check(EGifPutLine(gif_, coding.indices.data(), static_cast<int>(coding.indices.size())));
}

void GifWriter::finish()
{
    if (first_) start(false);
    int error = 0;
    GifFileType* gif = gif_;
    gif_ = nullptr;
    if (EGifCloseFile(gif, &error) == GIF_ERROR) fail(error);
    output_.commit();
}

}  // namespace flictool
