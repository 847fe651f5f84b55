// A host built outside the project against the installed headers. It loads the installed
// module from the path its build was given, as a host does (dlopen, the two entry points by
// name), decodes a FLIC file up to one frame and writes that frame to stdout as RGB24.
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "nelo_attributes.h"
#include "nelo_file_analyzer.h"
#include "nelo_file_reader.h"
#include "nelo_module.h"
#include "nelo_stream.h"

namespace {

// The whole file in memory.
class MemoryStream final : public NeloStream {
public:
    explicit MemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    // The rewind matters: identify has already read six bytes when the reader opens the same
    // stream, and the header must be read from byte 0.
    int32_t open(int32_t) override
    {
        position_ = 0;
        return 1;
    }
    int32_t resume() override { return 1; }
    // Delivers what is left when less than count remains: with 10 bytes held and the position at
    // 8, a read of 6 copies 2 and answers 2.
    int32_t read(void* destination, int32_t count) override
    {
        // A seek may have left the position past the end; without this test the subtraction below
        // would wrap round to a huge count.
        if (count <= 0 || position_ >= bytes_.size()) return 0;
        const size_t taken = std::min<size_t>(static_cast<size_t>(count), bytes_.size() - position_);
        std::memcpy(destination, bytes_.data() + position_, taken);
        position_ += taken;
        return static_cast<int32_t>(taken);
    }
    // Serves only origin 0, an absolute position. One past the end is accepted, and the next read
    // then answers 0.
    int32_t seek(uint32_t position, int32_t origin) override
    {
        if (origin != 0) return 0;
        position_ = position;
        return 1;
    }
    void suspend() override {}
    // Keeps the bytes, so the stream can be opened again, and closing it twice does no harm.
    int32_t close() override { return 1; }

private:
    std::vector<uint8_t> bytes_;
    size_t position_ = 0;
};

// Answers the exit status, so that main can report and leave in one statement.
int fail(const char* what)
{
    std::fprintf(stderr, "flic-consumer: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) return fail("usage: flic-consumer FILE FRAME");
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) return fail("cannot read the file");
    // The stream is declared ahead of the reader, which keeps a pointer to it and closes it in its
    // destructor; it must therefore be destroyed later.
    MemoryStream stream(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
    // Text that is no number gives 0, which the range test below refuses.
    const int32_t frame = std::atoi(argv[2]);

    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of decoding; RTLD_LOCAL
    // keeps the module's symbols out of later lookups by other libraries.
    void* library = dlopen(FLIC_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return fail(dlerror());
    auto identify = reinterpret_cast<NeloModuleIdentifyFunction>(dlsym(library, NeloModuleIdentifySymbol));
    auto newAnalyzer = reinterpret_cast<NeloNewAnalyzerFunction>(dlsym(library, NeloNewAnalyzerSymbol));
    if (identify == nullptr || newAnalyzer == nullptr) return fail("the module lacks an entry point");
    if (identify(1) == nullptr || std::strcmp(identify(1), "NELO Image File Reader") != 0) return fail("not a file reader module");

    int status = 0;
    {
        // This block ends before dlclose because the destructors of both objects are code inside
        // the module: run after unloading, they would jump into unmapped memory.
        const std::unique_ptr<NeloFileAnalyzer> analyzer(newAnalyzer());
        if (!analyzer || analyzer->identify(&stream, "FLIC") != 2) return fail("not a FLIC file");
        const std::unique_ptr<NeloFileReader> reader(analyzer->createReader(&stream));
        uintptr_t width = 0, height = 0, frames = 0, colorMap = 0;
        if (!reader || reader->open(0) != 1) return fail("the module cannot open the file");
        if (reader->getAttribute(NeloAttribute::ImageWidth, &width) != 1 ||
            reader->getAttribute(NeloAttribute::ImageLength, &height) != 1 ||
            reader->getAttribute(NeloAttribute::FrameCount, &frames) != 1)
            return fail("the module serves no picture");
        // The test against 1 comes first, so that the cast never turns a negative number into a
        // large one.
        if (frame < 1 || static_cast<uintptr_t>(frame) > frames) return fail("no such frame");
        // open has already decoded frame 1, so frame 5 takes advance(4), which answers the number
        // of the frame now shown, 5.
        if (frame > 1 && reader->advance(frame - 1) != frame) return fail("the module cannot step to the frame");
        // Asked for once the wanted frame is decoded, since a frame can bring new colours; the
        // address is used only while the reader lives.
        if (reader->getAttribute(NeloAttribute::ColorMap, &colorMap) != 1) return fail("the module serves no palette");
        std::fprintf(stderr, "%s: %ux%u, %u frames, frame %d from %s\n", argv[1], static_cast<unsigned>(width),
                     static_cast<unsigned>(height), static_cast<unsigned>(frames), frame, FLIC_MODULE);

        const auto* palette = reinterpret_cast<const uint8_t*>(colorMap);
        // One byte a pixel in, three out.
        std::vector<uint8_t> row(width), rgb(3 * width);
        for (uintptr_t y = 0; y < height; ++y) {
            if (reader->readRow(static_cast<int32_t>(y), row.data()) != 1) {
                // Leaves the loop without returning, so that the reader is still closed and the
                // library unloaded.
                status = fail("the module serves no row");
                break;
            }
            // An index picks three palette bytes: index 5 takes bytes 15 to 17.
            for (uintptr_t x = 0; x < width; ++x) std::memcpy(&rgb[3 * x], palette + 3 * row[x], 3);
            std::fwrite(rgb.data(), 1, rgb.size(), stdout);
        }
        reader->close();
    }
    dlclose(library);
    return status;
}
