/*
 * Loads the built module, has its analyzer make a reader over an in-memory copy of the file, and
 * turns the palette indices it serves into RGB. The stamp is asked for first, then the reader is
 * set back to full width and stepped through the frames in order. Size and palette are read again
 * for each picture, because they belong to the reader's current state. The module must stay loaded
 * until the reader and analyzer are destroyed.
 */
#include "flictool/tests/module_frames.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>

#include "host/nelo_attributes.h"
#include "host/nelo_file_analyzer.h"
#include "host/nelo_file_reader.h"
#include "host/nelo_module.h"
#include "testkit/memory_stream.h"

namespace flictooltest {

namespace {

// A refused attribute marks the test failed but does not stop it; the value starts at 0.
uint32_t number(NeloFileReader& reader, uint32_t id)
{
    uintptr_t value = 0;
    EXPECT_EQ(reader.getAttribute(id, &value), 1) << "attribute " << id;
    return static_cast<uint32_t>(value);
}

Rgb servedPicture(NeloFileReader& reader, size_t paletteBytes)
{
    const uint32_t width = number(reader, NeloAttribute::ImageWidth);
    const uint32_t height = number(reader, NeloAttribute::ImageLength);
    uintptr_t address = 0;
    EXPECT_EQ(reader.getAttribute(NeloAttribute::ColorMap, &address), 1);
    const auto* palette = reinterpret_cast<const uint8_t*>(address);
    std::vector<uint8_t> row(width);
    Rgb rgb;
    rgb.reserve(size_t{width} * height * 3);
    for (uint32_t y = 0; y < height; ++y) {
        reader.readRow(static_cast<int32_t>(y), row.data());
        for (const uint8_t index : row) {
            for (size_t c = 0; c < 3; ++c) {
                // Indices beyond the given palette length become black instead of being looked up.
                // With 648 bytes, index 215 reads bytes 645 to 647 and index 216 gives 0.
                const size_t at = size_t{index} * 3 + c;
                rgb.push_back(at < paletteBytes ? palette[at] : 0);
            }
        }
    }
    return rgb;
}

struct ModuleHandle {
    ModuleHandle() : handle(dlopen(FLIC_MODULE_PATH, RTLD_NOW | RTLD_LOCAL)) {}
    ~ModuleHandle()
    {
        if (handle != nullptr) dlclose(handle);
    }
    // A copy would close the same handle a second time.
    ModuleHandle(const ModuleHandle&) = delete;
    ModuleHandle& operator=(const ModuleHandle&) = delete;
    void* handle;
};

}  // namespace

ModuleFrames moduleFrames(const flictest::Bytes& file)
{
    ModuleFrames result;
    // Declared before the analyzer and reader so that it is destroyed after them: their code lives
    // in the module.
    const ModuleHandle module;
    if (module.handle == nullptr) {
        ADD_FAILURE() << dlerror();
        return result;
    }
    auto newAnalyzer = reinterpret_cast<NeloNewAnalyzerFunction>(dlsym(module.handle, NeloNewAnalyzerSymbol));
    std::unique_ptr<NeloFileAnalyzer> analyzer(newAnalyzer());
    flictest::MemoryStream stream(file);
    {
        std::unique_ptr<NeloFileReader> reader(analyzer->createReader(&stream));
        if (reader->open(0) != 1) {
            ADD_FAILURE() << "the module does not open the file";
            return result;
        }
        result.width = number(*reader, NeloAttribute::ImageWidth);
        result.height = number(*reader, NeloAttribute::ImageLength);
        result.frameDelayMs = number(*reader, NeloAttribute::FrameDelay);
        const uint32_t frameCount = number(*reader, NeloAttribute::FrameCount);

        // A width of 0 asks for the stamp, and an answer other than 1 leaves result.stamp empty.
        const uint32_t stampRequest = 0, fullRequest = result.width;
        if (reader->setAttribute(NeloAttribute::ImageWidth, &stampRequest) == 1) {
            result.stampWidth = number(*reader, NeloAttribute::ImageWidth);
            result.stampHeight = number(*reader, NeloAttribute::ImageLength);
            result.stamp = servedPicture(*reader, 216 * 3);  // the cube's defined entries
            // Without this the frames below would be read while the stamp is still selected.
            reader->setAttribute(NeloAttribute::ImageWidth, &fullRequest);
        }
        for (uint32_t frame = 1; frame <= frameCount; ++frame) {
            // Frame 1 is current after opening, so stepping begins at frame 2, and advance must
            // answer the new frame's number. On a failed step the frames read so far are kept.
            if (frame > 1 && reader->advance(1) != static_cast<int32_t>(frame)) {
                ADD_FAILURE() << "the module does not step to frame " << frame;
                break;
            }
            result.frames.push_back(servedPicture(*reader, 768));
        }
        reader->close();
    }
    return result;
}

}  // namespace flictooltest
