/*
 * Reduces RGBA frames to palette indices in three stages: pixels become 24-bit colours or a
 * transparent marker, the distinct colours are counted, and the counts decide whether the colours
 * are kept or cut down. Quantising happens only when a counted set exceeds the free slots, 255
 * with a transparent index and 256 without. One slot table serves the whole run, so frames must be
 * indexed in order for a colour to keep its index. Transparent pixels are not counted and take no
 * colour's slot.
 */
#include "flictool/commands/make_palette.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace flictool {

namespace {

constexpr uint32_t Transparent = 0xFF000000u;  // no opaque colour has these top bits set

// Each pixel as 0xRRGGBB, or Transparent.
std::vector<uint32_t> colours(const std::vector<uint8_t>& rgba, bool keyed)
{
    std::vector<uint32_t> out(rgba.size() / 4);
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t* p = &rgba[4 * i];
        // With a key, alpha 0 to 127 becomes the marker and 128 to 254 is still blended below;
        // without one, even alpha 0 is blended and gives black. Adding 127 before dividing by 255
        // rounds to the nearest: channel 200 at alpha 128 gives 25727 / 255 = 100.
        if (p[3] < 128 && keyed) {
            out[i] = Transparent;
        } else if (p[3] == 255) {
            out[i] = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        } else {
            // Over black, as the picture would show without its alpha.
            const auto over = [&](uint8_t c) { return static_cast<uint32_t>((c * p[3] + 127) / 255); };
            out[i] = (over(p[0]) << 16) | (over(p[1]) << 8) | over(p[2]);
        }
    }
    return out;
}

struct Counted {
    uint32_t colour;
    uint64_t count;
};

// Channel 0 is red, 1 green, 2 blue; the cast drops the higher bits, so 0x123456 with c = 1 shifts
// to 0x1234 and gives 0x34.
uint8_t channel(uint32_t colour, int c) { return static_cast<uint8_t>(colour >> (16 - 8 * c)); }

// Median cut: the box with the widest channel is split at its weighted median until there
// are `slots` boxes; each box becomes its weighted mean.
std::vector<uint32_t> medianCut(std::vector<Counted> counted, size_t slots)
{
    struct Box {
        size_t begin, end;
    };
    std::vector<Box> boxes{{0, counted.size()}};
    auto spread = [&](const Box& b, int& widest) {
        int best = -1;
        widest = 0;
        for (int c = 0; c < 3; ++c) {
            uint8_t lo = 255, hi = 0;
            for (size_t i = b.begin; i < b.end; ++i)
                lo = std::min(lo, channel(counted[i].colour, c)), hi = std::max(hi, channel(counted[i].colour, c));
            if (hi - lo > best) best = hi - lo, widest = c;
        }
        return best;
    };
    while (boxes.size() < slots) {
        size_t chosen = boxes.size();
        int chosenSpread = 0, chosenChannel = 0;
        for (size_t b = 0; b < boxes.size(); ++b) {
            if (boxes[b].end - boxes[b].begin < 2) continue;
            int c = 0;
            const int s = spread(boxes[b], c);
            if (s > chosenSpread) chosen = b, chosenSpread = s, chosenChannel = c;
        }
        // The search starts from a spread of 0, so `chosen` stays past the end when no box can be
        // split, and the cut stops with fewer than `slots` boxes.
        if (chosen == boxes.size()) break;
        Box box = boxes[chosen];
        std::sort(
            counted.begin() + static_cast<long>(box.begin), counted.begin() + static_cast<long>(box.end),
            [&](const Counted& a, const Counted& b) { return channel(a.colour, chosenChannel) < channel(b.colour, chosenChannel); });
        uint64_t total = 0, half = 0;
        for (size_t i = box.begin; i < box.end; ++i) total += counted[i].count;
        size_t split = box.begin + 1;
        // Stopping before the last colour leaves at least one on each side, even if that colour
        // holds most of the pixels. Counts 1, 1, 6, 2 total 10, and the running sum 8 is the first
        // whose double reaches it, so three colours go left and one right.
        for (size_t i = box.begin; i < box.end - 1; ++i) {
            half += counted[i].count;
            split = i + 1;
            if (2 * half >= total) break;
        }
        boxes[chosen] = {box.begin, split};
        boxes.push_back({split, box.end});
    }
    std::vector<uint32_t> palette;
    for (const Box& b : boxes) {
        uint64_t sum[3] = {0, 0, 0}, n = 0;
        for (size_t i = b.begin; i < b.end; ++i) {
            for (int c = 0; c < 3; ++c) sum[c] += channel(counted[i].colour, c) * counted[i].count;
            n += counted[i].count;
        }
        // Only an empty `counted` gives a box without pixels; skipping it avoids a division by
        // zero and returns an empty palette.
        if (n == 0) continue;
        // Adding n / 2 rounds the mean: red 10 on three pixels and 20 on one gives (50 + 2) / 4 =
        // 13. Two boxes can round to the same colour, so the callers remove duplicates.
        palette.push_back(static_cast<uint32_t>(((sum[0] + n / 2) / n) << 16 | ((sum[1] + n / 2) / n) << 8 | ((sum[2] + n / 2) / n)));
    }
    return palette;
}

// Compares squared distances over the three channels; a tie goes to the lower index. The palette
// must not be empty, as the result is used to index it.
uint32_t nearest(const std::vector<uint32_t>& palette, uint32_t colour)
{
    uint32_t best = 0;
    int64_t bestDistance = INT64_MAX;
    for (uint32_t i = 0; i < palette.size(); ++i) {
        int64_t d = 0;
        for (int c = 0; c < 3; ++c) {
            const int64_t diff = int64_t{channel(palette[i], c)} - channel(colour, c);
            d += diff * diff;
        }
        if (d < bestDistance) best = i, bestDistance = d;
    }
    return best;
}

// Gives colours their indices, keeping the index a colour had in the frame before.
class Slots {
public:
    explicit Slots(std::optional<uint8_t> transparent) : transparent_(transparent) {}

    // `wanted` must fit the free slots. Colours of the frame before that are not wanted
    // give their slots up first.
    void assign(const std::vector<uint32_t>& wanted)
    {
        const std::unordered_set<uint32_t> keep(wanted.begin(), wanted.end());
        // Dropped colours are erased before the used slots are marked, so their indices are free
        // for this frame. With A, B, C at 0, 1, 2, a frame wanting A, C, D erases B, leaves C at 2
        // and puts D at 1.
        for (auto it = index_.begin(); it != index_.end();) it = keep.count(it->first) ? std::next(it) : index_.erase(it);
        std::vector<bool> used(256, false);
        if (transparent_) used[*transparent_] = true;
        for (const auto& [colour, index] : index_) used[index] = true;
        uint32_t next = 0;
        for (uint32_t colour : wanted) {
            if (index_.count(colour)) continue;
            while (used[next]) ++next;
            used[next] = true;
            index_[colour] = static_cast<uint8_t>(next);
        }
    }
    uint8_t of(uint32_t colour) const
    {
        // colours() gives the marker only when there is a transparent index, so the optional holds
        // a value here. A colour that was never assigned makes at() below throw.
        if (colour == Transparent) return *transparent_;
        return index_.at(colour);
    }
    std::array<uint8_t, 768> palette() const
    {
        std::array<uint8_t, 768> out{};
        for (const auto& [colour, index] : index_)
            out[3 * index] = channel(colour, 0), out[3 * index + 1] = channel(colour, 1), out[3 * index + 2] = channel(colour, 2);
        return out;
    }

private:
    std::optional<uint8_t> transparent_;
    std::unordered_map<uint32_t, uint8_t> index_;
};

std::vector<Counted> countColours(const std::vector<std::vector<uint32_t>>& frames, size_t first, size_t last)
{
    std::unordered_map<uint32_t, uint64_t> counts;
    for (size_t f = first; f < last; ++f)
        for (uint32_t c : frames[f])
            if (c != Transparent) ++counts[c];
    std::vector<Counted> out;
    out.reserve(counts.size());
    for (const auto& [colour, count] : counts) out.push_back({colour, count});
    // Hash map order is unspecified; sorting by colour gives the median cut the same input order
    // whenever the counts are the same.
    std::sort(out.begin(), out.end(), [](const Counted& a, const Counted& b) { return a.colour < b.colour; });
    return out;
}

// A frame's colours as indices: each colour, or the palette colour it was mapped to.
std::vector<uint8_t> indexed(const std::vector<uint32_t>& frame, const std::unordered_map<uint32_t, uint32_t>& mapped,
                             const Slots& slots)
{
    std::vector<uint8_t> out(frame.size());
    for (size_t i = 0; i < frame.size(); ++i) {
        const uint32_t c = frame[i];
        const auto m = mapped.empty() || c == Transparent ? mapped.end() : mapped.find(c);
        out[i] = slots.of(m == mapped.end() ? c : m->second);
    }
    return out;
}

}  // namespace

PaletteResult paletteFrames(const std::vector<const std::vector<uint8_t>*>& rgba, PaletteMode mode,
                            std::optional<uint8_t> transparentIndex)
{
    const size_t slots = transparentIndex ? 255 : 256;
    std::vector<std::vector<uint32_t>> frames;
    frames.reserve(rgba.size());
    for (const auto* f : rgba) frames.push_back(colours(*f, transparentIndex.has_value()));

    PaletteResult result;
    std::vector<Counted> all = countColours(frames, 0, frames.size());
    bool perFrame = mode == PaletteMode::PerFrame;
    if (mode == PaletteMode::Auto && all.size() > slots) {
        perFrame = true;
        // Auto takes per-frame palettes only if no frame needs quantising: 300 colours in all with
        // at most 200 in a frame go per frame, but a single frame of 257 sends the whole file to
        // one quantised palette.
        for (size_t f = 0; f < frames.size() && perFrame; ++f) perFrame = countColours(frames, f, f + 1).size() <= slots;
    }
    Slots assigned(transparentIndex);
    size_t quantisedFrames = 0, mostColours = 0;
    // Must be called in frame order, since it appends to the result and each call carries the slot
    // table on from the one before.
    auto indexFrame = [&](size_t f, const std::vector<Counted>& counted) {
        std::vector<uint32_t> wanted;
        std::unordered_map<uint32_t, uint32_t> mapped;  // colour -> the palette colour it becomes
        if (counted.size() <= slots) {
            for (const Counted& c : counted) wanted.push_back(c.colour);
        } else {
            wanted = medianCut(counted, slots);
            // Maps to the colour itself and not to its position in `wanted`, so the sort and the
            // removal of duplicates below cannot break the mapping.
            for (const Counted& c : counted) mapped[c.colour] = wanted[nearest(wanted, c.colour)];
            ++quantisedFrames;
            mostColours = std::max(mostColours, counted.size());
        }
        std::sort(wanted.begin(), wanted.end());
        wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
        assigned.assign(wanted);
        result.frames.push_back(IndexedFrame{indexed(frames[f], mapped, assigned), assigned.palette()});
    };
    if (perFrame) {
        for (size_t f = 0; f < frames.size(); ++f) indexFrame(f, countColours(frames, f, f + 1));
        if (quantisedFrames > 0)
            result.quantisationNote = std::to_string(quantisedFrames) + " of " + std::to_string(frames.size()) +
                                      " frames had more than " + std::to_string(slots) + " colours (up to " +
                                      std::to_string(mostColours) + "): each was given the nearest of " + std::to_string(slots) +
                                      " colours made for it, without dithering";
    } else {
        // One palette: every frame is indexed by the same colours.
        std::vector<Counted> counted = all;
        std::vector<uint32_t> wanted;
        std::unordered_map<uint32_t, uint32_t> mapped;
        if (counted.size() > slots) {
            wanted = medianCut(counted, slots);
            for (const Counted& c : counted) mapped[c.colour] = wanted[nearest(wanted, c.colour)];
            result.quantisationNote = std::to_string(counted.size()) + " colours were made into one palette of " +
                                      std::to_string(slots) + " (the nearest of each, without dithering)";
        } else {
            for (const Counted& c : counted) wanted.push_back(c.colour);
        }
        std::sort(wanted.begin(), wanted.end());
        wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
        assigned.assign(wanted);
        const std::array<uint8_t, 768> palette = assigned.palette();
        for (size_t f = 0; f < frames.size(); ++f) {
            result.frames.push_back(IndexedFrame{indexed(frames[f], mapped, assigned), palette});
        }
    }
    return result;
}

}  // namespace flictool
