// The module as a host meets it: loaded with dlopen by path, entry points found by name,
// everything else reached through the interfaces' virtual slots.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>

#include "host/nelo_attributes.h"
#include "host/nelo_file_analyzer.h"
#include "host/nelo_file_reader.h"
#include "host/nelo_module.h"
#include "testkit/flic_writer.h"
#include "testkit/memory_stream.h"

using namespace flictest;

// Each test gets its own load of the module: SetUp fills the handle and both entry points,
// TearDown unloads it. A failed ASSERT in SetUp skips the test body, so the bodies use the
// pointers without checking them.
class LoadedModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        // RTLD_NOW resolves the module's undefined functions at load, so a missing one fails here
        // and not in the middle of a test; RTLD_LOCAL keeps its names out of global lookup.
        handle_ = dlopen(FLIC_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        identify_ = reinterpret_cast<NeloModuleIdentifyFunction>(dlsym(handle_, NeloModuleIdentifySymbol));
        newAnalyzer_ = reinterpret_cast<NeloNewAnalyzerFunction>(dlsym(handle_, NeloNewAnalyzerSymbol));
        ASSERT_NE(identify_, nullptr);
        ASSERT_NE(newAnalyzer_, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when the handle may be null. Objects made by
        // the module must be gone by now, since their virtual functions are code inside it.
        if (handle_ != nullptr) dlclose(handle_);
    }

    void* handle_ = nullptr;
    NeloModuleIdentifyFunction identify_ = nullptr;
    NeloNewAnalyzerFunction newAnalyzer_ = nullptr;
};

TEST_F(LoadedModule, AnswersItsKindsByIndex)
{
    EXPECT_STREQ(identify_(0), "NELO Image File Service");
    EXPECT_STREQ(identify_(1), "NELO Image File Reader");
    EXPECT_EQ(identify_(2), nullptr);
}

TEST_F(LoadedModule, NoOtherFunctionIsVisible)
{
    for (const char* name : {"_ZN10FlicReader4openEi", "_ZN12FlicAnalyzer8identifyEP10NeloStreamPKc", "decodeFrame"})
        EXPECT_EQ(dlsym(handle_, name), nullptr) << name;
}

TEST_F(LoadedModule, DecodesAFileThroughTheVirtualSlots)
{
    FlicFile file;
    file.width = 4;
    file.height = 2;
    file.speed = 40;
    const Bytes first = {1, 2, 3, 4, 5, 6, 7, 8};
    const Bytes second = {1, 2, 9, 4, 5, 6, 7, 8};
    file.frames.push_back(Frame{{chunk(ChunkType::FliCopy, fliCopyPayload(first))}});
    file.frames.push_back(Frame{{chunk(ChunkType::FliCopy, fliCopyPayload(second))}});
    // identify gets its own stream over the same bytes, so the reader starts on one that nothing
    // has read from.
    MemoryStream probe(file.build());
    MemoryStream stream(file.build());

    std::unique_ptr<NeloFileAnalyzer> analyzer(newAnalyzer_());
    ASSERT_NE(analyzer, nullptr);
    EXPECT_EQ(analyzer->identify(&probe, "FLIC"), 2);
    std::unique_ptr<NeloFileReader> reader(analyzer->createReader(&stream));
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->open(0), 1);

    uintptr_t value = 0;
    ASSERT_EQ(reader->getAttribute(NeloAttribute::ImageWidth, &value), 1);
    EXPECT_EQ(value, 4u);
    ASSERT_EQ(reader->getAttribute(NeloAttribute::FrameDelay, &value), 1);
    EXPECT_EQ(value, 40u);
    Bytes row(4);
    ASSERT_EQ(reader->readRow(0, row.data()), 1);
    EXPECT_EQ(row, (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(reader->advance(1), 2);
    reader->readRow(0, row.data());
    EXPECT_EQ(row, (Bytes{1, 2, 9, 4}));
    EXPECT_EQ(reader->close(), 1);
    // Destroying the reader closes the stream again after the explicit close(), which makes the
    // two calls counted below.
    reader.reset();
    EXPECT_EQ(stream.closeCalls(), 2);
}
