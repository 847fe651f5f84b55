/*
 * Turns pictures into records one at a time and hands each finished record to the sink, so that
 * only the header is ever rewritten. The constructor appends a provisional header, addFrame()
 * checks its input and passes the picture with its predecessor to writeFrame(), and finish()
 * closes the loop and overwrites the header at offset 0. In writeFrame() the candidate chunks
 * compete through consider(), which keeps the cheapest. written_ must advance with each append, as
 * the size field and the offset of frame 2 come from it. previous_ must equal what a reader shows
 * after the last record, or the next delta lands on the wrong picture.
 */
#include "writer/flic_encoder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "format/flic_format.h"
#include "writer/chunk_coding.h"

namespace flicwrite {

namespace {

constexpr uint32_t MinChunkBytes = 10;  // some readers overrun on smaller chunks
constexpr uint32_t DirectionsOffset = 96;

// Little-endian whatever the host: 0x1234 goes out as 34 12. Bits above the low 16 are dropped, so
// callers check ranges first.
void put16(Bytes& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(Bytes& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
// Overwrites bytes that must already exist; unlike put16() it never grows the vector.
void set16(Bytes& out, size_t at, uint32_t v)
{
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void set32(Bytes& out, size_t at, uint32_t v)
{
    set16(out, at, v & 0xFFFF);
    set16(out, at + 2, v >> 16);
}

// The size field counts the header and the padding as well as the payload. An empty FLC delta of 2
// bytes makes 6 + 2 = 8, so under strict it is written as 10 with two zero bytes at the end.
void appendChunk(Bytes& frame, uint16_t type, const Bytes& payload, bool strict)
{
    uint32_t size = static_cast<uint32_t>(flicformat::ChunkHeaderSize + payload.size());
    const uint32_t padded = strict ? std::max(size, MinChunkBytes) : size;
    put32(frame, padded);
    put16(frame, type);
    frame.insert(frame.end(), payload.begin(), payload.end());
    frame.resize(frame.size() + (padded - size), 0);
}

// Must give the same size that appendChunk() writes, or the choice would rest on wrong costs.
// Under strict, payloads of 0 to 4 bytes all cost 10.
uint64_t chunkBytes(size_t payload, bool strict)
{
    const uint64_t size = flicformat::ChunkHeaderSize + payload;
    return strict ? std::max<uint64_t>(size, MinChunkBytes) : size;
}

// The picture's chunk, and whether a BLACK chunk goes before it (a delta from a cleared
// picture, for a first frame whose zeros need no bytes).
struct Choice {
    uint16_t type = 0;
    Bytes payload;
    bool afterBlack = false;
    // The cost on disk, the BLACK chunk before it included; used only to compare candidates.
    uint64_t bytes = 0;
};

// Takes the candidate if it is the first or strictly smaller, so on a tie the one offered earlier
// stays and the order of the calls is an order of preference. A coder that returned nothing is
// passed over.
void consider(Choice& best, bool& have, uint16_t type, std::optional<Bytes> payload, bool strict, bool afterBlack = false)
{
    if (!payload) return;
    const uint64_t bytes = chunkBytes(payload->size(), strict) + (afterBlack ? chunkBytes(0, strict) : 0);
    if (!have || bytes < best.bytes) {
        best.type = type;
        best.payload = std::move(*payload);
        best.afterBlack = afterBlack;
        best.bytes = bytes;
        have = true;
    }
}

}  // namespace

void MemorySink::append(const uint8_t* data, size_t size) { bytes.insert(bytes.end(), data, data + size); }

void MemorySink::overwrite(uint64_t offset, const uint8_t* data, size_t size)
{
    // Testing the offset first keeps the subtraction from wrapping. With 10 bytes held, 4 bytes at
    // offset 8 are refused because only 2 remain.
    if (offset > bytes.size() || size > bytes.size() - offset) throw WriteError("overwrite past the end of the bytes written");
    std::memcpy(bytes.data() + offset, data, size);
}

void FileSink::append(const uint8_t* data, size_t size)
{
    if (size != 0 && std::fwrite(data, 1, size, file_) != size) throw WriteError(name_ + ": cannot write: " + std::strerror(errno));
}

void FileSink::overwrite(uint64_t offset, const uint8_t* data, size_t size)
{
    // fseek takes a long, which has 32 bits on some platforms, so a larger offset is refused
    // before the cast. The last seek returns to the end so that a later append() continues there.
    if (offset > uint64_t{std::numeric_limits<long>::max()} || std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0 ||
        std::fwrite(data, 1, size, file_) != size || std::fseek(file_, 0, SEEK_END) != 0)
        throw WriteError(name_ + ": cannot write: " + std::strerror(errno));
}

StoredDelay storedDelay(bool flc, double delayMs)
{
    StoredDelay stored;
    // Written as a negation so that NaN, which fails every comparison, becomes 0 along with the
    // negative delays.
    if (!(delayMs >= 0)) delayMs = 0;
    // FLC counts milliseconds and FLI 1/70 s, each in a 32-bit field; a delay beyond it is
    // refused by the encoder, so the clamp here only keeps the conversion defined.
    const double units = std::min(flc ? delayMs : delayMs * 70.0 / 1000.0, 4294967295.0);
    stored.speed = static_cast<uint32_t>(std::llround(units));
    // Converted back from the rounded units: 40 ms in an FLI is 2.8 units, stored as 3, which a
    // reader plays as about 42.86 ms.
    stored.delayMs = flc ? stored.speed : stored.speed * 1000.0 / 70.0;
    return stored;
}

Encoder::Encoder(ByteSink& sink, const EncoderOptions& options) : sink_(sink), options_(options)
{
    const uint32_t w = options.width, h = options.height;
    if (w == 0 || h == 0) throw WriteError("the picture has no pixels (" + std::to_string(w) + " x " + std::to_string(h) + ")");
    if (w > MaxSide || h > MaxSide)
        throw WriteError("a picture of " + std::to_string(w) + " x " + std::to_string(h) + " is larger than the " +
                         std::to_string(MaxSide) + " x " + std::to_string(MaxSide) + " that readers take");
    if (options.directions) {
        const DirectionLayout& d = *options.directions;
        if (d.directions == 0 || d.framesPerDirection == 0)
            throw WriteError("a direction layout needs at least one direction of at least one frame");
        // Each direction has one record more than its frames, its ring. The product cannot
        // overflow: 65535 x 65536 still fits 32 bits.
        if (uint32_t{d.directions} * (d.framesPerDirection + 1u) > MaxFrames)
            throw WriteError(std::to_string(d.directions) + " directions of " + std::to_string(d.framesPerDirection) +
                             " frames need more records than a file can count");
    }
    // Must come before header(), which writes the speed set here.
    takeDelay(options.delayMs);
    const Bytes provisional = header();
    sink_.append(provisional.data(), provisional.size());
    written_ = provisional.size();
}

// Does not finish the file: without finish() the sink keeps the provisional header, with a size
// and a frame count of 0.
Encoder::~Encoder() = default;

void Encoder::takeDelay(double delayMs)
{
    // The limit is the largest 32-bit count of the format's own unit, expressed in milliseconds.
    // Checking here matters because storedDelay() would clamp the value silently.
    if (!(delayMs >= 0) || delayMs > 4294967295.0 * (options_.flc ? 1.0 : 1000.0 / 70.0))
        throw WriteError("a delay of " + std::to_string(delayMs) + " ms cannot be stored");
    const StoredDelay delay = storedDelay(options_.flc, delayMs);
    summary_.speed = delay.speed;
    summary_.storedDelayMs = delay.delayMs;
    summary_.delayRounded = delay.delayMs != delayMs;
}

// Called twice: by the constructor, when written_, the frame count and frame2Offset_ are still 0,
// and by finish() with the final values. Both calls give the same length, so the second fits
// exactly over the first. The put calls follow the order of the fields in the file and cannot be
// rearranged.
Bytes Encoder::header() const
{
    Bytes h;
    h.reserve(flicformat::FileHeaderSize);
    put32(h, static_cast<uint32_t>(written_));
    put16(h, options_.flc ? flicformat::FlcMagic : flicformat::FliMagic);
    // Ring records are left out of this count, since only addFrame() raises it.
    put16(h, summary_.frames);
    put16(h, options_.width);
    put16(h, options_.height);
    put16(h, 8);
    // The game layout's rings are one per direction; a reader that knows nothing of it must
    // loop through frame 1 itself, not through a ring of the last direction.
    const bool ring = options_.ringFrame && !options_.directions && added_ > 1;
    put16(h, ring ? flicformat::RingFrameFlags : 0);
    put32(h, summary_.speed);
    h.resize(flicformat::AspectXOffset, 0);
    // GStreamer refuses a file whose aspect is 0:0; readers take an unsaid aspect as square.
    const bool unsaid = options_.aspectX == 0 || options_.aspectY == 0;
    put16(h, unsaid && options_.strictCompat ? 1 : options_.aspectX);
    put16(h, unsaid && options_.strictCompat ? 1 : options_.aspectY);
    h.resize(flicformat::FileHeaderSize, 0);
    if (options_.flc) {
        set32(h, flicformat::Oframe1Offset, flicformat::FileHeaderSize);
        set32(h, flicformat::Oframe1Offset + 4, static_cast<uint32_t>(frame2Offset_));
    }
    if (options_.directions) {
        const DirectionLayout& d = *options_.directions;
        const uint16_t fields[] = {d.directions, d.framesPerDirection, d.offsetX, d.offsetY, d.canvasWidth, d.canvasHeight, d.cycleMs};
        // Seven 16-bit fields fill bytes 96 to 109; the header is already at its full size, so
        // set16() stays inside it.
        for (size_t i = 0; i < 7; ++i) set16(h, DirectionsOffset + 2 * i, fields[i]);
    }
    return h;
}

void Encoder::addFrame(const uint8_t* indices, size_t indexCount, const uint8_t* palette, size_t paletteSize,
                       std::optional<double> delayMs)
{
    if (finished_) throw WriteError("the file is already finished");
    if (delayMs && added_ == 0) {
        // The speed is still open here, because only finish() writes the header that counts.
        takeDelay(*delayMs);
    } else if (delayMs && (!(*delayMs >= 0) || storedDelay(options_.flc, *delayMs).speed != summary_.speed)) {
        // Delays are compared as stored, not as asked for: in an FLI, 40 ms and 43 ms both become
        // 3 units and agree. Negative values and NaN are tested apart, because storedDelay() would
        // turn them into 0 and could make them match.
        throw WriteError("frame " + std::to_string(added_ + 1) + " asks for a delay of " + std::to_string(*delayMs) +
                         " ms, but a FLIC file has one delay for all its frames (" + std::to_string(summary_.storedDelayMs) + " ms)");
    }
    const size_t pixels = size_t{options_.width} * options_.height;
    if (indices == nullptr || indexCount != pixels)
        throw WriteError("frame " + std::to_string(added_ + 1) + " has " + std::to_string(indexCount) + " pixels, not " +
                         std::to_string(options_.width) + " x " + std::to_string(options_.height));
    if (palette == nullptr || paletteSize != PaletteBytes)
        throw WriteError("frame " + std::to_string(added_ + 1) + " has a palette of " + std::to_string(paletteSize) +
                         " bytes, not 768 (256 RGB entries)");
    const uint32_t limit =
        options_.directions ? uint32_t{options_.directions->directions} * options_.directions->framesPerDirection : MaxFrames;
    if (added_ >= limit) throw WriteError("a file holds at most " + std::to_string(limit) + " frames here");

    // A copy, because the picture is needed as the base of the next delta after the caller's
    // buffers may be gone.
    Picture next{Bytes(indices, indices + pixels), Bytes(palette, palette + PaletteBytes)};
    const uint32_t perDirection = options_.directions ? options_.directions->framesPerDirection : 0;
    // Taken before added_ is raised: with 4 frames per direction it holds at 0, 4 and 8, the first
    // frame of each run.
    const bool startsRun = added_ == 0 || (perDirection != 0 && added_ % perDirection == 0);
    writeFrame(next, havePrevious_ ? &previous_ : nullptr, added_ == 0 && options_.stamp);
    ++added_;
    ++summary_.frames;
    // Copied before the move below empties `next`.
    if (startsRun) loopStart_ = next;
    previous_ = std::move(next);
    havePrevious_ = true;
    // Each direction ends with its own way back to its first picture.
    if (perDirection != 0 && added_ % perDirection == 0) {
        // After this record a reader shows the direction's first picture again, so previous_ is
        // set to it. With 4 frames per direction, frame 5 is thus coded against frame 1, not frame
        // 4.
        writeFrame(loopStart_, &previous_, false);
        previous_ = loopStart_;
    }
}

void Encoder::writeFrame(const Picture& next, const Picture* previous, bool withStamp)
{
    const bool strict = options_.strictCompat;
    const RowRules rules{options_.width, options_.height, strict};
    // Room for the record header, filled in at the end when the size and the number of chunks are
    // known.
    Bytes frame(flicformat::FrameHeaderSize, 0);
    uint16_t chunks = 0;

    const uint8_t* before = previous ? previous->palette.data() : nullptr;
    // FLI files keep to the 64 levels of their time when the colours allow it.
    const bool levels64 = !options_.flc && paletteFitsLevels64(next.palette.data());
    // Without a previous picture `before` is null and all 256 entries are written, so frame 1 does
    // not depend on a reader's initial palette.
    const Bytes colours = palettePayload(before, next.palette.data(), levels64);
    if (!colours.empty()) {
        appendChunk(frame, levels64 ? chunk::Color64 : chunk::Color256, colours, strict);
        ++chunks;
    }

    Choice best;
    bool have = false;
    const uint8_t* pixels = next.indices.data();
    // Compares only the indices: a frame that changes just its colours carries a palette chunk and
    // no picture chunk, and still counts as unchanged.
    const bool unchanged = previous != nullptr && previous->indices == next.indices;
    if (unchanged) {
        ++summary_.unchanged;
        // Some readers drop a frame without chunks: one that changes nothing stands in.
        if (chunks == 0 && strict) {
            if (options_.flc) {
                consider(best, have, chunk::DeltaFlc, Bytes{0, 0}, strict);
            } else {
                // The FLI form has two words, the first row and the number of rows, where the FLC
                // form has only a number of rows; zeros in both mean that no row changes.
                consider(best, have, chunk::DeltaFli, Bytes{0, 0, 0, 0}, strict);
            }
        }
    } else {
        // Offered first so that it wins ties: under strict it costs 10 bytes, the least that any
        // chunk can.
        if (std::all_of(next.indices.begin(), next.indices.end(), [](uint8_t v) { return v == 0; }))
            consider(best, have, chunk::Black, Bytes{}, strict);
        if (previous != nullptr) {
            // An FLC may use either delta and prefers this one when both cost the same; an FLI is
            // offered only the byte-based one.
            if (options_.flc) consider(best, have, chunk::DeltaFlc, deltaFlcPayload(previous->indices.data(), pixels, rules), strict);
            consider(best, have, chunk::DeltaFli, deltaFliPayload(previous->indices.data(), pixels, rules), strict);
        } else if (!strict) {
            // GStreamer cannot apply a delta in frame 1, even after a BLACK chunk.
            const Bytes cleared(next.indices.size(), 0);
            // The last argument adds the 6 bytes of the BLACK chunk to the cost, so the pair has
            // to beat the other forms as a whole.
            if (options_.flc) consider(best, have, chunk::DeltaFlc, deltaFlcPayload(cleared.data(), pixels, rules), strict, true);
            consider(best, have, chunk::DeltaFli, deltaFliPayload(cleared.data(), pixels, rules), strict, true);
        }
        consider(best, have, chunk::ByteRun, byteRunPayload(pixels, rules), strict);
        consider(best, have, chunk::FliCopy, copyPayload(pixels, rules), strict);
        switch (best.type) {
        case chunk::DeltaFlc: ++summary_.deltaFlc; break;
        case chunk::DeltaFli: ++summary_.deltaFli; break;
        case chunk::ByteRun: ++summary_.byteRun; break;
        case chunk::FliCopy: ++summary_.copy; break;
        case chunk::Black: ++summary_.black; break;
        default: break;
        }
    }
    // The BLACK chunk must precede the delta, which was computed against an all-zero picture.
    if (have && best.afterBlack) {
        appendChunk(frame, chunk::Black, Bytes{}, strict);
        ++chunks;
    }
    if (have) {
        appendChunk(frame, best.type, best.payload, strict);
        ++chunks;
    }
    if (withStamp) {
        appendChunk(frame, chunk::PStamp, stampPayload(pixels, next.palette.data(), rules), strict);
        ++chunks;
    }
    set32(frame, 0, static_cast<uint32_t>(frame.size()));
    set16(frame, 4, flicformat::FrameType);
    set16(frame, 6, chunks);
    // Tested before the append, so a refused record leaves nothing of itself in the sink.
    if (written_ + frame.size() > 0xFFFFFFFFu) throw WriteError("the file would pass the 4 GB that its size field counts");
    sink_.append(frame.data(), frame.size());
    // summary_.frames is still 0 only while frame 1 is written, since addFrame() raises it
    // afterwards. written_ does not include this record yet, so the sum is where the next one
    // begins.
    if (summary_.frames == 0 && frame2Offset_ == 0) frame2Offset_ = written_ + frame.size();
    written_ += frame.size();
    summary_.frameBytes += frame.size();
}

EncodeSummary Encoder::finish()
{
    if (finished_) throw WriteError("the file is already finished");
    if (added_ == 0) throw WriteError("an animation needs at least one frame");
    // With a layout, addFrame() has already written each direction's ring, so only completeness is
    // left to check here.
    if (options_.directions) {
        const uint32_t expected = uint32_t{options_.directions->directions} * options_.directions->framesPerDirection;
        if (added_ != expected)
            throw WriteError(std::to_string(added_) + " frames do not make " + std::to_string(options_.directions->directions) +
                             " directions of " + std::to_string(options_.directions->framesPerDirection));
    } else if (options_.ringFrame && added_ > 1) {
        // One frame loops to itself: a ring would change nothing.
        writeFrame(loopStart_, &previous_, false);
    }
    finished_ = true;
    // Built after the ring record, whose bytes the size field must include.
    const Bytes final = header();
    sink_.overwrite(0, final.data(), final.size());
    summary_.fileBytes = written_;
    return summary_;
}

}  // namespace flicwrite
