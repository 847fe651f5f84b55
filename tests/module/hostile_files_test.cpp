// Damaged and crafted files: every one is answered without reading or writing outside the
// reader's buffers (the sanitizer build checks) and in bounded time (ctest's timeout checks).
#include <gtest/gtest.h>

#include "host/nelo_attributes.h"
#include "testkit/reader_session.h"
#include "testkit/shared_files.h"
#include "tests/module/reader_insides.h"

using namespace flictest;
namespace A = NeloAttribute;

namespace {
const uint32_t AllAttributes[] = {A::ImageWidth, A::ImageLength, A::BitsPerSample, A::Compression, A::PhotometricInterpretation,
                                  A::ColorMap,   A::IsAnimation, A::FrameDelay,    A::FrameCount,  A::AspectX,
                                  A::AspectY};

// Reads every row and attribute of the served picture; checks the answers that hold for any file.
void readServedPicture(ReaderSession& s)
{
    uintptr_t width = 0, height = 0;
    ASSERT_EQ(s.r().getAttribute(A::ImageWidth, &width), 1);
    ASSERT_EQ(s.r().getAttribute(A::ImageLength, &height), 1);
    Bytes row(width + 1);
    for (uintptr_t r = 0; r < height; ++r) ASSERT_EQ(s.r().readRow(static_cast<int32_t>(r), row.data()), 1);
    EXPECT_EQ(s.r().readRow(static_cast<int32_t>(height), row.data()), 0);
    for (uint32_t id : AllAttributes) {
        uintptr_t cell = 0;
        EXPECT_EQ(s.r().getAttribute(id, &cell), 1) << id;
    }
}
}  // namespace

TEST(HostileFiles, AreAnsweredSafely)
{
    FLIC_REQUIRE_SHARED_FILES();
    const auto files = filesIn(sharedFlicDir() / "hostile");
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        ReaderSession s(readFile(path));
        const int32_t opened = s.r().open(0);
        ASSERT_TRUE(opened == 0 || opened == 1);
        if (opened == 0) continue;
        const uint32_t frames = insides(s).facts().frameCount;
        const int32_t steps = static_cast<int32_t>(2 * frames + 2);
        for (int32_t step = 0; step < steps; ++step) {
            const int32_t answer = s.r().advance(1);
            ASSERT_TRUE(answer >= 0 && static_cast<uint32_t>(answer) <= std::max(frames, 1u)) << answer;
        }
        readServedPicture(s);
        const uint32_t zero = 0, full = 0xFFFFFFFFu;
        if (s.r().setAttribute(A::ImageWidth, &zero) == 1) {
            readServedPicture(s);
            EXPECT_EQ(s.r().setAttribute(A::ImageWidth, &full), 1);
        }
    }
}
