#include "flictool/writers/gif_frame_coding.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>

namespace flictool {

namespace {

struct ByteCount {
    size_t bytes = 0;
    size_t limit = SIZE_MAX;
};

// Counts instead of writing, and fails the write once past the limit, which ends the trial.
int countBytes(GifFileType* gif, const GifByteType*, int count)
{
    auto* counter = static_cast<ByteCount*>(gif->UserData);
    counter->bytes += static_cast<size_t>(count);
    return counter->bytes > counter->limit ? 0 : count;
}

// The bytes giflib writes for the picture's LZW data at that code size, the yardstick for
// every choice below; nothing when they would pass limit. giflib masks the indices to the code
// size in place, which leaves them as they are: each is below 2^bits.
std::optional<size_t> lzwBytes(std::vector<uint8_t>& indices, uint32_t width, uint32_t height, int bits, size_t limit)
{
    ByteCount counter;
    int error = 0;
    GifFileType* gif = EGifOpen(&counter, countBytes, &error);
    if (gif == nullptr) throw std::bad_alloc();
    ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
    const bool started = map != nullptr &&
                         EGifPutScreenDesc(gif, static_cast<int>(width), static_cast<int>(height), bits, 0, map) == GIF_OK &&
                         EGifPutImageDesc(gif, 0, 0, static_cast<int>(width), static_cast<int>(height), false, nullptr) == GIF_OK;
    GifFreeMapObject(map);
    if (!started) {
        EGifCloseFile(gif, &error);
        throw std::bad_alloc();
    }
    const size_t header = counter.bytes;
    counter.limit = limit > SIZE_MAX - header ? SIZE_MAX : header + limit;
    const bool written = EGifPutLine(gif, indices.data(), static_cast<int>(indices.size())) == GIF_OK;
    const bool closed = EGifCloseFile(gif, &error) == GIF_OK;
    if (!written || !closed || counter.bytes > counter.limit) return std::nullopt;
    return counter.bytes - header;
}

// The fewest bits, at least 1, that count values need.
int bitsFor(size_t count)
{
    int bits = 1;
    while ((size_t{1} << bits) < count) ++bits;
    return bits;
}

uint32_t paletteColour(const Palette& palette, size_t index)
{
    return (uint32_t{palette[3 * index]} << 16) | (uint32_t{palette[3 * index + 1]} << 8) | palette[3 * index + 2];
}

// The area's pixels as the frame's palette indices, each with whether the screen shows its
// colour already.
struct AreaPixels {
    const Palette* palette = nullptr;
    std::vector<uint8_t> indices;
    std::vector<uint8_t> unchanged;
};

AreaPixels areaPixels(const FramePicture* shown, const FramePicture& frame, const GifRectangle& area)
{
    AreaPixels pixels;
    pixels.palette = &frame.palette;
    pixels.indices.reserve(size_t{area.width} * area.height);
    pixels.unchanged.reserve(size_t{area.width} * area.height);
    for (uint32_t y = area.top; y < area.top + area.height; ++y) {
        const uint8_t* row = frame.row(y);
        pixels.indices.insert(pixels.indices.end(), row + area.left, row + area.left + area.width);
        for (uint32_t x = area.left; x < area.left + area.width; ++x)
            pixels.unchanged.push_back(shown != nullptr && shown->colour(x, y) == frame.colour(x, y));
    }
    return pixels;
}

// Where each palette entry's colour sits in the table; -1 where the table lacks it.
std::array<int, 256> tableIndices(const Palette& palette, const GifColourTable& table)
{
    std::array<int, 256> where{};
    for (size_t i = 0; i < 256; ++i) {
        const std::optional<uint8_t> index = table.find(paletteColour(palette, i));
        where[i] = index ? int{*index} : -1;
    }
    return where;
}

enum class Strategy {
    Opaque,       // every pixel its own colour
    Transparent,  // every unchanged pixel transparent
    // An unchanged pixel continues the run before it where that index shows its colour (or is
    // transparent), else becomes transparent: longer runs, which LZW codes in fewer bytes.
    LongerRuns,
};

// Nothing when the table lacks a colour that the strategy must draw.
std::optional<std::vector<uint8_t>> raster(const AreaPixels& pixels, const std::array<int, 256>& where, Strategy strategy,
                                           std::optional<uint8_t> transparent)
{
    std::vector<uint8_t> indices;
    indices.reserve(pixels.indices.size());
    int previous = -1;
    for (size_t i = 0; i < pixels.indices.size(); ++i) {
        const int index = where[pixels.indices[i]];
        if (strategy != Strategy::Opaque && pixels.unchanged[i] != 0) {
            const bool continues = previous >= 0 && (previous == *transparent || previous == index);
            previous = strategy == Strategy::LongerRuns && continues ? previous : *transparent;
        } else {
            if (index < 0) return std::nullopt;
            previous = index;
        }
        indices.push_back(static_cast<uint8_t>(previous));
    }
    return indices;
}

// The lowest index of the table's 2^bits entries that no changed pixel needs.
std::optional<uint8_t> spareIndex(const AreaPixels& pixels, const std::array<int, 256>& where, int bits)
{
    std::array<bool, 256> used{};
    for (size_t i = 0; i < pixels.indices.size(); ++i)
        if (pixels.unchanged[i] == 0) used[pixels.indices[i]] = true;
    std::vector<bool> needed(size_t{1} << bits, false);
    for (size_t i = 0; i < 256; ++i)
        if (used[i] && where[i] >= 0) needed[static_cast<size_t>(where[i])] = true;
    const auto spare = std::find(needed.begin(), needed.end(), false);
    if (spare == needed.end()) return std::nullopt;
    return static_cast<uint8_t>(spare - needed.begin());
}

// Keeps the candidate that codes in the fewest bytes, table included; a lone candidate is
// taken without a trial.
class Choice {
public:
    explicit Choice(const GifRectangle& area) { best_.area = area; }

    void consider(const AreaPixels& pixels, const GifColourTable& table, bool local, Strategy strategy, bool spareSlot)
    {
        const int tableBits = table.bits(spareSlot);
        const std::array<int, 256> where = tableIndices(*pixels.palette, table);
        std::optional<uint8_t> transparent;
        if (strategy != Strategy::Opaque) {
            transparent = spareIndex(pixels, where, tableBits);
            if (!transparent) return;
        }
        std::optional<std::vector<uint8_t>> indices = raster(pixels, where, strategy, transparent);
        if (!indices) return;
        // A local table is stored at its code size; through the global one the codes need only
        // cover the indices used.
        const int bits = local ? tableBits : bitsFor(size_t{*std::max_element(indices->begin(), indices->end())} + 1);
        const size_t tableBytes = local ? size_t{3} << bits : 0;
        GifFrameCoding candidate{best_.area, local ? std::optional<GifColourTable>(table) : std::nullopt, bits, std::move(*indices),
                                 transparent};
        if (!taken_) {
            best_ = std::move(candidate);
            bestTableBytes_ = tableBytes;
            taken_ = true;
            return;
        }
        if (!cost_)
            cost_ = bestTableBytes_ + lzwBytes(best_.indices, best_.area.width, best_.area.height, best_.bits, SIZE_MAX).value();
        if (tableBytes >= *cost_) return;
        const std::optional<size_t> lzw =
            lzwBytes(candidate.indices, best_.area.width, best_.area.height, bits, *cost_ - tableBytes - 1);
        if (!lzw) return;
        cost_ = tableBytes + *lzw;
        best_ = std::move(candidate);
    }

    GifFrameCoding take() { return std::move(best_); }

private:
    GifFrameCoding best_;
    bool taken_ = false;
    size_t bestTableBytes_ = 0;
    std::optional<size_t> cost_;  // worked out once a second candidate comes
};

}  // namespace

std::optional<uint8_t> GifColourTable::add(uint32_t colour)
{
    if (const auto index = find(colour)) return index;
    if (colours_.size() == MaxColours) return std::nullopt;
    const auto index = static_cast<uint8_t>(colours_.size());
    colours_.push_back(colour);
    indexOf_.emplace(colour, index);
    return index;
}

std::optional<uint8_t> GifColourTable::find(uint32_t colour) const
{
    const auto found = indexOf_.find(colour);
    if (found == indexOf_.end()) return std::nullopt;
    return found->second;
}

int GifColourTable::bits(bool spareSlot) const { return bitsFor(colours_.size() + (spareSlot ? 1 : 0)); }

GifRectangle changedRectangle(const FramePicture& before, const FramePicture& after)
{
    uint32_t left = after.width, right = 0, top = after.height, bottom = 0;
    for (uint32_t y = 0; y < after.height; ++y) {
        uint32_t x = 0;
        while (x < after.width && before.colour(x, y) == after.colour(x, y)) ++x;
        if (x == after.width) continue;
        uint32_t lastX = after.width - 1;
        while (before.colour(lastX, y) == after.colour(lastX, y)) --lastX;
        left = std::min(left, x);
        right = std::max(right, lastX);
        top = std::min(top, y);
        bottom = y;
    }
    if (top == after.height) return GifRectangle{};
    return GifRectangle{left, top, right - left + 1, bottom - top + 1};
}

GifColourTable globalTable(const FramePicture& first, bool wholePalette)
{
    GifColourTable table;
    std::array<bool, 256> shown{};
    for (const uint8_t index : first.pixels) shown[index] = true;
    for (size_t index = 0; index < 256; ++index)
        if (shown[index]) table.add(paletteColour(first.palette, index));
    if (wholePalette)
        for (size_t index = 0; index < 256; ++index) table.add(paletteColour(first.palette, index));
    return table;
}

GifFrameCoding codeFirstFrame(const FramePicture& frame, const GifColourTable& global)
{
    // One way only, so no trials: each index through the table, whose first entries are the
    // colours this frame shows.
    const std::array<int, 256> where = tableIndices(frame.palette, global);
    GifFrameCoding coding;
    coding.area = GifRectangle{0, 0, frame.width, frame.height};
    coding.indices.resize(frame.pixels.size());
    int largest = 0;
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
        const int index = where[frame.pixels[i]];
        largest = std::max(largest, index);
        coding.indices[i] = static_cast<uint8_t>(index);
    }
    coding.bits = bitsFor(static_cast<size_t>(largest) + 1);
    return coding;
}

GifFrameCoding codeFrame(const FramePicture& shown, const FramePicture& frame, const GifRectangle& area, const GifColourTable& global)
{
    const AreaPixels pixels = areaPixels(&shown, frame, area);
    Choice choice(area);
    for (const Strategy strategy : {Strategy::Opaque, Strategy::Transparent, Strategy::LongerRuns})
        choice.consider(pixels, global, false, strategy, false);

    // A table of the area's own colours: worth its bytes when the global table lacks some, or
    // when so few colours code in fewer bits. The transparent kind needs only the changed ones.
    std::array<bool, 256> inArea{}, changedInArea{};
    for (size_t i = 0; i < pixels.indices.size(); ++i) {
        inArea[pixels.indices[i]] = true;
        if (pixels.unchanged[i] == 0) changedInArea[pixels.indices[i]] = true;
    }
    GifColourTable all, changed;
    for (size_t i = 0; i < 256; ++i) {
        if (inArea[i]) all.add(paletteColour(frame.palette, i));
        if (changedInArea[i]) changed.add(paletteColour(frame.palette, i));
    }
    choice.consider(pixels, all, true, Strategy::Opaque, false);
    if (changed.size() < GifColourTable::MaxColours) {
        choice.consider(pixels, changed, true, Strategy::Transparent, true);
        choice.consider(pixels, changed, true, Strategy::LongerRuns, true);
    }
    return choice.take();
}

}  // namespace flictool
