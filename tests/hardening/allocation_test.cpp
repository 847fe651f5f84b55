// Decoding never allocates: on files without a postage stamp, no advance makes an allocation.
// The counter sees the module's own calls (open's buffers, a stamp decoded again), so a
// decoder that allocated would show.
#include <gtest/gtest.h>

#include "testkit/seed_files.h"
#include "module/flic_reader.h"
#include "tests/hardening/allocation_counter.h"
#include "testkit/memory_stream.h"
#include "tests/hardening/sweep_files.h"
#include "testkit/shared_files.h"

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
    for (const char* name : {"ANN2.FLI", "SUN.CEL", "UNTITLED.F", "a.fli", "hopper.fli", "hopper_palette_chunk_second.fli",
                             "lena.fli", "flc.hexpat.flc"})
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

}  // namespace
