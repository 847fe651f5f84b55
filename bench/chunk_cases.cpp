// One benchmark per chunk kind and picture size: a file whose every frame holds that chunk,
// stepped through frame after frame. Each delta chunk is built against a black picture, so
// applying it again leaves the same picture and every frame does the same work.
#include "bench/chunk_cases.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/counting_stream.h"
#include "bench/frame_runner.h"
#include "bench/module_reader.h"
#include "bench/registration.h"
#include "host/nelo_attributes.h"
#include "testkit/flic_writer.h"
#include "testkit/served_picture.h"

namespace flicbench {
namespace {

using flictest::Bytes;
using flictest::chunk;
using flictest::FlicFile;
using flictest::Frame;
namespace ChunkType = flictest::ChunkType;

struct Size {
    uint32_t width, height;
};
constexpr Size Sizes[] = {{320, 200}, {640, 480}, {1920, 1080}};

// Bytes that look like a photograph's to no compressor: no runs, no zeros (so that every
// byte of a delta against black is a change).
Bytes noise(size_t count, uint32_t seed)
{
    Bytes out(count);
    uint32_t state = seed * 2654435761u + 1;
    for (auto& byte : out) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(1 + (state >> 24) % 255);
    }
    return out;
}

Bytes twoFrameFile(Size size, const Bytes& frameChunk)
{
    FlicFile file;
    file.width = static_cast<uint16_t>(size.width);
    file.height = static_cast<uint16_t>(size.height);
    file.frames = {Frame{{frameChunk}}, Frame{{frameChunk}}};
    return file.build();
}

std::string sizeName(Size size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

// Checks the picture after open and after one more frame.
std::function<std::string(NeloFileReader&)> pictureIs(Bytes expected)
{
    return [expected](NeloFileReader& reader) -> std::string {
        for (int step = 0; step < 2; ++step) {
            if (step == 1 && reader.advance(1) == 0) return "advance failed";
            if (flictest::servedPicture(reader) != expected) return "decoded picture differs from the one encoded";
        }
        return "";
    };
}

std::function<Baseline()> against(const char* kind, size_t bytes)
{
    const std::string name = kind;
    return [name, bytes] {
        if (name == "memset") return Baseline{"of_memset", memsetWork(bytes), false};
        return Baseline{"of_memcpy", memcpyWork(bytes), false};
    };
}

Bytes longRunPicture(Size size)
{
    Bytes pixels(size_t{size.width} * size.height);
    for (uint32_t row = 0; row < size.height; ++row)
        std::memset(pixels.data() + size_t{row} * size.width, static_cast<int>(row * 7 % 251 + 1), size.width);
    return pixels;
}

// A picture that is black but for `rows` rows of noise spread evenly down it.
Bytes sparsePicture(Size size, uint32_t rows)
{
    Bytes pixels(size_t{size.width} * size.height, 0);
    for (uint32_t i = 1; i <= rows; ++i) {
        const uint32_t row = size.height * i / (rows + 1);
        const Bytes line = noise(size.width, row);
        std::memcpy(pixels.data() + size_t{row} * size.width, line.data(), size.width);
    }
    return pixels;
}

void add(const std::string& name, FrameCase frameCase)
{
    auto shared = std::make_shared<FrameCase>(std::move(frameCase));
    registerTimed(benchmark::RegisterBenchmark(name.c_str(), [shared](benchmark::State& state) { runFrames(state, *shared); }));
}

void addDelta(const std::string& kind, Size size, const Bytes& next, size_t changedBytes)
{
    const Bytes black(next.size(), 0);
    const bool flc = kind == "DeltaFlc";
    const Bytes payload = flc ? flictest::deltaFlcPayload(black, next, size.width, size.height)
                              : flictest::deltaFliPayload(black, next, size.width, size.height);
    FrameCase c;
    c.file = twoFrameFile(size, chunk(flc ? ChunkType::DeltaFlc : ChunkType::DeltaFli, payload));
    c.pictureBytesPerFrame = static_cast<double>(next.size());
    c.check = pictureIs(next);
    c.baseline = against("memcpy", changedBytes);
    add(kind + "/" + sizeName(size), std::move(c));
}

}  // namespace

void registerChunkCases()
{
    for (const Size size : Sizes) {
        // Appended, not "/" + name: GCC 12 at -O3 takes that for an overlapping copy.
        std::string at = "/";
        at += sizeName(size);
        const size_t bytes = size_t{size.width} * size.height;
        const Bytes photo = noise(bytes, 1);

        FrameCase copy;
        copy.file = twoFrameFile(size, chunk(ChunkType::FliCopy, flictest::fliCopyPayload(photo)));
        copy.pictureBytesPerFrame = static_cast<double>(bytes);
        copy.check = pictureIs(photo);
        copy.baseline = against("memcpy", bytes);
        add("FliCopy" + at, std::move(copy));

        const Bytes bands = longRunPicture(size);
        const Bytes longRunFile =
            twoFrameFile(size, chunk(ChunkType::ByteRun, flictest::byteRunPayload(bands, size.width, size.height)));
        FrameCase longRuns;
        longRuns.file = longRunFile;
        longRuns.pictureBytesPerFrame = static_cast<double>(bytes);
        longRuns.check = pictureIs(bands);
        longRuns.baseline = against("memset", bytes);
        add("ByteRun/LongRuns" + at, std::move(longRuns));

        FrameCase literals;
        literals.file = twoFrameFile(size, chunk(ChunkType::ByteRun, flictest::byteRunPayload(photo, size.width, size.height)));
        literals.pictureBytesPerFrame = static_cast<double>(bytes);
        literals.check = pictureIs(photo);
        literals.baseline = against("memcpy", bytes);
        add("ByteRun/Literals" + at, std::move(literals));

        constexpr uint32_t SparseRows = 3;
        for (const char* kind : {"DeltaFli", "DeltaFlc"}) {
            addDelta(std::string(kind) + "/Sparse", size, sparsePicture(size, SparseRows), size_t{SparseRows} * size.width);
            addDelta(std::string(kind) + "/Dense", size, photo, bytes);
        }

        // One changed row, against a whole BYTE_RUN frame of long runs of the same size.
        const Bytes oneRow = sparsePicture(size, 1);
        const Bytes black(bytes, 0);
        FrameCase row;
        row.file = twoFrameFile(size, chunk(ChunkType::DeltaFlc, flictest::deltaFlcPayload(black, oneRow, size.width, size.height)));
        row.pictureBytesPerFrame = static_cast<double>(bytes);
        row.check = pictureIs(oneRow);
        row.baseline = [longRunFile] {
            auto file = std::make_shared<Bytes>(longRunFile);
            auto stream = std::make_shared<CountingStream>(*file);
            std::shared_ptr<NeloFileReader> reader = newReader(*stream);
            reader->open(0);
            return Baseline{"cost_vs_byte_run", [file, stream, reader] { reader->advance(1); }, true};
        };
        add("DeltaFlc/OneRow" + at, std::move(row));

        const Bytes rgb = noise(768, 7);
        FrameCase colours;
        colours.file = twoFrameFile(size, chunk(ChunkType::Color256, flictest::fullPalettePayload(rgb)));
        colours.pictureBytesPerFrame = 768;
        colours.check = [rgb](NeloFileReader& reader) -> std::string {
            if (reader.advance(1) == 0) return "advance failed";
            return flictest::servedColorMap(reader) == rgb ? "" : "decoded palette differs";
        };
        colours.baseline = against("memcpy", 768);
        add("Color256" + at, std::move(colours));

        // An XLAT256 stamp as large as the picture, in every frame but the first.
        const Bytes table = noise(256, 9);
        const Bytes stampChunk = chunk(ChunkType::PStamp, flictest::stampXlatPayload(static_cast<uint16_t>(size.width),
                                                                                     static_cast<uint16_t>(size.height), table));
        FlicFile stampFile;
        stampFile.width = static_cast<uint16_t>(size.width);
        stampFile.height = static_cast<uint16_t>(size.height);
        stampFile.frames = {Frame{{chunk(ChunkType::FliCopy, flictest::fliCopyPayload(photo)), stampChunk}}, Frame{{stampChunk}}};
        stampFile.ring = Frame{{stampChunk}};
        Bytes stamped(bytes);
        for (size_t i = 0; i < bytes; ++i) stamped[i] = table[photo[i]];
        FrameCase stamp;
        stamp.file = stampFile.build();
        stamp.pictureBytesPerFrame = static_cast<double>(bytes);
        stamp.check = [stamped](NeloFileReader& reader) -> std::string {
            if (reader.advance(1) == 0) return "advance failed";
            // Width 0 selects the stamp; asking for more than the picture's width selects the
            // picture again, so the timed steps serve what they served before.
            const uint32_t stampWidth = 0, pictureWidth = UINT32_MAX;
            if (reader.setAttribute(NeloAttribute::ImageWidth, &stampWidth) != 1) return "no stamp";
            const bool same = flictest::servedPicture(reader) == stamped;
            reader.setAttribute(NeloAttribute::ImageWidth, &pictureWidth);
            return same ? "" : "decoded stamp differs";
        };
        stamp.baseline = against("memcpy", bytes);
        add("PStampXlat" + at, std::move(stamp));
    }
}

}  // namespace flicbench
