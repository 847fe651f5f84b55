#include "flictool/writers/gif_frame_coding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>

namespace flictool {

namespace {

// The bytes of a picture's LZW data as a GIF encoder writes it at that code size (the code
// size byte, the data in blocks of 255 with their length bytes, the terminator): the
// yardstick for every choice below; nothing when they would pass limit. It codes as giflib
// does, dictionary, growing code width and clear code alike, but only counts the bits, with
// its string table inline: giflib's lookups through function calls were a third of a
// GIF export's time.
class LzwCounter {
public:
    std::optional<size_t> bytes(const std::vector<uint8_t>& indices, int bits, size_t limit)
    {
        if (indices.empty()) return std::nullopt;
        const uint32_t rootBits = static_cast<uint32_t>(std::max(bits, 2));
        const uint32_t clear = 1u << rootBits, first = clear + 2;
        uint32_t next = first, width = rootBits + 1, widthLimit = 1u << width;
        uint64_t total = width;  // the clear code that starts the data
        const uint64_t limitBits = limit > (UINT64_MAX >> 4) ? UINT64_MAX : uint64_t{limit} * 8;
        table_.fill(Empty);
        uint32_t current = indices[0];
        for (size_t i = 1; i < indices.size(); ++i) {
            const uint32_t pixel = indices[i];
            const uint32_t key = (current << 8) | pixel;
            uint32_t slot = hash(key);
            while (table_[slot] != Empty && (table_[slot] >> 12) != key) slot = (slot + 1) & (Slots - 1);
            if (table_[slot] != Empty) {
                current = table_[slot] & MaxCode;
                continue;
            }
            // current goes out; the width grows once the next code would not fit.
            total += width;
            if (next >= widthLimit) widthLimit = 1u << ++width;
            current = pixel;
            if (next >= MaxCode) {
                total += width;  // the clear code
                next = first;
                width = rootBits + 1;
                widthLimit = 1u << width;
                table_.fill(Empty);
            } else {
                table_[slot] = (key << 12) | next++;
            }
            if (total > limitBits) return std::nullopt;
        }
        // The last string and the end code, then the bits as bytes in blocks of 255.
        total += width;
        if (next >= widthLimit && width < 12) ++width;
        total += width;
        const size_t data = static_cast<size_t>((total + 7) / 8);
        const size_t result = 1 + data + (data + 254) / 255 + 1;
        if (result > limit) return std::nullopt;
        return result;
    }

private:
    static constexpr uint32_t MaxCode = 4095;
    static constexpr uint32_t Slots = 8192;  // twice the codes, as giflib has
    static constexpr uint32_t Empty = 0xFFFFFFFF;

    static uint32_t hash(uint32_t key) { return (key * 2654435761u) >> 19; }

    std::array<uint32_t, Slots> table_{};  // key (prefix << 8 | pixel) << 12 | code
};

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

// Each palette entry's colour as 0xRRGGBB: one load a pixel where colour() takes three.
std::array<uint32_t, 256> colourWords(const Palette& palette)
{
    std::array<uint32_t, 256> words{};
    for (size_t index = 0; index < words.size(); ++index) words[index] = paletteColour(palette, index);
    return words;
}

AreaPixels areaPixels(const FramePicture& shown, const FramePicture& frame, const GifRectangle& area)
{
    AreaPixels pixels;
    pixels.palette = &frame.palette;
    const size_t count = size_t{area.width} * area.height;
    pixels.indices.resize(count);
    pixels.unchanged.resize(count);
    const std::array<uint32_t, 256> shownColour = colourWords(shown.palette), frameColour = colourWords(frame.palette);
    for (uint32_t y = 0; y < area.height; ++y) {
        const uint8_t* row = frame.row(area.top + y) + area.left;
        const uint8_t* onScreen = shown.row(area.top + y) + area.left;
        uint8_t* indices = pixels.indices.data() + size_t{y} * area.width;
        uint8_t* unchanged = pixels.unchanged.data() + size_t{y} * area.width;
        std::memcpy(indices, row, area.width);
        for (uint32_t x = 0; x < area.width; ++x) unchanged[x] = shownColour[onScreen[x]] == frameColour[row[x]] ? 1 : 0;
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
    const size_t count = pixels.indices.size();
    std::vector<uint8_t> indices(count);
    const uint8_t* in = pixels.indices.data();
    const uint8_t* unchanged = pixels.unchanged.data();
    uint8_t* out = indices.data();
    if (strategy == Strategy::Opaque) {
        for (size_t i = 0; i < count; ++i) {
            const int index = where[in[i]];
            if (index < 0) return std::nullopt;
            out[i] = static_cast<uint8_t>(index);
        }
        return indices;
    }
    const int spare = *transparent;
    const bool longerRuns = strategy == Strategy::LongerRuns;
    int previous = -1;
    for (size_t i = 0; i < count; ++i) {
        const int index = where[in[i]];
        if (unchanged[i] != 0) {
            const bool continues = previous >= 0 && (previous == spare || previous == index);
            previous = longerRuns && continues ? previous : spare;
        } else {
            if (index < 0) return std::nullopt;
            previous = index;
        }
        out[i] = static_cast<uint8_t>(previous);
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
    Choice(const GifRectangle& area, ExportWork& work) : work_(work) { best_.area = area; }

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
        const uint64_t trialPixels = uint64_t{best_.area.width} * best_.area.height;
        if (!cost_) {
            // Pricing the best so far pays only when the candidate can be tried as well.
            if (!work_.affords(2 * trialPixels)) return;
            work_.trial(trialPixels);
            cost_ = bestTableBytes_ + lzw_.bytes(best_.indices, best_.bits, SIZE_MAX).value();
        }
        if (tableBytes >= *cost_) return;
        if (!work_.trial(trialPixels)) return;
        const std::optional<size_t> lzw = lzw_.bytes(candidate.indices, bits, *cost_ - tableBytes - 1);
        if (!lzw) return;
        cost_ = tableBytes + *lzw;
        best_ = std::move(candidate);
    }

    GifFrameCoding take() { return std::move(best_); }

private:
    ExportWork& work_;
    // Its table is 32 KiB: one for each thread, kept from frame to frame.
    static inline thread_local LzwCounter lzw_;
    friend std::optional<size_t> flictool::gifLzwBytes(const std::vector<uint8_t>&, int, size_t);
    GifFrameCoding best_;
    bool taken_ = false;
    size_t bestTableBytes_ = 0;
    std::optional<size_t> cost_;  // worked out once a second candidate comes
};

}  // namespace

std::optional<size_t> gifLzwBytes(const std::vector<uint8_t>& indices, int bits, size_t limit)
{
    return Choice::lzw_.bytes(indices, bits, limit);
}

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
    // Under one palette equal index rows are equal colour rows, and most rows of a frame are
    // unchanged; the rest compare colours, as two indices may share one.
    const bool samePalette = before.palette == after.palette;
    const std::array<uint32_t, 256> colourBefore = colourWords(before.palette), colourAfter = colourWords(after.palette);
    uint32_t left = after.width, right = 0, top = after.height, bottom = 0;
    for (uint32_t y = 0; y < after.height; ++y) {
        const uint8_t* was = before.row(y);
        const uint8_t* is = after.row(y);
        if (samePalette && std::memcmp(was, is, after.width) == 0) continue;
        const auto same = [&](uint32_t x) { return colourBefore[was[x]] == colourAfter[is[x]]; };
        uint32_t x = 0;
        while (x < after.width && same(x)) ++x;
        if (x == after.width) continue;
        uint32_t lastX = after.width - 1;
        while (same(lastX)) --lastX;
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

GifFrameCoding codeFrame(const FramePicture& shown, const FramePicture& frame, const GifRectangle& area, const GifColourTable& global,
                         ExportWork& work)
{
    const AreaPixels pixels = areaPixels(shown, frame, area);
    Choice choice(area, work);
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
