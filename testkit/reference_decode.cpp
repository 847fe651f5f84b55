/*
 * Rebuilds pictures and palettes from FLIC payloads, throwing as soon as the data breaks a bound.
 * Bytes are read through Input, a cursor fenced to one range, and runs of pixels get their
 * destination from runTarget, which fences them to one row. The payload decoders stop where their
 * own data end and leave it to the caller to say, through expectEnd, how much may remain.
 * decodeFile keeps one picture and one palette across the frames, because deltas and palette
 * packets change only parts of them, so frames have to be decoded in file order.
 */
#include "testkit/reference_decode.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace flictest {

namespace {

[[noreturn]] void fail(const std::string& why) { throw std::runtime_error("reference decode: " + why); }

// Holds a reference to the bytes, not a copy, so they must outlive the cursor. The range is
// checked once on construction, and after that u8 needs to compare only with end_.
class Input {
public:
    Input(const Bytes& bytes, size_t begin, size_t end) : bytes_(bytes), at_(begin), end_(end)
    {
        if (end > bytes.size() || begin > end) fail("payload range outside the data");
    }
    explicit Input(const Bytes& bytes) : Input(bytes, 0, bytes.size()) {}

    uint8_t u8()
    {
        if (at_ >= end_) fail("read past the payload at byte " + std::to_string(at_));
        return bytes_[at_++];
    }
    int8_t s8() { return static_cast<int8_t>(u8()); }
    uint16_t u16()
    {
        // The low byte is read in a statement of its own because C++ does not fix the order in
        // which the operands of | are evaluated. Bytes 34 12 give 0x1234.
        const uint8_t low = u8();
        return static_cast<uint16_t>(low | (u8() << 8));
    }
    uint32_t u32()
    {
        const uint16_t low = u16();
        return static_cast<uint32_t>(low) | (static_cast<uint32_t>(u16()) << 16);
    }
    // padding: bytes allowed after the data (other tools round chunk sizes up to even).
    void expectEnd(size_t padding = 0) const
    {
        if (end_ - at_ > padding) fail(std::to_string(end_ - at_) + " bytes left over");
    }

private:
    const Bytes& bytes_;
    size_t at_;
    size_t end_;
};

void requireSize(const Bytes& picture, uint32_t width, uint32_t height)
{
    if (picture.size() != static_cast<size_t>(width) * height) fail("picture has the wrong size");
}

// Writes count bytes at column of row, insisting that they stay inside the row.
uint8_t* runTarget(Bytes& picture, uint32_t width, size_t row, size_t column, size_t count)
{
    // Only the column is checked here; callers make sure that row is inside the picture. A count
    // of 0 passes at column == width, and the pointer returned is then not written through.
    if (column + count > width) fail("run passes the end of row " + std::to_string(row));
    return picture.data() + row * width + column;
}

Bytes byteRunRows(Input& in, uint32_t width, uint32_t height)
{
    Bytes picture(static_cast<size_t>(width) * height);
    for (size_t row = 0; row < height; ++row) {
        // Rows end when their pixels add up to width, so the count byte is consumed but decides
        // nothing.
        in.u8();  // packet count, unused
        size_t column = 0;
        while (column < width) {
            // A positive count repeats one value and a negative one introduces literal bytes: 05
            // AA writes AA five times, while FD 01 02 03 (count -3) writes 1, 2, 3. A count of 0
            // leaves the column alone but still uses up two bytes, so the loop cannot run forever:
            // u8 throws at the end of the payload.
            const int count = in.s8();
            if (count >= 0) {
                const uint8_t value = in.u8();
                uint8_t* out = runTarget(picture, width, row, column, static_cast<size_t>(count));
                for (int i = 0; i < count; ++i) out[i] = value;
                column += static_cast<size_t>(count);
            } else {
                const size_t n = static_cast<size_t>(-count);
                uint8_t* out = runTarget(picture, width, row, column, n);
                for (size_t i = 0; i < n; ++i) out[i] = in.u8();
                column += n;
            }
        }
    }
    return picture;
}

void deltaFli(Bytes& picture, Input& in, uint32_t width, uint32_t height)
{
    const size_t first = in.u16();
    const size_t rows = in.u16();
    // With no rows to change, the first-row word is ignored, even if it lies below the picture.
    if (rows == 0) return;
    if (first + rows > height) fail("DELTA_FLI rows pass the bottom of the picture");
    for (size_t row = first; row < first + rows; ++row) {
        const int packets = in.u8();
        size_t column = 0;
        for (int p = 0; p < packets; ++p) {
            column += in.u8();
            // The sign means the opposite of what it does in byteRunRows: here a positive count
            // copies literal bytes and a negative one repeats a value.
            const int count = in.s8();
            if (count >= 0) {
                uint8_t* out = runTarget(picture, width, row, column, static_cast<size_t>(count));
                for (int i = 0; i < count; ++i) out[i] = in.u8();
                column += static_cast<size_t>(count);
            } else {
                const size_t n = static_cast<size_t>(-count);
                const uint8_t value = in.u8();
                uint8_t* out = runTarget(picture, width, row, column, n);
                for (size_t i = 0; i < n; ++i) out[i] = value;
                column += n;
            }
        }
        if (column > width) fail("DELTA_FLI skip passes the end of row " + std::to_string(row));
    }
}

void deltaFlc(Bytes& picture, Input& in, uint32_t width, uint32_t height)
{
    const size_t groups = in.u16();
    if (groups & 0x8000) fail("DELTA_FLC row count with the top bit set");
    size_t row = 0;
    for (size_t g = 0; g < groups; ++g) {
        uint16_t word = in.u16();
        // Words with the top bit set come before a row's packet count, and several may follow one
        // another. With bit 14 also set the word is a negative row skip: 0xFFFE moves down 0x10000
        // - 0xFFFE = 2 rows. Without it, the low byte becomes the row's last pixel and the row
        // stays current, so its packet count, possibly 0, must still follow.
        while (word & 0x8000) {
            if (word & 0x4000) {
                row += static_cast<size_t>(0x10000 - word);
            } else {
                if (row >= height || width == 0) fail("DELTA_FLC last-byte word outside the picture");
                picture[row * width + width - 1] = static_cast<uint8_t>(word & 0xFF);
            }
            word = in.u16();
        }
        // Skips are not checked as they are read, so this guards the row before runTarget uses it.
        // A count of 0 writes nothing and is accepted below the picture.
        if (word > 0 && row >= height) fail("DELTA_FLC packets below the picture");
        size_t column = 0;
        for (uint16_t p = 0; p < word; ++p) {
            column += in.u8();
            const int count = in.s8();
            if (count >= 0) {
                // Counts are in pairs of bytes but column skips are in single pixels: skip 3 with
                // count 2 writes four literal bytes at columns 3 to 6.
                const size_t n = 2 * static_cast<size_t>(count);
                uint8_t* out = runTarget(picture, width, row, column, n);
                for (size_t i = 0; i < n; ++i) out[i] = in.u8();
                column += n;
            } else {
                const size_t pairs = static_cast<size_t>(-count);
                const uint8_t a = in.u8();
                const uint8_t b = in.u8();
                uint8_t* out = runTarget(picture, width, row, column, 2 * pairs);
                for (size_t i = 0; i < pairs; ++i) {
                    out[2 * i] = a;
                    out[2 * i + 1] = b;
                }
                column += 2 * pairs;
            }
        }
        if (column > width) fail("DELTA_FLC skip passes the end of row " + std::to_string(row));
        ++row;
    }
}

void colors(Bytes& palette, Input& in, bool sixBit)
{
    if (palette.size() != 768) fail("palette must have 768 bytes");
    const int packets = in.u16();
    size_t index = 0;
    for (int p = 0; p < packets; ++p) {
        // Skips count on from the end of the previous packet: skip 10, count 2 sets entries 10 and
        // 11, and a following skip of 1 starts at entry 13.
        index += in.u8();
        const uint8_t countByte = in.u8();
        const size_t count = countByte == 0 ? 256 : countByte;
        if (index + count > 256) fail("palette packet passes entry 255");
        for (size_t i = 0; i < 3 * count; ++i) {
            const uint8_t value = in.u8();
            // Shifting left by two brings the six-bit maximum 63 to 252, not 255.
            palette[3 * index + i] = sixBit ? static_cast<uint8_t>(value << 2) : value;
        }
        index += count;
    }
}

}  // namespace

Bytes decodeByteRunPayload(const Bytes& payload, uint32_t width, uint32_t height)
{
    Input in(payload);
    Bytes picture = byteRunRows(in, width, height);
    in.expectEnd();
    return picture;
}

// The picture is changed in place, so a payload that fails halfway leaves the rows before the
// failure already updated.
void applyDeltaFli(Bytes& picture, const Bytes& payload, uint32_t width, uint32_t height)
{
    requireSize(picture, width, height);
    Input in(payload);
    deltaFli(picture, in, width, height);
    in.expectEnd();
}

void applyDeltaFlc(Bytes& picture, const Bytes& payload, uint32_t width, uint32_t height)
{
    requireSize(picture, width, height);
    Input in(payload);
    deltaFlc(picture, in, width, height);
    in.expectEnd();
}

}  // namespace flictest

namespace flictest {

void applyColorPayload(Bytes& palette768, const Bytes& payload, bool sixBit)
{
    Input in(payload);
    colors(palette768, in, sixBit);
    in.expectEnd();
}

DecodedFlic decodeFile(const Bytes& file)
{
    Input header(file, 0, FlicHeaderSize);
    header.u32();
    const uint16_t magic = header.u16();
    if (magic != FliMagic && magic != FlcMagic) fail("bad magic");
    DecodedFlic out;
    out.flc = magic == FlcMagic;
    const uint16_t frames = header.u16();
    out.width = header.u16();
    out.height = header.u16();
    header.u16();  // depth
    out.hasRing = header.u16() == RingFlags;
    const uint32_t oframe1 = Input(file, 80, 84).u32();

    Bytes picture(static_cast<size_t>(out.width) * out.height);
    Bytes palette(768);
    // The first-frame offset is followed only for FLC, which steps over a prefix record; FLI
    // frames start right after the header.
    size_t position = out.flc ? oframe1 : FlicHeaderSize;
    // The ring frame is not included in the header's frame count. With 5 frames and a ring, six
    // pictures come out, the last one after the ring delta.
    const size_t total = frames + (out.hasRing ? 1u : 0u);
    for (size_t f = 0; f < total; ++f) {
        Input frame(file, position, position + FrameHeaderSize);
        const uint32_t frameSize = frame.u32();
        if (frame.u16() != FrameType) fail("frame " + std::to_string(f + 1) + " has a bad type");
        const uint16_t chunks = frame.u16();
        if (frameSize < FrameHeaderSize || position + frameSize > file.size()) fail("frame size outside the file");
        size_t chunkAt = position + FrameHeaderSize;
        for (uint16_t c = 0; c < chunks; ++c) {
            Input chunkHeader(file, chunkAt, chunkAt + ChunkHeaderSize);
            const uint32_t size = chunkHeader.u32();
            const uint16_t type = chunkHeader.u16();
            // The lower bound also guarantees progress, since chunkAt moves on by size. The upper
            // bound keeps a chunk from borrowing bytes of the next frame.
            if (size < ChunkHeaderSize || chunkAt + size > position + frameSize) fail("chunk size outside its frame");
            Input payload(file, chunkAt + ChunkHeaderSize, chunkAt + size);
            // An odd size cannot be the result of rounding up to even, so such a chunk gets no
            // allowance.
            const size_t evenPadding = size % 2 == 0 ? 1 : 0;
            switch (type) {
            case ChunkType::Color256:
                colors(palette, payload, false);
                payload.expectEnd(evenPadding);
                break;
            case ChunkType::Color64:
                colors(palette, payload, true);
                payload.expectEnd(evenPadding);
                break;
            case ChunkType::DeltaFlc:
                deltaFlc(picture, payload, out.width, out.height);
                payload.expectEnd(evenPadding);
                break;
            case ChunkType::DeltaFli:
                deltaFli(picture, payload, out.width, out.height);
                payload.expectEnd(evenPadding);
                break;
            case ChunkType::Black: std::fill(picture.begin(), picture.end(), uint8_t{0}); break;
            case ChunkType::ByteRun:
                picture = byteRunRows(payload, out.width, out.height);
                payload.expectEnd(evenPadding);
                break;
            case ChunkType::FliCopy:
                for (uint8_t& pixel : picture) pixel = payload.u8();
                payload.expectEnd(evenPadding);
                break;
            default: break;
            }
            chunkAt += size;
        }
        // Copies are stored, as the next frame goes on changing the same picture and palette. A
        // frame without chunks therefore repeats the previous state.
        out.pictures.push_back(picture);
        out.palettes.push_back(palette);
        // Moves by the frame's stated size rather than to chunkAt, so bytes after the last chunk
        // but inside the frame are passed over.
        position += frameSize;
    }
    return out;
}

}  // namespace flictest
