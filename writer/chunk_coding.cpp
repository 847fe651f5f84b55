/*
 * Turns 8-bit pictures, changes between two frames, palettes and preview stamps into FLIC chunk
 * payloads. The coders that compress rows share one path: RowSearch::run prices the ways to cover
 * a row, spans() walks back along the cheapest, and the coder writes those spans as packets,
 * cutting them to what a count byte holds. spans() and cost() read the tables of the latest run,
 * so they must follow it. Counts and sizes known only at the end are written as zeros and set
 * afterwards. An empty optional means that the picture cannot be coded this way within the limits.
 */
#include "writer/chunk_coding.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace flicwrite {

namespace {

constexpr uint32_t ReaderBlock = 4096;
// Marks a column that no cover reaches. A quarter of the largest value leaves room to add a
// packet's price without overflow.
constexpr int32_t Never = std::numeric_limits<int32_t>::max() / 4;

void put8(Bytes& out, uint32_t v) { out.push_back(static_cast<uint8_t>(v)); }
void put16(Bytes& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
// Overwrites two bytes written earlier as a placeholder, low byte first; both must already be in
// `out`.
void set16(Bytes& out, size_t at, uint32_t v)
{
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

// The longest run whose count is stored as 256 - length: 128 gives the signed byte -128, which
// strict mode avoids by stopping at 127. Byte runs store literals this way, deltas store repeats,
// so the limit applies to opposite kinds of packet.
uint32_t longestRun(bool strict) { return strict ? 127 : 128; }

// A stretch of a row as the search chose it: a literal, a repeat, or (gaps) nothing.
enum class Piece : uint8_t { None, Literal, Repeat, Gap };
// Start and length are in columns, also for pair packets, whose lengths are whole multiples of
// two.
struct Span {
    Piece kind;
    uint32_t start, length;
};

// The cheapest cover of a row's changes by literal and repeat packets, found by dynamic
// programming over the row's columns. `unit` is 1 for byte packets and 2 for pair packets;
// literalHead and repeatCost are a new packet's price, literalUnit the price of each further
// unit. Columns in `changed` must be covered; others may be (gaps are free, the skips of
// over-long gaps are priced when written). With every column changed (`mustCover`) no gap is
// allowed. Answers the spans from left to right ending at `end` (the row's width, or one less
// when the caller writes the last column another way).
class RowSearch {
public:
    // Goes through the columns once, carrying prices forward from each column that a cover
    // reaches. With byte-run prices (1, 1, 2) the row A A A B costs 4: a repeat for 2 and a
    // literal of one for 2, against 5 for a single literal. Span length is not limited here, so
    // the extra heads of spans cut later are not priced.
    void run(const uint8_t* next, const uint8_t* previous, uint32_t end, uint32_t unit, int32_t literalHead, int32_t literalUnit,
             int32_t repeatCost)
    {
        const size_t n = size_t{end} + 1;
        ended_.assign(n, Never);
        literal_.assign(n, Never);
        repeat_.assign(n, Never);
        gap_.assign(n, Never);
        endedFrom_.assign(n, Piece::None);
        literalFromEnded_.assign(n, 0);
        repeatFromEnded_.assign(n, 0);
        ended_[0] = 0;
        for (uint32_t c = 0; c <= end; ++c) {
            if (c > 0) {
                int32_t best = Never;
                Piece from = Piece::None;
                if (gap_[c] < best) best = gap_[c], from = Piece::Gap;
                if (literal_[c] < best) best = literal_[c], from = Piece::Literal;
                if (repeat_[c] < best) best = repeat_[c], from = Piece::Repeat;
                ended_[c] = best;
                endedFrom_[c] = from;
            }
            // Skipping an unreached column loses no open packet: a literal or repeat ending here
            // would have made ended_ finite too. With pairs and no gaps, the odd columns are such
            // columns.
            if (c == end || ended_[c] >= Never) continue;
            const int32_t here = ended_[c];
            if (previous != nullptr && next[c] == previous[c] && here < gap_[c + 1]) gap_[c + 1] = here;
            if (c + unit > end) continue;
            const uint32_t to = c + unit;
            const int32_t freshLiteral = here + literalHead + literalUnit;
            const int32_t longerLiteral = literal_[c] < Never ? literal_[c] + literalUnit : Never;
            // A fresh literal starts from the cheapest cover of any kind and pays the head again;
            // a longer one pays only for its unit but must continue a literal that ends exactly
            // here.
            const bool literalIsFresh = freshLiteral <= longerLiteral;
            const int32_t literal = literalIsFresh ? freshLiteral : longerLiteral;
            if (literal < literal_[to]) literal_[to] = literal, literalFromEnded_[to] = literalIsFresh;
            const int32_t freshRepeat = here + repeatCost;
            // A repeat grows for free, but only while the next unit equals the one before it.
            const bool continues = c >= unit && repeat_[c] < Never && std::memcmp(next + c, next + c - unit, unit) == 0;
            const bool repeatIsFresh = !continues || freshRepeat < repeat_[c];
            const int32_t repeat = repeatIsFresh ? freshRepeat : repeat_[c];
            if (repeat < repeat_[to]) repeat_[to] = repeat, repeatFromEnded_[to] = repeatIsFresh;
        }
    }

    int32_t cost(uint32_t at) const { return ended_[at]; }

    // Walks back from `end`, which must have a cost below Never, as an unreached column has no
    // piece to follow. `end` may be less than the searched width, since the tables hold the best
    // cover of every prefix.
    std::vector<Span> spans(uint32_t end, uint32_t unit) const
    {
        std::vector<Span> out;
        uint32_t c = end;
        while (c > 0) {
            const Piece kind = endedFrom_[c];
            uint32_t start = c;
            if (kind == Piece::Gap) {
                while (start > 0 && endedFrom_[start] == Piece::Gap) --start;
                out.push_back({Piece::Gap, start, c - start});
            } else if (kind == Piece::Literal) {
                while (!literalFromEnded_[start]) start -= unit;
                // The flag sits at the end of the packet's first unit, so one more step back
                // reaches its start.
                start -= unit;
                out.push_back({Piece::Literal, start, c - start});
            } else {
                while (!repeatFromEnded_[start]) start -= unit;
                start -= unit;
                out.push_back({Piece::Repeat, start, c - start});
            }
            c = start;
        }
        std::reverse(out.begin(), out.end());
        return out;
    }

private:
    // Entry c of each table is about the first c columns: ended_ is the cheapest cover of any
    // kind, the other three the cheapest whose last piece is of that kind. The FromEnded flags
    // tell whether the unit ending at c opened its packet or lengthened one.
    std::vector<int32_t> ended_, literal_, repeat_, gap_;
    std::vector<Piece> endedFrom_;
    std::vector<uint8_t> literalFromEnded_, repeatFromEnded_;
};

// Packets of a row's delta (DELTA_FLI with unit 1, DELTA_FLC with unit 2), appended to out.
// Answers the number of packets.
uint32_t writeDeltaPackets(Bytes& out, const uint8_t* next, const std::vector<Span>& spans, uint32_t unit, bool strict)
{
    uint32_t packets = 0;
    uint32_t cursor = 0;
    const uint32_t maxRun = longestRun(strict);
    auto skipTo = [&](uint32_t column) {
        // A skip is one byte, so a longer gap is bridged by packets that skip 255 and carry
        // nothing. A gap of 600 gives 255 0, 255 0 and then a skip of 90; the two empty packets
        // count towards the row's total.
        while (column - cursor > 255) {
            put8(out, 255);
            put8(out, 0);
            cursor += 255;
            ++packets;
        }
        put8(out, column - cursor);
        cursor = column;
    };
    for (const Span& span : spans) {
        if (span.kind == Piece::Gap) continue;
        uint32_t column = span.start;
        uint32_t units = span.length / unit;
        while (units > 0) {
            skipTo(column);
            ++packets;
            if (span.kind == Piece::Literal) {
                const uint32_t take = std::min<uint32_t>(units, 127);
                put8(out, take);
                out.insert(out.end(), next + column, next + column + take * unit);
                column += take * unit;
                units -= take;
            } else {
                const uint32_t take = std::min(units, maxRun);
                put8(out, 256 - take);
                out.insert(out.end(), next + column, next + column + unit);
                column += take * unit;
                units -= take;
            }
            // The rest of a span that was cut follows with a skip of 0.
            cursor = column;
        }
    }
    return packets;
}

bool rowsEqual(const uint8_t* a, const uint8_t* b, uint32_t width) { return std::memcmp(a, b, width) == 0; }

}  // namespace

// 320 columns allow 641 bytes; from 2048 columns on, the fixed 4096 is the smaller bound.
uint32_t RowRules::rowLimit() const { return std::min<uint32_t>(2 * width + 1, ReaderBlock); }

std::optional<Bytes> byteRunPayload(const uint8_t* pixels, const RowRules& rules)
{
    const uint32_t w = rules.width;
    const uint32_t maxLiteral = longestRun(rules.strictCompat);
    Bytes out;
    out.reserve(size_t{w} * rules.height / 2 + rules.height);
    RowSearch search;
    for (uint32_t y = 0; y < rules.height; ++y) {
        const uint8_t* row = pixels + size_t{y} * w;
        const size_t rowStart = out.size();
        // Without a previous row there are no gaps, so the spans cover every column.
        search.run(row, nullptr, w, 1, 1, 1, 2);
        put8(out, 0);
        uint32_t packets = 0;
        for (const Span& span : search.spans(w, 1)) {
            uint32_t column = span.start, left = span.length;
            while (left > 0) {
                ++packets;
                if (span.kind == Piece::Literal) {
                    const uint32_t take = std::min(left, maxLiteral);
                    put8(out, 256 - take);
                    out.insert(out.end(), row + column, row + column + take);
                    column += take, left -= take;
                } else {
                    // A row of 320 equal pixels is one span but three packets, of 127, 127 and 66.
                    const uint32_t take = std::min<uint32_t>(left, 127);
                    put8(out, take);
                    put8(out, row[column]);
                    column += take, left -= take;
                }
            }
        }
        // The count is not needed to decode a row; old players read it, so it is kept when it fits.
        out[rowStart] = static_cast<uint8_t>(std::min<uint32_t>(packets, 255));
        if (out.size() - rowStart > rules.rowLimit()) return std::nullopt;
    }
    return out;
}

std::optional<Bytes> copyPayload(const uint8_t* pixels, const RowRules& rules)
{
    if (rules.width > ReaderBlock) return std::nullopt;
    return Bytes(pixels, pixels + size_t{rules.width} * rules.height);
}

// Leaves out the unchanged rows at the top and bottom; an unchanged row between changed ones still
// takes one byte, a packet count of 0. Equal frames give a first row and a row count of 0.
std::optional<Bytes> deltaFliPayload(const uint8_t* previous, const uint8_t* next, const RowRules& rules)
{
    const uint32_t w = rules.width;
    uint32_t first = 0, last = rules.height;
    while (first < rules.height && rowsEqual(previous + size_t{first} * w, next + size_t{first} * w, w)) ++first;
    while (last > first && rowsEqual(previous + size_t{last - 1} * w, next + size_t{last - 1} * w, w)) --last;
    Bytes out;
    if (first == rules.height) {
        put16(out, 0);
        put16(out, 0);
        return out;
    }
    if (first > 0xFFFF || last - first > 0xFFFF) return std::nullopt;
    put16(out, first);
    put16(out, last - first);
    RowSearch search;
    for (uint32_t y = first; y < last; ++y) {
        const size_t at = size_t{y} * w;
        const size_t rowStart = out.size();
        put8(out, 0);
        if (!rowsEqual(previous + at, next + at, w)) {
            // A row record counts its packets in a byte: a row that needs more is searched
            // again with each packet priced higher, until its packets fit.
            for (int32_t penalty = 0;; penalty = penalty == 0 ? 1 : 2 * penalty) {
                // A dearer head makes the search bridge short gaps with literal bytes. Three
                // unchanged columns between two literals are skipped at penalty 0, where a head
                // costs 2, but copied at penalty 2, where it costs 4.
                search.run(next + at, previous + at, w, 1, 2 + penalty, 1, 3 + penalty);
                // Drops the packets of the previous try and keeps the count byte.
                out.resize(rowStart + 1);
                const uint32_t packets = writeDeltaPackets(out, next + at, search.spans(w, 1), 1, rules.strictCompat);
                if (packets <= 255) {
                    out[rowStart] = static_cast<uint8_t>(packets);
                    break;
                }
                if (penalty > 4096) return std::nullopt;
            }
        }
        if (out.size() - rowStart > rules.rowLimit()) return std::nullopt;
    }
    return out;
}

// Each changed row is written as skip words for the unchanged rows before it, an optional
// last-byte word, a packet count and its packets. Unchanged rows at the bottom are not written,
// and equal frames give just a count of 0.
std::optional<Bytes> deltaFlcPayload(const uint8_t* previous, const uint8_t* next, const RowRules& rules)
{
    const uint32_t w = rules.width;
    Bytes out;
    put16(out, 0);
    uint32_t groups = 0, skipped = 0;
    RowSearch search;
    for (uint32_t y = 0; y < rules.height; ++y) {
        const size_t at = size_t{y} * w;
        if (rowsEqual(previous + at, next + at, w)) {
            ++skipped;
            continue;
        }
        const size_t groupStart = out.size();
        for (; skipped > 0;) {
            const uint32_t rows = std::min<uint32_t>(skipped, 16384);
            // At most 16384 rows a word keeps the top two bits set, which tells a skip from a
            // last-byte word (0x8000) or a count. 20000 rows become 0xC000 and 0xF1E0.
            put16(out, 0x10000 - rows);
            skipped -= rows;
        }
        // An odd last column cannot take a pair of its own; a last-byte word carries it
        // when that is cheaper than a pair that ends there.
        search.run(next + at, previous + at, w, 2, 2, 2, 4);
        uint32_t end = w;
        bool lastByte = false;
        // With three columns all changed, one pair covers two for 4 bytes and no cover reaches the
        // third, so the last-byte word is taken. The same search answers for both ends.
        if (next[at + w - 1] != previous[at + w - 1] && search.cost(w - 1) < Never && search.cost(w - 1) + 2 < search.cost(w)) {
            end = w - 1;
            lastByte = true;
        }
        if (search.cost(end) >= Never) return std::nullopt;
        if (lastByte) put16(out, 0x8000 | next[at + w - 1]);
        const size_t countAt = out.size();
        put16(out, 0);
        const uint32_t packets = writeDeltaPackets(out, next + at, search.spans(end, 2), 2, rules.strictCompat);
        if (packets > 0x7FFF) return std::nullopt;
        set16(out, countAt, packets);
        // The limit covers the skip and last-byte words too, as groupStart lies before them.
        if (out.size() - groupStart > rules.rowLimit()) return std::nullopt;
        // Only changed rows are counted; skip words are not.
        ++groups;
    }
    if (groups > 0x7FFF) return std::nullopt;
    set16(out, 0, groups);
    return out;
}

bool paletteFitsLevels64(const uint8_t* palette)
{
    // Multiples of 4 survive the shift to 64 levels without loss: 252 is stored as 63.
    for (size_t i = 0; i < 768; ++i)
        if (palette[i] % 4 != 0) return false;
    return true;
}

// Returns an empty payload when no entry has changed. Each packet's skip counts from the end of
// the previous packet.
Bytes palettePayload(const uint8_t* previous, const uint8_t* next, bool levels64)
{
    Bytes out;
    put16(out, 0);
    uint32_t packets = 0, cursor = 0, entry = 0;
    // Without a previous palette every entry counts as changed, so all 256 go into one packet.
    auto same = [&](uint32_t e) { return previous != nullptr && std::memcmp(previous + 3 * e, next + 3 * e, 3) == 0; };
    while (entry < 256) {
        if (same(entry)) {
            ++entry;
            continue;
        }
        uint32_t end = entry;
        while (end < 256 && !same(end)) ++end;
        // A packet per run of changed entries: bridging even one unchanged entry (3 bytes)
        // costs more than a new packet's head (2).
        put8(out, entry - cursor);
        // A count of 256 does not fit in the byte and is stored as 0, which FLIC readers take as
        // 256.
        put8(out, (end - entry) & 0xFF);
        for (uint32_t i = 3 * entry; i < 3 * end; ++i) put8(out, levels64 ? next[i] >> 2 : next[i]);
        ++packets;
        cursor = entry = end;
    }
    if (packets == 0) return {};
    set16(out, 0, packets);
    return out;
}

uint8_t cubeIndex(uint8_t red, uint8_t green, uint8_t blue)
{
    // The cube's levels are 256 k / 6 for k in 0..5: 0, 42, 85, 128, 170, 213.
    auto level = [](uint8_t v) {
        uint32_t best = 0, bestDistance = 256;
        for (uint32_t k = 0; k < 6; ++k) {
            const uint32_t l = 256 * k / 6;
            const uint32_t d = v > l ? v - l : l - v;
            // The strict comparison gives a tie to the lower level: 21 lies as far from 0 as from
            // 42 and becomes 0.
            if (d < bestDistance) best = k, bestDistance = d;
        }
        return best;
    };
    return static_cast<uint8_t>(36 * level(red) + 6 * level(green) + level(blue));
}

Bytes stampPayload(const uint8_t* pixels, const uint8_t* palette, const RowRules& rules)
{
    const uint32_t w = rules.width, h = rules.height;
    uint32_t sw = w, sh = h;
    if (sw > StampMaxWidth || sh > StampMaxHeight) {
        // Fit the box, keeping the shape; never below one pixel.
        if (uint64_t{w} * StampMaxHeight >= uint64_t{h} * StampMaxWidth) {
            sw = StampMaxWidth;
            // Adding half the divisor rounds to the nearest row; a very flat picture would round
            // to 0 without the lower bound.
            sh = std::max<uint32_t>(1, static_cast<uint32_t>((uint64_t{h} * StampMaxWidth + w / 2) / w));
        } else {
            sh = StampMaxHeight;
            sw = std::max<uint32_t>(1, static_cast<uint32_t>((uint64_t{w} * StampMaxHeight + h / 2) / h));
        }
    }
    Bytes out;
    put16(out, sh);
    put16(out, sw);
    put16(out, 1);
    const size_t sizeAt = out.size();
    put16(out, 0);
    put16(out, 0);
    Bytes data;
    uint16_t kind = flicformat::StampXlat256;
    if (sw == w && sh == h) {
        // A picture that already fits needs no pixels of its own: the stamp is a table from each
        // palette index to its cube colour.
        for (uint32_t i = 0; i < 256; ++i) data.push_back(cubeIndex(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]));
    } else {
        Bytes small(size_t{sw} * sh);
        for (uint32_t y = 0; y < sh; ++y)
            for (uint32_t x = 0; x < sw; ++x) {
                // The pixel at the centre of the stamp pixel's area.
                const uint32_t px = static_cast<uint32_t>((uint64_t{2 * x + 1} * w) / (2 * sw));
                const uint32_t py = static_cast<uint32_t>((uint64_t{2 * y + 1} * h) / (2 * sh));
                const uint8_t* rgb = palette + 3 * pixels[size_t{py} * w + px];
                small[size_t{y} * sw + x] = cubeIndex(rgb[0], rgb[1], rgb[2]);
            }
        // The stamp's rows are refilled by the picture's width, which is at least the stamp's.
        RowRules stampRules{sw, sh, rules.strictCompat};
        std::optional<Bytes> coded = byteRunPayload(small.data(), stampRules);
        // Byte runs are used only when they save space; otherwise, or when a row passes the limit,
        // the raw pixels go in.
        if (coded && coded->size() < small.size()) {
            kind = chunk::ByteRun;
            data = std::move(*coded);
        } else {
            kind = chunk::FliCopy;
            data = std::move(small);
        }
    }
    // The inner size counts its own four bytes and the two of the kind: a 256-byte table gives
    // 262.
    const uint32_t inner = static_cast<uint32_t>(6 + data.size());
    set16(out, sizeAt, inner & 0xFFFF);
    set16(out, sizeAt + 2, inner >> 16);
    put16(out, kind);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

}  // namespace flicwrite
