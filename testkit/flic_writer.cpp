/*
 * Encodes pictures and palettes as FLI and FLC files from the inside out: packets form rows, rows
 * form chunk payloads, and these are wrapped as chunks, frames and finally a file. The delta
 * encoders compare two whole pictures, so each result decodes properly only on top of the picture
 * it was made against. animationFile chains them in that way, and directionFile reuses it for
 * several directions in one file. Bad arguments throw, while the override fields let a caller
 * write header values that disagree with the data on purpose.
 */
#include "testkit/flic_writer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "format/flic_format.h"

namespace flictest {

void put8(Bytes& out, uint8_t value) { out.push_back(value); }

void put16(Bytes& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// Low half first, so with put16 the bytes come out little-endian: 0x11223344 gives 44 33 22 11.
void put32(Bytes& out, uint32_t value)
{
    put16(out, static_cast<uint16_t>(value & 0xFFFF));
    put16(out, static_cast<uint16_t>(value >> 16));
}

void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

namespace {

// The count byte of a run of n given as -n in 8-bit two's complement (n = 128 gives 0x80).
uint8_t negated(size_t n) { return static_cast<uint8_t>(256 - n); }

// The row encoders walk raw pointers at y * width with no checks of their own, so a payload
// builder must call this before it hands them a picture.
void requirePicture(const Bytes& pixels, uint32_t width, uint32_t height, const char* what)
{
    if (pixels.size() != static_cast<size_t>(width) * height) {
        throw std::invalid_argument(std::string(what) + ": picture has " + std::to_string(pixels.size()) + " bytes, expected " +
                                    std::to_string(width) + " x " + std::to_string(height));
    }
}

// Length of the run of equal bytes at data[start], not looking past end or beyond limit bytes.
size_t equalRun(const uint8_t* data, size_t start, size_t end, size_t limit)
{
    // The byte at start counts itself, so the answer is at least 1; start must lie before end.
    size_t n = 1;
    while (start + n < end && n < limit && data[start + n] == data[start]) ++n;
    return n;
}

// One BYTE_RUN row record: packet count byte, then packets covering the row exactly.
void appendByteRunRow(Bytes& out, const uint8_t* row, size_t width, bool literalOnly)
{
    // Collected apart from out because the count byte goes ahead of the packets and is known only
    // after the last one. The row 1 2 2 2 becomes 02, FF 01, 03 02.
    Bytes packets;
    size_t packetCount = 0;
    size_t x = 0;
    while (x < width) {
        // A run's count is a positive signed byte, hence at most 127, while a literal's is
        // negative and reaches 128. A row of 300 equal bytes takes runs of 127, 127 and 46.
        const size_t run = equalRun(row, x, width, 127);
        if (!literalOnly && run >= 3) {
            put8(packets, static_cast<uint8_t>(run));
            put8(packets, row[x]);
            x += run;
        } else {
            // The literal grows until a run of three begins. It takes at least one byte, since a
            // run of three at x itself went to the other branch, so the outer loop moves on.
            size_t end = x;
            while (end < width && end - x < 128 && (literalOnly || equalRun(row, end, width, 3) < 3)) ++end;
            put8(packets, negated(end - x));
            packets.insert(packets.end(), row + x, row + end);
            x = end;
        }
        ++packetCount;
    }
    // The reader ignores this byte; keep it truthful where it fits.
    put8(out, static_cast<uint8_t>(std::min<size_t>(packetCount, 255)));
    append(out, packets);
}

Bytes byteRunRows(const Bytes& pixels, uint32_t width, uint32_t height, bool literalOnly)
{
    requirePicture(pixels, width, height, "byteRunPayload");
    Bytes out;
    for (uint32_t y = 0; y < height; ++y) {
        appendByteRunRow(out, pixels.data() + static_cast<size_t>(y) * width, width, literalOnly);
    }
    return out;
}

// The count is kept beside the bytes because the callers write it differently: as one byte in
// DELTA_FLI and as a 16-bit word in DELTA_FLC.
struct RowPackets {
    Bytes bytes;
    size_t count = 0;
};

// DELTA_FLI packets for one row. With wholeSpan, everything from the first to the last changed
// byte is sent as one segment, which needs fewer packets when changes are scattered.
RowPackets fliRowPackets(const uint8_t* before, const uint8_t* after, size_t width, bool wholeSpan)
{
    RowPackets out;
    auto packet = [&out](uint8_t skip, uint8_t count) {
        put8(out.bytes, skip);
        put8(out.bytes, count);
        ++out.count;
    };
    // The column a decoder has reached after the packets so far; skips are measured from here, not
    // from the row's start.
    size_t column = 0;
    size_t x = 0;
    while (x < width) {
        if (before[x] == after[x]) {
            ++x;
            continue;
        }
        size_t end = x;
        // The backward search needs no lower bound: the byte at x differs, so end stops at x + 1
        // at the latest. Unchanged bytes inside the span are sent again with their present value.
        if (wholeSpan) {
            end = width;
            while (before[end - 1] == after[end - 1]) --end;
        } else {
            while (end < width && before[end] != after[end]) ++end;
        }
        size_t skip = x - column;
        // A gap of 600 columns becomes two packets of skip 255 and a remaining skip of 90, which
        // goes into the first packet with data.
        while (skip > 255) {  // a zero-length packet only moves the column
            packet(255, 0);
            skip -= 255;
        }
        while (x < end) {
            // The signs are the reverse of BYTE_RUN: here a negative count is a run, up to 128,
            // and a positive one a literal, up to 127.
            const size_t run = equalRun(after, x, end, 128);
            if (run >= 3) {
                packet(static_cast<uint8_t>(skip), negated(run));
                put8(out.bytes, after[x]);
                x += run;
            } else {
                size_t stop = x;
                while (stop < end && stop - x < 127 && equalRun(after, stop, end, 3) < 3) ++stop;
                packet(static_cast<uint8_t>(skip), static_cast<uint8_t>(stop - x));
                out.bytes.insert(out.bytes.end(), after + x, after + stop);
                x = stop;
            }
            // Only the first packet of a segment carries the gap; the others continue where the
            // one before ended.
            skip = 0;
        }
        column = end;
    }
    return out;
}

bool pairEqual(const uint8_t* a, const uint8_t* b) { return a[0] == b[0] && a[1] == b[1]; }

// Number of equal pairs starting at pair index p (pairs of row), capped at limit, not past end.
size_t equalPairRun(const uint8_t* row, size_t p, size_t endPair, size_t limit)
{
    // Counts pairs, not bytes, and includes the pair at p, which must lie before endPair.
    size_t n = 1;
    while (p + n < endPair && n < limit && pairEqual(row + 2 * (p + n), row + 2 * p)) ++n;
    return n;
}

// DELTA_FLC packets over the pairs of the even-width part of one row.
RowPackets flcRowPackets(const uint8_t* before, const uint8_t* after, size_t pairs)
{
    RowPackets out;
    auto packet = [&out](uint8_t skip, uint8_t count) {
        put8(out.bytes, skip);
        put8(out.bytes, count);
        ++out.count;
    };
    size_t column = 0;  // in bytes
    size_t p = 0;
    while (p < pairs) {
        // A pair is the smallest unit here: when one of its bytes changed, both are sent.
        if (pairEqual(before + 2 * p, after + 2 * p)) {
            ++p;
            continue;
        }
        size_t end = p;
        while (end < pairs && !pairEqual(before + 2 * end, after + 2 * end)) ++end;
        size_t skip = 2 * p - column;
        // The gap is even, so 254 is the largest step that fits a byte. A gap of 600 gives 254,
        // 254 and a remaining 92, and one of 256 gives 254 and 2.
        while (skip > 255) {  // even steps keep later pairs on even columns
            packet(254, 0);
            skip -= 254;
        }
        while (p < end) {
            const size_t run = equalPairRun(after, p, end, 128);
            // Two equal pairs already pay off: as a run they need one pair of data after the
            // packet head instead of two. The count is in pairs, so 0xFE with the data 1 2 stands
            // for 1 2 1 2.
            if (run >= 2) {
                packet(static_cast<uint8_t>(skip), negated(run));
                put8(out.bytes, after[2 * p]);
                put8(out.bytes, after[2 * p + 1]);
                p += run;
            } else {
                // Advances at least one pair, because a run of two at p was taken above, and stops
                // at 127, the largest positive signed count.
                size_t stop = p;
                while (stop < end && stop - p < 127 && equalPairRun(after, stop, end, 2) < 2) ++stop;
                packet(static_cast<uint8_t>(skip), static_cast<uint8_t>(stop - p));
                out.bytes.insert(out.bytes.end(), after + 2 * p, after + 2 * stop);
                p = stop;
            }
            skip = 0;
        }
        // Back from pairs to bytes, the unit of the skip.
        column = 2 * end;
    }
    return out;
}

Bytes deltaChunk(bool flc, const Bytes& previous, const Bytes& next, uint32_t width, uint32_t height)
{
    return flc ? chunk(ChunkType::DeltaFlc, deltaFlcPayload(previous, next, width, height))
               : chunk(ChunkType::DeltaFli, deltaFliPayload(previous, next, width, height));
}

}  // namespace

// The size field counts the chunk's header as well as its payload. An override changes only that
// field; the payload is still written whole.
Bytes chunk(uint16_t type, const Bytes& payload, std::optional<uint32_t> sizeOverride)
{
    Bytes out;
    put32(out, sizeOverride.value_or(static_cast<uint32_t>(ChunkHeaderSize + payload.size())));
    put16(out, type);
    append(out, payload);
    return out;
}

Bytes byteRunPayload(const Bytes& pixels, uint32_t width, uint32_t height) { return byteRunRows(pixels, width, height, false); }

Bytes byteRunPayloadLiteralOnly(const Bytes& pixels, uint32_t width, uint32_t height)
{
    return byteRunRows(pixels, width, height, true);
}

Bytes fliCopyPayload(const Bytes& pixels) { return pixels; }

// Writes the first changed row, the number of rows up to the last changed one, then a packet count
// and packets for each. An unchanged row in between cannot be left out and costs a single 0 byte.
Bytes deltaFliPayload(const Bytes& previous, const Bytes& next, uint32_t width, uint32_t height)
{
    requirePicture(previous, width, height, "deltaFliPayload");
    requirePicture(next, width, height, "deltaFliPayload");
    if (height > 0xFFFF) throw std::invalid_argument("deltaFliPayload: height does not fit 16 bits");
    auto rowChanged = [&](uint32_t y) {
        const size_t start = static_cast<size_t>(y) * width;
        return !std::equal(previous.begin() + static_cast<std::ptrdiff_t>(start),
                           previous.begin() + static_cast<std::ptrdiff_t>(start + width),
                           next.begin() + static_cast<std::ptrdiff_t>(start));
    };
    uint32_t first = 0;
    while (first < height && !rowChanged(first)) ++first;
    Bytes out;
    // This exit must come before the search for the last changed row, which has no lower bound and
    // relies on there being one.
    if (first == height) {  // nothing changed
        put16(out, 0);
        put16(out, 0);
        return out;
    }
    uint32_t last = height - 1;
    while (!rowChanged(last)) --last;
    put16(out, static_cast<uint16_t>(first));
    // Rows 2 to 5 give the words 2 and 4.
    put16(out, static_cast<uint16_t>(last - first + 1));
    for (uint32_t y = first; y <= last; ++y) {
        const uint8_t* before = previous.data() + static_cast<size_t>(y) * width;
        const uint8_t* after = next.data() + static_cast<size_t>(y) * width;
        RowPackets row = fliRowPackets(before, after, width, false);
        // The count has to fit one byte. With every other byte of a 640-wide row changed, separate
        // segments need 320 packets, but one span of 639 bytes needs 6 when it holds no runs. A
        // very wide row can still exceed 255 and is refused.
        if (row.count > 255) row = fliRowPackets(before, after, width, true);
        if (row.count > 255) {
            throw std::invalid_argument("deltaFliPayload: row " + std::to_string(y) + " needs more than 255 packets");
        }
        put8(out, static_cast<uint8_t>(row.count));
        append(out, row.bytes);
    }
    return out;
}

Bytes deltaFlcPayload(const Bytes& previous, const Bytes& next, uint32_t width, uint32_t height)
{
    requirePicture(previous, width, height, "deltaFlcPayload");
    requirePicture(next, width, height, "deltaFlcPayload");
    // In an odd width the last column belongs to no pair; its changes travel in a word of their
    // own.
    const size_t pairs = width / 2;
    const bool oddWidth = (width % 2) != 0;
    Bytes groups;
    size_t groupCount = 0;
    // Unchanged rows are only counted here and written once a changed row follows, so those at the
    // bottom of the picture leave no trace.
    size_t pendingSkip = 0;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* before = previous.data() + static_cast<size_t>(y) * width;
        const uint8_t* after = next.data() + static_cast<size_t>(y) * width;
        const bool lastChanged = oddWidth && before[width - 1] != after[width - 1];
        RowPackets row = flcRowPackets(before, after, pairs);
        if (row.count == 0 && !lastChanged) {
            ++pendingSkip;
            continue;
        }
        if (row.count > 0x7FFF) throw std::invalid_argument("deltaFlcPayload: too many packets in a row");
        while (pendingSkip > 0) {
            // -16384 is 0xC000, the lowest word with both top bits set, which mark a row skip.
            // Three rows give 0xFFFD; 20000 rows give 0xC000 and then 0xF1E0 for the other 3616.
            const size_t n = std::min<size_t>(pendingSkip, 16384);
            put16(groups, static_cast<uint16_t>(0x10000 - n));
            pendingSkip -= n;
        }
        // The top bits 10 mark the last-column word: a new value of 0x2A is written as 0x802A. The
        // packet count follows even if it is 0, because that word is what ends the row's group.
        if (lastChanged) put16(groups, static_cast<uint16_t>(0x8000 | after[width - 1]));
        put16(groups, static_cast<uint16_t>(row.count));
        append(groups, row.bytes);
        // Counts rows that carry data; the skip words before them are not included.
        ++groupCount;
    }
    if (groupCount > 0x7FFF) throw std::invalid_argument("deltaFlcPayload: too many row groups");
    Bytes out;
    put16(out, static_cast<uint16_t>(groupCount));
    append(out, groups);
    return out;
}

Bytes colorPayload(const std::vector<PaletteRun>& runs)
{
    if (runs.size() > 0xFFFF) throw std::invalid_argument("colorPayload: too many packets");
    Bytes out;
    put16(out, static_cast<uint16_t>(runs.size()));
    for (const PaletteRun& run : runs) {
        if (run.colours.empty() || run.colours.size() > 256) {
            throw std::invalid_argument("colorPayload: a packet holds 1 to 256 colours");
        }
        put8(out, run.skip);
        // 256 does not fit the byte and is written as 0. That is why an empty run is refused
        // above: its 0 would be read as 256 colours.
        put8(out, static_cast<uint8_t>(run.colours.size() == 256 ? 0 : run.colours.size()));
        for (const auto& rgb : run.colours) out.insert(out.end(), rgb.begin(), rgb.end());
    }
    return out;
}

Bytes fullPalettePayload(const Bytes& rgb768)
{
    if (rgb768.size() != 768) throw std::invalid_argument("fullPalettePayload: expected 768 bytes");
    Bytes out;
    // One packet, skipping nothing, with the count 0 that stands for 256 colours.
    put16(out, 1);
    put8(out, 0);
    put8(out, 0);
    append(out, rgb768);
    return out;
}

Bytes color64FromRgb(const Bytes& rgb768)
{
    Bytes scaled = rgb768;
    // Scales 0..255 down to the 0..63 of COLOR_64, so 255 becomes 63. The length is checked by
    // fullPalettePayload.
    for (uint8_t& value : scaled) value = static_cast<uint8_t>(value >> 2);
    return fullPalettePayload(scaled);
}

// Height comes before width, both in the parameters and in the bytes, while the three functions
// below take width first. The pixel data sit in a chunk nested within the payload, with a size
// field that counts its own header.
Bytes stampPayload(uint16_t height, uint16_t width, uint16_t innerType, const Bytes& data)
{
    Bytes out;
    put16(out, height);
    put16(out, width);
    put16(out, 1);
    put32(out, static_cast<uint32_t>(ChunkHeaderSize + data.size()));
    put16(out, innerType);
    append(out, data);
    return out;
}

Bytes stampByteRunPayload(const Bytes& pixels, uint16_t width, uint16_t height)
{
    return stampPayload(height, width, ChunkType::ByteRun, byteRunPayload(pixels, width, height));
}

Bytes stampCopyPayload(const Bytes& pixels, uint16_t width, uint16_t height)
{
    requirePicture(pixels, width, height, "stampCopyPayload");
    return stampPayload(height, width, ChunkType::FliCopy, pixels);
}

// The payload holds the table alone and no stamp pixels, so width and height cannot be checked
// against it.
Bytes stampXlatPayload(uint16_t width, uint16_t height, const Bytes& table256)
{
    if (table256.size() != 256) throw std::invalid_argument("stampXlatPayload: expected a 256-byte table");
    return stampPayload(height, width, ChunkType::PStamp, table256);
}

// Measures the bytes really present and ignores sizeOverride, so the offsets computed from it stay
// right when a frame's size field is made to lie.
uint32_t Frame::byteSize() const
{
    size_t size = FrameHeaderSize;
    for (const Bytes& c : chunks) size += c.size();
    return static_cast<uint32_t>(size);
}

Bytes Frame::build() const
{
    Bytes out;
    put32(out, sizeOverride.value_or(byteSize()));
    put16(out, type);
    // Like the size, the count may be overridden without any change to the chunks that follow.
    put16(out, chunkCountOverride.value_or(static_cast<uint16_t>(chunks.size())));
    for (int i = 0; i < 8; ++i) put8(out, 0);
    for (const Bytes& c : chunks) append(out, c);
    return out;
}

Bytes emptyPrefixRecord()
{
    Frame prefix;
    prefix.type = PrefixType;
    return prefix.build();
}

// A ring frame sets the flags only where they were left at 0; a value set by the caller is written
// as it is.
uint16_t FlicFile::writtenFlags() const { return (ring && flags == 0) ? RingFlags : flags; }

uint32_t FlicFile::frameOffset(size_t index) const
{
    // An index equal to the number of frames is allowed and gives the place just after the last
    // one, where the ring frame begins if there is one. The second-frame offset of a one-frame
    // file depends on this.
    if (index > frames.size()) throw std::out_of_range("FlicFile::frameOffset: no frame " + std::to_string(index));
    size_t offset = FlicHeaderSize + prefix.size();
    for (size_t i = 0; i < index; ++i) offset += frames[i].byteSize();
    return static_cast<uint32_t>(offset);
}

Bytes FlicFile::build() const
{
    // Built ahead of the header, whose first field is the size of the whole file.
    Bytes body;
    for (const Frame& frame : frames) append(body, frame.build());
    if (ring) append(body, ring->build());

    const size_t total = FlicHeaderSize + prefix.size() + body.size() + trailer.size();
    // An FLC points past the prefix to its first frame; an FLI gets the bare header size even when
    // a prefix is present.
    const uint32_t defaultOframe1 =
        flc ? static_cast<uint32_t>(FlicHeaderSize + prefix.size()) : static_cast<uint32_t>(FlicHeaderSize);
    Bytes out;
    out.reserve(total);
    // Until the header is complete, out.size() is also the file offset. The padding loops rely on
    // it, so fields must stay in this order and nothing may be put in front.
    put32(out, static_cast<uint32_t>(total));                                       // 0 size
    put16(out, flc ? FlcMagic : FliMagic);                                          // 4 magic
    put16(out, frameCountOverride.value_or(static_cast<uint16_t>(frames.size())));  // 6 frames
    put16(out, width);                                                              // 8
    put16(out, height);                                                             // 10
    put16(out, depth);                                                              // 12
    put16(out, writtenFlags());                                                     // 14
    put32(out, speed);                                                              // 16
    while (out.size() < 38) put8(out, 0);                                           // reserved, created, creator, updated, updater
    put16(out, aspectX);                                                            // 38
    put16(out, aspectY);                                                            // 40
    while (out.size() < 80) put8(out, 0);                                           // reserved
    put32(out, oframe1Override.value_or(defaultOframe1));                           // 80
    put32(out, frames.empty() ? 0 : frameOffset(1));                                // 84 oframe2
    while (out.size() < FlicHeaderSize) put8(out, 0);                               // reserved
    // Applied after the header is filled, so a word here wins over a field already written at that
    // offset. The last offset accepted is FlicHeaderSize - 2.
    for (const auto& [offset, value] : headerWords) {
        if (offset + 2 > FlicHeaderSize) throw std::invalid_argument("FlicFile: a header word past the header");
        out[offset] = static_cast<uint8_t>(value);
        out[offset + 1] = static_cast<uint8_t>(value >> 8);
    }
    append(out, prefix);
    append(out, body);
    append(out, trailer);
    return out;
}

// Only frame 1 holds a full picture; each later frame is a delta from the one before it, so the
// frames have to be decoded in order.
FlicFile animationFile(const Animation& animation)
{
    const uint32_t w = animation.width;
    const uint32_t h = animation.height;
    if (w > 0xFFFF || h > 0xFFFF) throw std::invalid_argument("buildAnimation: size does not fit 16 bits");
    if (animation.pictures.empty()) throw std::invalid_argument("buildAnimation: no pictures");
    for (const Bytes& picture : animation.pictures) requirePicture(picture, w, h, "buildAnimation");

    FlicFile file;
    file.flc = animation.flc;
    file.width = static_cast<uint16_t>(w);
    file.height = static_cast<uint16_t>(h);
    file.speed = animation.speed;

    Frame first;
    // An empty palette means no colour chunk at all. Otherwise it goes ahead of the picture in the
    // frame.
    if (!animation.palette768.empty()) {
        first.chunks.push_back(animation.palette64 ? chunk(ChunkType::Color64, color64FromRgb(animation.palette768))
                                                   : chunk(ChunkType::Color256, fullPalettePayload(animation.palette768)));
    }
    first.chunks.push_back(chunk(ChunkType::ByteRun, byteRunPayload(animation.pictures.front(), w, h)));
    if (animation.stampChunk) first.chunks.push_back(*animation.stampChunk);
    file.frames.push_back(first);

    for (size_t i = 1; i < animation.pictures.size(); ++i) {
        Frame frame;
        frame.chunks.push_back(deltaChunk(animation.flc, animation.pictures[i - 1], animation.pictures[i], w, h));
        file.frames.push_back(frame);
    }
    // Leads from the last picture back to the first, so playback can loop without decoding frame 1
    // again. With a single picture it is a delta that changes nothing.
    if (animation.ringFrame) {
        Frame ring;
        ring.chunks.push_back(deltaChunk(animation.flc, animation.pictures.back(), animation.pictures.front(), w, h));
        file.ring = ring;
    }
    return file;
}

Bytes buildAnimation(const Animation& animation) { return animationFile(animation).build(); }

}  // namespace flictest

namespace flictest {

FlicFile directionFile(const DirectionAnimation& animation)
{
    if (animation.directions.empty() || animation.directions[0].empty()) throw std::invalid_argument("directionFile: no pictures");
    const size_t framesEach = animation.directions[0].size();
    std::vector<Bytes> records;
    for (const auto& direction : animation.directions) {
        if (direction.size() != framesEach) throw std::invalid_argument("directionFile: directions of unequal length");
        records.insert(records.end(), direction.begin(), direction.end());
        // Each direction closes with its own first picture, which serves as its ring frame. The
        // next direction's first record is therefore a delta from that picture, not from the last
        // one of the cycle. The length check above guarantees that front() exists.
        records.push_back(direction.front());
    }
    Animation plain;
    plain.width = animation.width;
    plain.height = animation.height;
    plain.pictures = records;
    plain.palette768 = animation.palette768;
    // The closing records already loop each direction, so no ring for the whole file is added.
    plain.ringFrame = false;
    plain.speed = animation.speed;
    FlicFile file = animationFile(plain);
    const auto count = static_cast<uint32_t>(animation.directions.size());
    // The header counts only the pictures proper: 2 directions of 3 frames give 8 records but a
    // count of 6.
    file.frameCountOverride = static_cast<uint16_t>(count * framesEach);
    using namespace flicformat;
    file.headerWords = {{DirectionsOffset, static_cast<uint16_t>(count)},
                        {FramesPerDirectionOffset, static_cast<uint16_t>(framesEach)},
                        {CanvasXOffset, animation.x},
                        {CanvasYOffset, animation.y},
                        {CanvasWidthOffset, animation.canvasWidth},
                        {CanvasHeightOffset, animation.canvasHeight},
                        {CycleMsOffset, animation.cycleMs}};
    return file;
}

}  // namespace flictest
