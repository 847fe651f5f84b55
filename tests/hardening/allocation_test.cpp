// Decoding never allocates: on files without a postage stamp, no advance makes an allocation.
// The counter sees the module's own calls (open's buffers, a stamp decoded again), so a
// decoder that allocated would show.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "module/flic_reader.h"
#include "testkit/memory_stream.h"
#include "testkit/seed_files.h"
#include "testkit/shared_files.h"
#include "tests/hardening/allocation_counter.h"
#include "tests/hardening/sweep_files.h"

using namespace flicmodule;

using flichard::startCountingAllocations;
using flichard::stopCountingAllocations;

namespace {

class AllocationFree : public testing::TestWithParam<std::string> {};

TEST_P(AllocationFree, AdvanceMakesNoAllocation)
{
    const flictest::Bytes file = flichard::sweepFile(GetParam()).bytes;
    if (file.empty()) {
        FLIC_REQUIRE_SHARED_FILES();
        FAIL() << GetParam() << " is missing from the sample files";
    }
    // This stream records nothing, so that only the reader could allocate.
    flictest::MemoryStream stream(file.data(), file.size());
    stream.recording = false;
    FlicReader reader(&stream);
    ASSERT_EQ(reader.open(0), 1);
    ASSERT_FALSE(reader.pictures().hasStamp()) << "a file without a postage stamp was expected";
    const uint32_t steps = 2 * reader.facts().frameCount + 2;
    for (uint32_t step = 0; step < steps; ++step) {
        startCountingAllocations();
        const int32_t answer = reader.advance(1);
        const uint32_t allocations = stopCountingAllocations();
        ASSERT_NE(answer, 0) << "step " << step;
        ASSERT_EQ(allocations, 0u) << "step " << step << " to frame " << answer;
    }
}

std::vector<std::string> filesWithoutStamp()
{
    std::vector<std::string> files;
    for (const auto& seed : flicfuzz::seedFiles())
        if (seed.name.find("stamp") == std::string::npos) files.push_back(seed.name);
    for (const char* name :
         {"ANN2.FLI", "SUN.CEL", "UNTITLED.F", "a.fli", "hopper.fli", "hopper_palette_chunk_second.fli", "lena.fli", "flc.hexpat.flc"})
        files.push_back(std::string("real/") + name);
    return files;
}

INSTANTIATE_TEST_SUITE_P(Files, AllocationFree, testing::ValuesIn(filesWithoutStamp()),
                         [](const testing::TestParamInfo<std::string>& info) { return flichard::testName(info.param); });

TEST(AllocationCounter, SeesTheModulesAllocations)
{
    const flictest::Bytes file = flicfuzz::seedFile("flc_stamp_byte_run");
    flictest::MemoryStream stream(file.data(), file.size());
    FlicReader reader(&stream);
    startCountingAllocations();
    ASSERT_EQ(reader.open(0), 1);
    // The palette, the picture and the input buffer, and the stamp of frame 1.
    EXPECT_GE(stopCountingAllocations(), 4u);

    // Without a ring frame, the loop back decodes frame 1 and its stamp again.
    uint32_t allocations = 0;
    for (uint32_t step = 0; step < 2 * reader.facts().frameCount + 2; ++step) {
        startCountingAllocations();
        reader.advance(1);
        allocations += stopCountingAllocations();
    }
    EXPECT_GE(allocations, 1u);
}

// Once a failed stamp allocation dropped the stamp and switched the host back to the picture
// while it read stamp-sized rows. The old stamp stays, and so does what is served.
TEST(AllocationFailure, AStampThatCannotBeAllocatedKeepsTheOldOne)
{
    flictest::FlicFile file;
    file.width = 4;
    file.height = 2;
    file.frames.push_back(flictest::Frame{{flictest::chunk(flictest::ChunkType::PStamp, flictest::stampCopyPayload({1, 2}, 2, 1))}});
    file.frames.push_back(flictest::Frame{{flictest::chunk(flictest::ChunkType::PStamp, flictest::stampCopyPayload({3, 4}, 2, 1))}});
    flictest::MemoryStream stream(file.build());
    stream.recording = false;
    FlicReader reader(&stream);
    ASSERT_EQ(reader.open(0), 1);
    const uint32_t zero = 0;
    ASSERT_EQ(reader.setAttribute(256, &zero), 1);
    flichard::failAllocations(true);
    const int32_t frame = reader.advance(1);
    flichard::failAllocations(false);
    EXPECT_EQ(frame, 2);
    EXPECT_TRUE(reader.pictures().servingStamp());
    uint8_t row[2 + 6];
    std::fill(std::begin(row), std::end(row), 0xEE);
    ASSERT_EQ(reader.readRow(0, row), 1);
    EXPECT_EQ(flictest::Bytes(row, row + 8), (flictest::Bytes{1, 2, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
    // With memory again, the next stamp is decoded.
    EXPECT_EQ(reader.advance(2), 2);
    reader.readRow(0, row);
    EXPECT_EQ(flictest::Bytes(row, row + 2), (flictest::Bytes{3, 4}));
}

}  // namespace
