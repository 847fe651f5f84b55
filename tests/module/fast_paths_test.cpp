// The decoders' fast paths against a plain model of what the exact paths do: records that
// just fit or just miss the buffered input and the picture's end, long packets drawing on
// the spare, and random (also cut-short and crafted) chunks of every delta and run kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <random>
#include <vector>

#include "testkit/flic_writer.h"
#include "testkit/reader_session.h"
#include "tests/module/decode_on_base.h"
#include "tests/module/delta_flc_on_stream.h"

using namespace flictest;

namespace {

// Applies a chunk payload the slow way: every take checked against the payload's end, every
// write clipped to the picture, stopping at the first take that cannot be had.
class Model {
public:
    Model(Bytes& picture, uint32_t width, uint32_t height, const Bytes& payload)
        : picture_(picture), width_(width), height_(height), payload_(payload)
    {
    }

    void deltaFli()
    {
        uint32_t first, rows;
        if (!word(first) || !word(rows)) return;
        for (uint32_t record = 0; record < rows; ++record) {
            const uint64_t row = uint64_t{first} + record;
            if (row >= height_) return;
            uint32_t packets;
            if (!byte(packets)) return;
            uint64_t at = row * width_;
            for (uint32_t p = 0; p < packets; ++p) {
                uint32_t skip, count;
                if (!byte(skip) || !byte(count)) return;
                at += skip;
                if (count < 0x80) {
                    if (!literal(at, count)) return;
                } else {
                    uint32_t value;
                    if (!byte(value)) return;
                    for (uint32_t i = 0; i < 0x100 - count; ++i) put(at++, value);
                }
            }
        }
    }

    void deltaFlc()
    {
        uint32_t groups;
        if (!word(groups)) return;
        uint64_t row = 0;
        for (uint32_t group = 0; group < groups; ++group, ++row) {
            if (row >= height_) return;
            uint32_t w;
            for (;;) {
                if (!word(w)) return;
                if ((w & 0xC000) == 0xC000) {
                    row += 0x10000u - w;
                    if (row >= height_) return;
                } else if ((w & 0xC000) == 0x8000) {
                    if (width_ != 0) put(row * width_ + width_ - 1, w & 0xFF);
                } else {
                    break;
                }
            }
            uint64_t at = row * width_;
            for (uint32_t p = 0; p < w; ++p) {
                uint32_t skip, count;
                if (!byte(skip) || !byte(count)) return;
                at += skip;
                if (count < 0x80) {
                    if (!literal(at, 2 * count)) return;
                } else {
                    uint32_t a, b;
                    if (!byte(a) || !byte(b)) return;
                    for (uint32_t i = 0; i < 0x100 - count; ++i) {
                        put(at++, a);
                        put(at++, b);
                    }
                }
            }
        }
    }

    void byteRun()
    {
        for (uint32_t row = 0; row < height_; ++row) {
            uint32_t ignored;
            if (!byte(ignored)) return;
            const uint64_t start = uint64_t{row} * width_;
            for (uint32_t column = 0; column < width_;) {
                uint32_t count;
                if (!byte(count)) return;
                if (count < 0x80) {
                    uint32_t value;
                    if (!byte(value)) return;
                    for (uint32_t i = 0; i < count; ++i) put(start + column + i, value);
                    column += count;
                } else {
                    uint64_t at = start + column;
                    if (!literal(at, 0x100 - count)) return;
                    column += 0x100 - count;
                }
            }
        }
    }

private:
    bool byte(uint32_t& value)
    {
        if (at_ >= payload_.size()) return false;
        value = payload_[at_++];
        return true;
    }
    bool word(uint32_t& value)
    {
        if (payload_.size() - at_ < 2) return false;
        value = payload_[at_] | payload_[at_ + 1] << 8;
        at_ += 2;
        return true;
    }
    // A literal cut short is not written.
    bool literal(uint64_t& at, uint32_t count)
    {
        if (payload_.size() - at_ < count) return false;
        for (uint32_t i = 0; i < count; ++i) put(at++, payload_[at_ + i]);
        at_ += count;
        return true;
    }
    void put(uint64_t at, uint32_t value)
    {
        if (at < picture_.size()) picture_[at] = static_cast<uint8_t>(value);
    }

    Bytes& picture_;
    uint32_t width_, height_;
    const Bytes& payload_;
    size_t at_ = 0;
};

// The module's picture after frame 1 drew the base picture and then one chunk of the payload.
Bytes moduleDecode(uint32_t width, uint32_t height, uint16_t type, const Bytes& payload, uint32_t padding)
{
    // Padding after the data is part of the chunk: it widens what the decoder finds buffered.
    Bytes padded = payload;
    padded.resize(payload.size() + padding, 0);
    return decodeOnBase(width, height, {chunk(type, padded)});
}

Bytes modelDecode(uint32_t width, uint32_t height, uint16_t type, const Bytes& payload)
{
    Bytes picture = basePicture(width, height);
    Model model(picture, width, height, payload);
    if (type == ChunkType::DeltaFli) model.deltaFli();
    if (type == ChunkType::DeltaFlc) model.deltaFlc();
    if (type == ChunkType::ByteRun) model.byteRun();
    return picture;
}

// Counts and skips as real files have them, with now and then a long packet.
struct PacketMaker {
    std::mt19937 random;
    uint32_t longOneIn = 8;

    uint8_t skip() { return static_cast<uint8_t>(random() % 4 == 0 ? random() % 256 : random() % 12); }
    uint32_t length(uint32_t longest) { return random() % longOneIn == 0 ? 1 + random() % longest : random() % 17; }
    uint8_t value() { return static_cast<uint8_t>(random()); }
};

// A DELTA_FLI record: packets of literals and runs, each at most 16 bytes unless long.
void fliRecord(Bytes& out, PacketMaker& make, uint32_t packets)
{
    put8(out, static_cast<uint8_t>(packets));
    for (uint32_t p = 0; p < packets; ++p) {
        put8(out, make.skip());
        if (make.random() % 2 == 0) {
            const uint32_t n = make.length(127);
            put8(out, static_cast<uint8_t>(n));
            for (uint32_t i = 0; i < n; ++i) put8(out, make.value());
        } else {
            const uint32_t n = std::max(1u, make.length(128));
            put8(out, static_cast<uint8_t>(0x100 - n));
            put8(out, make.value());
        }
    }
}

// `lastBytes` more last-byte words before the packet count, that a group's words may run past
// a buffer's end.
void flcGroup(Bytes& out, PacketMaker& make, uint32_t packets, uint32_t lastBytes = 0)
{
    if (make.random() % 5 == 0) put16(out, static_cast<uint16_t>(0x10000 - 1 - make.random() % 3));  // row skip
    if (make.random() % 5 == 0) put16(out, static_cast<uint16_t>(0x8000 | make.value()));            // last byte
    for (uint32_t i = 0; i < lastBytes; ++i) put16(out, static_cast<uint16_t>(0x8000 | make.value()));
    put16(out, static_cast<uint16_t>(packets));
    for (uint32_t p = 0; p < packets; ++p) {
        put8(out, make.skip());
        if (make.random() % 2 == 0) {
            const uint32_t n = make.length(127) / 2;
            put8(out, static_cast<uint8_t>(n));
            for (uint32_t i = 0; i < 2 * n; ++i) put8(out, make.value());
        } else {
            const uint32_t n = std::max(1u, make.length(128) / 2);
            put8(out, static_cast<uint8_t>(0x100 - n));
            put8(out, make.value());
            put8(out, make.value());
        }
    }
}

// Rows of BYTE_RUN packets that may run past the row's end, with zero-count packets.
Bytes byteRunRows(PacketMaker& make, uint32_t width, uint32_t height)
{
    Bytes out;
    for (uint32_t row = 0; row < height; ++row) {
        put8(out, 0);
        for (uint32_t column = 0; column < width;) {
            const bool literal = make.random() % 2 == 0;
            const uint32_t n = make.length(literal ? 128 : 127);
            if (literal || n == 0) {
                put8(out, static_cast<uint8_t>(n == 0 ? 0x100 - 1 : 0x100 - n));
                for (uint32_t i = 0; i < std::max(1u, n); ++i) put8(out, make.value());
                column += std::max(1u, n);
            } else {
                // A long run split at 127, as writers emit them, now and then.
                const uint32_t pieces = n == 127 && make.random() % 2 == 0 ? 3 : 1;
                const uint8_t value = make.value();
                for (uint32_t i = 0; i < pieces; ++i) {
                    put8(out, static_cast<uint8_t>(n));
                    put8(out, value);
                }
                column += n * pieces;
                if (make.random() % 7 == 0) {
                    put8(out, 0);
                    put8(out, value);
                }
            }
        }
    }
    return out;
}

struct Shape {
    uint32_t width, height;
};

}  // namespace

// A record whose worst case just fits or just misses the bytes buffered: the chunk's padding
// moves its end past the last record one byte at a time.
TEST(FastPaths, LastRecordAtEveryDistanceFromTheChunkEnd)
{
    for (const uint16_t type : {ChunkType::DeltaFli, ChunkType::DeltaFlc}) {
        for (const uint32_t packets : {1u, 3u, 12u}) {
            PacketMaker make{std::mt19937(packets), 4};
            Bytes payload;
            if (type == ChunkType::DeltaFli) {
                put16(payload, 1);
                put16(payload, 2);
                fliRecord(payload, make, 2);
                fliRecord(payload, make, packets);
            } else {
                put16(payload, 2);
                flcGroup(payload, make, 2);
                flcGroup(payload, make, packets);
            }
            const Bytes expected = modelDecode(400, 8, type, payload);
            for (uint32_t padding = 0; padding <= 18 * packets + 20; ++padding)
                ASSERT_EQ(moduleDecode(400, 8, type, payload, padding), expected)
                    << "type " << type << ", " << packets << " packets, padding " << padding;
        }
    }
}

// Literals and runs of every length the fast path stores from both ends or in a loop, two to a
// record (or group), over old pixels that show any byte written wrongly.
TEST(FastPaths, LongPacketsOfEveryLength)
{
    constexpr uint32_t Width = 600, Height = 2;
    for (const uint16_t type : {ChunkType::DeltaFli, ChunkType::DeltaFlc}) {
        const bool fli = type == ChunkType::DeltaFli;
        for (uint32_t count = fli ? 14 : 7; count <= (fli ? 128u : 127u); ++count) {
            Bytes payload;
            if (fli) {
                put16(payload, 0);
                put16(payload, 2);
            } else {
                put16(payload, 2);
            }
            for (uint32_t record = 0; record < 2; ++record) {
                fli ? put8(payload, 2) : put16(payload, 2);
                // A literal (of 127 at most in DELTA_FLI), then a run, each after a skip.
                const uint32_t literal = fli ? std::min(count, 127u) : count;
                put8(payload, 3);
                put8(payload, static_cast<uint8_t>(literal));
                for (uint32_t i = 0; i < (fli ? literal : 2 * literal); ++i) put8(payload, static_cast<uint8_t>(i * 7 + count));
                put8(payload, 5);
                put8(payload, static_cast<uint8_t>(0x100 - count));
                put8(payload, static_cast<uint8_t>(count));
                if (!fli) put8(payload, static_cast<uint8_t>(count + 1));
            }
            ASSERT_EQ(moduleDecode(Width, Height, type, payload, 0), modelDecode(Width, Height, type, payload))
                << "type " << type << ", count " << count;
        }
    }
}

// A record at every row near the bottom: its worst case fits the picture, then does not.
TEST(FastPaths, RecordsAtEveryRowNearThePictureEnd)
{
    constexpr uint32_t Width = 100, Height = 40;
    for (const uint16_t type : {ChunkType::DeltaFli, ChunkType::DeltaFlc}) {
        for (uint32_t row = Height - 30; row < Height; ++row) {
            PacketMaker make{std::mt19937(row), 3};
            Bytes payload;
            if (type == ChunkType::DeltaFli) {
                put16(payload, static_cast<uint16_t>(row));
                put16(payload, 1);
                fliRecord(payload, make, 8);
            } else {
                put16(payload, 1);
                if (row != 0) put16(payload, static_cast<uint16_t>(0x10000 - row));
                flcGroup(payload, make, 8);
            }
            ASSERT_EQ(moduleDecode(Width, Height, type, payload, 0), modelDecode(Width, Height, type, payload))
                << "type " << type << ", row " << row;
        }
    }
}

// BYTE_RUN rows at the end of the buffered input: the chunk's padding moves its end past the
// last rows one byte at a time, so that each of their packets in turn is the first whose
// worst case (a literal of 128) is not buffered; and the data cut short at every byte of
// those rows, where a packet cut is left unwritten.
TEST(FastPaths, ByteRunRowsAtEveryDistanceFromTheChunkEnd)
{
    constexpr uint32_t Width = 150, Height = 8;
    for (const uint32_t longOneIn : {2u, 6u}) {
        PacketMaker make{std::mt19937(longOneIn), longOneIn};
        const Bytes payload = byteRunRows(make, Width, Height);
        for (uint32_t padding = 0; padding <= 140; ++padding) {
            // Zeros after the data are data to both: they only move the chunk's end.
            Bytes padded = payload;
            padded.resize(payload.size() + padding, 0);
            ASSERT_EQ(moduleDecode(Width, Height, ChunkType::ByteRun, padded, 0),
                      modelDecode(Width, Height, ChunkType::ByteRun, padded))
                << "long one in " << longOneIn << ", padding " << padding;
        }
        for (size_t cut = payload.size() > 400 ? payload.size() - 400 : 0; cut < payload.size(); ++cut) {
            const Bytes part(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(cut));
            ASSERT_EQ(moduleDecode(Width, Height, ChunkType::ByteRun, part, 0), modelDecode(Width, Height, ChunkType::ByteRun, part))
                << "long one in " << longOneIn << ", cut at " << cut << " of " << payload.size();
        }
    }
}

// BYTE_RUN rows each ending in a literal of 128 from its last column: the longest write a
// packet can make past its row.
Bytes byteRunRowsEndingLongest(uint32_t width, uint32_t height)
{
    Bytes out;
    for (uint32_t row = 0; row < height; ++row) {
        put8(out, 0);
        for (uint32_t column = 0; column + 1 < width;) {
            const uint32_t n = std::min(width - 1 - column, 128u);
            put8(out, static_cast<uint8_t>(0x100 - n));
            for (uint32_t i = 0; i < n; ++i) put8(out, static_cast<uint8_t>(row + column + i));
            column += n;
        }
        put8(out, 0x80);
        for (uint32_t i = 0; i < 128; ++i) put8(out, static_cast<uint8_t>(0xC0 + row + i));
    }
    return out;
}

// BYTE_RUN rows of long runs split at 127, as writers emit them: chains of pieces of one
// value, broken now and then by a zero-count piece or a piece of another value, and chains
// that run past the row's end.
Bytes byteRunSplitRuns(uint32_t width, uint32_t height)
{
    Bytes out;
    for (uint32_t row = 0; row < height; ++row) {
        put8(out, 0);
        for (uint32_t column = 0, chain = row; column < width; ++chain) {
            const uint8_t value = static_cast<uint8_t>(0x30 + chain * 5);
            for (uint32_t piece = 0; piece <= chain % 4; ++piece) {
                put8(out, 127);
                put8(out, value);
                column += 127;
                if (chain % 3 == 0 && piece == 0) {
                    put8(out, 0);
                    put8(out, value);
                }
            }
            const uint32_t rest = (chain * 37 + row) % 127;
            put8(out, static_cast<uint8_t>(rest));
            put8(out, static_cast<uint8_t>(chain % 5 == 0 ? value + 1 : value));
            column += rest;
        }
    }
    return out;
}

// Split runs merged on the fast path, at every distance from the end of the buffered input.
TEST(FastPaths, ByteRunSplitRunsAtEveryDistanceFromTheChunkEnd)
{
    for (const uint32_t width : {100u, 127u, 128u, 200u, 254u, 255u, 381u, 640u}) {
        const uint32_t height = 5;
        const Bytes payload = byteRunSplitRuns(width, height);
        for (uint32_t extra = 0; extra <= 12; ++extra) {
            Bytes padded = payload;
            padded.resize(payload.size() + extra, 0);
            ASSERT_EQ(moduleDecode(width, height, ChunkType::ByteRun, padded, 0),
                      modelDecode(width, height, ChunkType::ByteRun, padded))
                << "width " << width << ", padding " << extra;
        }
        // Cut by the chunk's declared size, the rest of the data following it in the frame:
        // a piece just past the chunk's end is not merged.
        for (size_t cut = payload.size() > 40 ? payload.size() - 40 : 0; cut < payload.size(); ++cut) {
            const Bytes part(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(cut));
            ASSERT_EQ(decodeOnBase(width, height, {chunk(ChunkType::ByteRun, payload, static_cast<uint32_t>(6 + cut))}),
                      modelDecode(width, height, ChunkType::ByteRun, part))
                << "width " << width << ", cut at " << cut << " of " << payload.size();
        }
    }
}

// A run of 127 followed by a literal of 128 (count byte 0x80) whose first byte is the run's
// value: an encoder that splits runs at 127 writes exactly this. The literal is not a piece
// of the run, wherever the row and the buffered input put it.
TEST(FastPaths, ByteRunLiteralOf128AfterARunOf127)
{
    for (const uint32_t width : {255u, 300u, 640u}) {
        Bytes payload;
        for (uint32_t row = 0; row < 3; ++row) {
            put8(payload, 0);
            put8(payload, 127);
            put8(payload, 0x44);
            put8(payload, 0x80);
            for (uint32_t i = 0; i < 128; ++i) put8(payload, static_cast<uint8_t>(i == 0 ? 0x44 : 0x90 + i));
            for (uint32_t column = 255; column < width;) {
                const uint32_t n = std::min(width - column, 127u);
                put8(payload, static_cast<uint8_t>(n));
                put8(payload, static_cast<uint8_t>(row + column));
                column += n;
            }
        }
        for (uint32_t padding : {0u, 200u})
            ASSERT_EQ(moduleDecode(width, 3, ChunkType::ByteRun, payload, padding), modelDecode(width, 3, ChunkType::ByteRun, payload))
                << "width " << width << ", padding " << padding;
    }
}

// BYTE_RUN pictures whose rows are about as long as a packet's longest write (128 bytes):
// the rows near the bottom, where a long packet could pass the picture's end, and the rows
// above them, where it can only pass the row's.
TEST(FastPaths, ByteRunRowsNearThePictureEnd)
{
    for (const uint32_t width : {1u, 2u, 5u, 63u, 64u, 127u, 128u, 129u, 255u, 256u, 300u}) {
        for (const uint32_t height : {1u, 2u, 3u, 5u}) {
            const Bytes longest = byteRunRowsEndingLongest(width, height);
            ASSERT_EQ(moduleDecode(width, height, ChunkType::ByteRun, longest, 0),
                      modelDecode(width, height, ChunkType::ByteRun, longest))
                << width << "x" << height << ", each row ending in a literal of 128";
            for (uint32_t seed = 0; seed < 6; ++seed) {
                PacketMaker make{std::mt19937(seed), 2};
                Bytes payload = byteRunRows(make, width, height);
                payload.resize(payload.size() + seed * 40, 0);
                ASSERT_EQ(moduleDecode(width, height, ChunkType::ByteRun, payload, 0),
                          modelDecode(width, height, ChunkType::ByteRun, payload))
                    << width << "x" << height << ", seed " << seed;
            }
        }
    }
}

// A BLACK after a BYTE_RUN clears all it drew, also when the BYTE_RUN was cut short: the fast
// path notes what it wrote once, as far as its last packet could reach.
TEST(FastPaths, ByteRunCutShortThenBlackLeavesNothing)
{
    constexpr uint32_t Width = 200, Height = 30;
    const Bytes black = chunk(ChunkType::Black, {});
    for (uint32_t seed = 0; seed < 8; ++seed) {
        PacketMaker make{std::mt19937(seed), 3};
        Bytes payload = byteRunRows(make, Width, Height);
        payload.resize(payload.size() * (seed + 1) / 9);
        Bytes expected(Width * Height, 0);
        Model(expected, Width, Height, payload).byteRun();
        ASSERT_EQ(decodeOnBase(Width, Height, {black, chunk(ChunkType::ByteRun, payload)}), expected) << "seed " << seed;
        ASSERT_EQ(decodeOnBase(Width, Height, {black, chunk(ChunkType::ByteRun, payload), black}), Bytes(Width * Height, 0))
            << "seed " << seed;
    }
}

struct RandomCase {
    const char* name;
    friend void PrintTo(const RandomCase& c, std::ostream* os) { *os << c.name; }
    uint16_t type;
    Shape shape;
    uint32_t packets;  // most per record or group
    uint32_t longOneIn;
};

class RandomChunks : public ::testing::TestWithParam<RandomCase> {};

// Random chunks, whole and cut short at random places, decode as the model says.
TEST_P(RandomChunks, DecodeAsTheExactPathsDo)
{
    const RandomCase& c = GetParam();
    for (uint32_t seed = 0; seed < 40; ++seed) {
        PacketMaker make{std::mt19937(seed), c.longOneIn};
        Bytes payload;
        if (c.type == ChunkType::ByteRun) {
            payload = byteRunRows(make, c.shape.width, c.shape.height);
        } else if (c.type == ChunkType::DeltaFli) {
            const uint32_t rows = c.shape.height;
            put16(payload, static_cast<uint16_t>(make.random() % 3));
            put16(payload, static_cast<uint16_t>(rows));
            for (uint32_t r = 0; r < rows; ++r) fliRecord(payload, make, make.random() % (c.packets + 1));
        } else {
            put16(payload, static_cast<uint16_t>(c.shape.height));
            for (uint32_t r = 0; r < c.shape.height; ++r) flcGroup(payload, make, make.random() % (c.packets + 1));
        }
        const size_t cut = seed % 2 == 0 ? payload.size() : make.random() % (payload.size() + 1);
        // Zeros after the cut are data to both: they only move the chunk's end.
        Bytes chunkData(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(cut));
        chunkData.resize(cut + seed % 3 * 9, 0);
        ASSERT_EQ(moduleDecode(c.shape.width, c.shape.height, c.type, chunkData, 0),
                  modelDecode(c.shape.width, c.shape.height, c.type, chunkData))
            << "seed " << seed << ", cut at " << cut << " of " << payload.size();
    }
}

// The fast paths note what they write as changed, so that a BLACK after them clears it all:
// groups whose long skips reach further down than the groups after them included.
TEST_P(RandomChunks, ABlackAfterThemClearsAllTheyWrote)
{
    const RandomCase& c = GetParam();
    const Bytes zeros(size_t{c.shape.width} * c.shape.height, 0);
    for (uint32_t seed = 0; seed < 10; ++seed) {
        PacketMaker make{std::mt19937(seed), c.longOneIn};
        Bytes payload;
        if (c.type == ChunkType::ByteRun) {
            payload = byteRunRows(make, c.shape.width, c.shape.height);
        } else if (c.type == ChunkType::DeltaFli) {
            put16(payload, 0);
            put16(payload, static_cast<uint16_t>(c.shape.height));
            for (uint32_t r = 0; r < c.shape.height; ++r) fliRecord(payload, make, make.random() % (c.packets + 1));
        } else {
            put16(payload, static_cast<uint16_t>(c.shape.height));
            for (uint32_t r = 0; r < c.shape.height; ++r) flcGroup(payload, make, make.random() % (c.packets + 1));
        }
        FlicFile file;
        file.width = static_cast<uint16_t>(c.shape.width);
        file.height = static_cast<uint16_t>(c.shape.height);
        file.frames.push_back(Frame{{chunk(c.type, payload)}});
        file.frames.push_back(Frame{{chunk(ChunkType::Black, {})}});
        ReaderSession s(file.build());
        ASSERT_EQ(s.r().open(0), 1);
        ASSERT_NE(s.picture(), zeros) << "seed " << seed << ": the chunk drew nothing";
        ASSERT_EQ(s.r().advance(1), 2);
        ASSERT_EQ(s.picture(), zeros) << "seed " << seed;
    }
}

// A group whose skips reach rows further down than the short group after it: the changed
// span still ends where the first one's writes did.
TEST(FastPaths, ABlackClearsAGroupReachingPastTheNextOne)
{
    constexpr uint16_t Width = 300, Height = 10;
    Bytes payload;
    put16(payload, 2);
    put16(payload, 4);
    for (int p = 0; p < 4; ++p) payload.insert(payload.end(), {255, 1, 7, 7});  // reaches row 3
    put16(payload, 1);
    payload.insert(payload.end(), {0, 1, 9, 9});
    payload.resize(payload.size() + 100, 0);  // that the worst case of both is held
    FlicFile file;
    file.width = Width;
    file.height = Height;
    file.frames.push_back(Frame{{chunk(ChunkType::DeltaFlc, payload)}});
    file.frames.push_back(Frame{{chunk(ChunkType::Black, {})}});
    ReaderSession s(file.build());
    ASSERT_EQ(s.r().open(0), 1);
    ASSERT_EQ(s.picture()[4 * 255 + 3 * 2 + 1], 7);
    ASSERT_EQ(s.r().advance(1), 2);
    EXPECT_EQ(s.picture(), Bytes(size_t{Width} * Height, 0));
}

INSTANTIATE_TEST_SUITE_P(Cases, RandomChunks,
                         ::testing::Values(RandomCase{"DeltaFliShortPackets", ChunkType::DeltaFli, {320, 40}, 40, 1000},
                                           RandomCase{"DeltaFliLongPackets", ChunkType::DeltaFli, {320, 40}, 30, 3},
                                           RandomCase{"DeltaFliManyPacketsPerRecord", ChunkType::DeltaFli, {640, 30}, 255, 8},
                                           RandomCase{"DeltaFliNarrow", ChunkType::DeltaFli, {17, 60}, 6, 5},
                                           RandomCase{"DeltaFlcShortPackets", ChunkType::DeltaFlc, {320, 40}, 40, 1000},
                                           RandomCase{"DeltaFlcLongPackets", ChunkType::DeltaFlc, {320, 40}, 30, 3},
                                           RandomCase{"DeltaFlcManyPacketsPerGroup", ChunkType::DeltaFlc, {640, 30}, 255, 8},
                                           RandomCase{"DeltaFlcNarrow", ChunkType::DeltaFlc, {17, 60}, 6, 5},
                                           RandomCase{"ByteRunShortPackets", ChunkType::ByteRun, {320, 30}, 0, 1000},
                                           RandomCase{"ByteRunLongPackets", ChunkType::ByteRun, {320, 30}, 0, 2},
                                           RandomCase{"ByteRunNarrow", ChunkType::ByteRun, {5, 50}, 0, 4},
                                           RandomCase{"ByteRunWide", ChunkType::ByteRun, {3000, 6}, 0, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// A chunk cut short by its declared size, with the rest of its data after it in the frame as
// the next chunk and more chunks behind that: the bytes past its end are buffered with its
// own, and the decoder reads none of them, on any of its paths. Packets that each take their
// worst case from the input (literals of 16 in the deltas, of 128 in BYTE_RUN) leave no
// slack that could hide a byte read past the end; the next chunk's first byte, 0x90, would
// change a pixel wherever it were read. Pictures 2048 or more wide refill at every row start,
// moving the bytes past the chunk along with its own.
struct CutCase {
    const char* name;
    uint16_t type;
    Shape shape;
    std::function<Bytes(PacketMaker&)> payload;
};

// Records (or groups) of `packets` literals of `length` bytes (even), each after a skip of 1.
Bytes worstCaseDeltas(uint16_t type, Shape shape, uint32_t packets, uint32_t length)
{
    Bytes payload;
    if (type == ChunkType::DeltaFli) {
        put16(payload, 0);
        put16(payload, static_cast<uint16_t>(shape.height));
    } else {
        put16(payload, static_cast<uint16_t>(shape.height));
    }
    for (uint32_t row = 0; row < shape.height; ++row) {
        type == ChunkType::DeltaFli ? put8(payload, static_cast<uint8_t>(packets)) : put16(payload, static_cast<uint16_t>(packets));
        for (uint32_t p = 0; p < packets; ++p) {
            put8(payload, 1);
            put8(payload, static_cast<uint8_t>(type == ChunkType::DeltaFli ? length : length / 2));
            for (uint32_t i = 0; i < length; ++i) put8(payload, static_cast<uint8_t>(row * 31 + p * 5 + i));
        }
    }
    return payload;
}

Bytes randomDeltas(uint16_t type, Shape shape, uint32_t packets, PacketMaker& make)
{
    Bytes payload;
    if (type == ChunkType::DeltaFli) {
        put16(payload, 0);
        put16(payload, static_cast<uint16_t>(shape.height));
        for (uint32_t r = 0; r < shape.height; ++r) fliRecord(payload, make, make.random() % (packets + 1));
    } else {
        put16(payload, static_cast<uint16_t>(shape.height));
        for (uint32_t r = 0; r < shape.height; ++r) flcGroup(payload, make, make.random() % (packets + 1), r % 3);
    }
    return payload;
}

TEST(FastPaths, CutShortChunksFollowedByMoreDecodeOnlyTheirOwnBytes)
{
    constexpr Shape Small{320, 40}, Wide{2100, 6};
    const auto random = [](uint16_t type, Shape shape, uint32_t packets) {
        return [=](PacketMaker& make) { return randomDeltas(type, shape, packets, make); };
    };
    const auto worst = [](uint16_t type, Shape shape, uint32_t packets, uint32_t length) {
        return [=](PacketMaker&) { return worstCaseDeltas(type, shape, packets, length); };
    };
    const CutCase cases[] = {
        {"DeltaFli", ChunkType::DeltaFli, Small, random(ChunkType::DeltaFli, Small, 30)},
        {"DeltaFliWide", ChunkType::DeltaFli, Wide, random(ChunkType::DeltaFli, Wide, 60)},
        {"DeltaFliWorstCase", ChunkType::DeltaFli, Small, worst(ChunkType::DeltaFli, Small, 3, 16)},
        {"DeltaFliLongLiterals", ChunkType::DeltaFli, Small, worst(ChunkType::DeltaFli, Small, 3, 40)},
        {"DeltaFlc", ChunkType::DeltaFlc, Small, random(ChunkType::DeltaFlc, Small, 30)},
        {"DeltaFlcWide", ChunkType::DeltaFlc, Wide, random(ChunkType::DeltaFlc, Wide, 60)},
        {"DeltaFlcWorstCase", ChunkType::DeltaFlc, Small, worst(ChunkType::DeltaFlc, Small, 3, 16)},
        {"DeltaFlcLongLiterals", ChunkType::DeltaFlc, Small, worst(ChunkType::DeltaFlc, Small, 3, 40)},
        {"ByteRun", ChunkType::ByteRun, {320, 30}, [](PacketMaker& make) { return byteRunRows(make, 320, 30); }},
        {"ByteRunWide", ChunkType::ByteRun, Wide, [](PacketMaker& make) { return byteRunRows(make, 2100, 6); }},
        {"ByteRunLongest", ChunkType::ByteRun, {300, 8}, [](PacketMaker&) { return byteRunRowsEndingLongest(300, 8); }},
    };
    const Bytes next = chunk(5, Bytes(0x190 - 6, 0x5A));  // its size begins with 0x90
    const Bytes filler = chunk(5, Bytes(9000, 0x5A));
    for (const CutCase& c : cases) {
        for (uint32_t seed = 0; seed < 3; ++seed) {
            PacketMaker make{std::mt19937(seed), 4};
            const Bytes payload = c.payload(make);
            // Cuts at every byte near the start and the end, and spread between.
            std::vector<size_t> cuts;
            for (size_t cut = 0; cut <= payload.size(); ++cut)
                if (cut < 40 || payload.size() - cut < 300 || cut % 7 == 0) cuts.push_back(cut);
            for (const size_t cut : cuts) {
                const Bytes part(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(cut));
                const Bytes rest(payload.begin() + static_cast<std::ptrdiff_t>(cut), payload.end());
                ASSERT_EQ(decodeOnBase(c.shape.width, c.shape.height, {chunk(c.type, part), next, chunk(5, rest), filler}),
                          modelDecode(c.shape.width, c.shape.height, c.type, part))
                    << c.name << ", seed " << seed << ", cut at " << cut << " of " << payload.size();
            }
        }
    }
}

namespace {

struct StreamCase {
    const char* name;
    friend void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }
    Shape shape;
    uint32_t packets;  // most per group
    uint32_t longOneIn;
    uint32_t trailer;        // bytes in the stream after the chunk
    bool streamEndsEarly;    // the stream holds less than the chunk's size says
    uint32_t reads;          // at least this many stream reads, so that refills are tried
    uint32_t lastBytes = 0;  // last-byte words in every group
};

class DeltaFlcStream : public ::testing::TestWithParam<StreamCase> {};

// Chunks several buffers long: the fast path over groups reads the stream exactly when and
// for what the checked decoder does, refills at row starts and reads within a group alike.
TEST_P(DeltaFlcStream, ReadsAsTheCheckedTakesDo)
{
    const StreamCase& c = GetParam();
    for (uint32_t seed = 0; seed < 12; ++seed) {
        PacketMaker make{std::mt19937(seed), c.longOneIn};
        Bytes payload;
        put16(payload, static_cast<uint16_t>(c.shape.height));
        for (uint32_t r = 0; r < c.shape.height; ++r) flcGroup(payload, make, make.random() % (c.packets + 1), c.lastBytes);
        const auto chunkSize = static_cast<uint32_t>(payload.size());
        Bytes data = payload;
        if (c.streamEndsEarly) data.resize(make.random() % (payload.size() + 1));
        data.resize(data.size() + c.trailer, 0x5A);
        const Bytes base = basePicture(c.shape.width, c.shape.height);
        const StreamRun fast = deltaFlcOnStream(data, chunkSize, base, c.shape.width, c.shape.height, false);
        const StreamRun checked = deltaFlcOnStream(data, chunkSize, base, c.shape.width, c.shape.height, true);
        ASSERT_GE(checked.log.size(), c.reads) << "seed " << seed;
        ASSERT_EQ(fast.log, checked.log) << "seed " << seed;
        ASSERT_EQ(fast.picture, checked.picture) << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DeltaFlcStream,
                         ::testing::Values(StreamCase{"ShortPackets", {320, 200}, 40, 1000, 0, false, 3},
                                           StreamCase{"LongPackets", {320, 120}, 30, 3, 0, false, 3},
                                           StreamCase{"BytesAfterTheChunk", {320, 120}, 30, 6, 5000, false, 3},
                                           StreamCase{"StreamEndsInTheChunk", {320, 200}, 30, 6, 0, true, 1},
                                           StreamCase{"NarrowRows", {17, 900}, 6, 5, 100, false, 3},
                                           StreamCase{"RowsNearHalfTheBuffer", {1900, 40}, 200, 8, 0, false, 3},
                                           StreamCase{"WordsPastTheBuffer", {2, 1500}, 3, 5, 0, false, 3, 9}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
