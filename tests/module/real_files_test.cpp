// Files made by other tools: every frame against the published checksums.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

#include "host/nelo_attributes.h"
#include "testkit/reader_session.h"
#include "testkit/rgb_checksum.h"
#include "testkit/shared_files.h"

using namespace flictest;
namespace A = NeloAttribute;

namespace {
// Returns the parsed golden.json from the shared folder. A missing or malformed file makes parse
// throw, which fails the calling test instead of leaving it nothing to compare.
nlohmann::json golden()
{
    std::ifstream in(sharedFlicDir() / "golden.json");
    return nlohmann::json::parse(in);
}
}  // namespace

TEST(RealFiles, EveryFrameMatchesItsChecksumAndLoopsToFrameOne)
{
    FLIC_REQUIRE_SHARED_FILES();
    // Copied by value, because at() hands back a reference into the temporary that golden()
    // returned.
    const nlohmann::json files = golden().at("files");
    ASSERT_FALSE(files.empty());
    for (const auto& [name, info] : files.items()) {
        SCOPED_TRACE(name);
        ReaderSession s(readFile(sharedFlicDir() / "real" / name));
        ASSERT_EQ(s.r().open(0), 1);
        const auto frames = info.at("frames").get<uint32_t>();
        const auto sums = info.at("rgb24_md5").get<std::vector<std::string>>();
        // An assertion, since the loop below indexes sums by frame number.
        ASSERT_EQ(sums.size(), frames);
        EXPECT_EQ(s.attribute(A::FrameCount), frames);
        EXPECT_EQ(s.attribute(A::ImageWidth), info.at("width").get<uint32_t>());
        EXPECT_EQ(s.attribute(A::ImageLength), info.at("height").get<uint32_t>());
        EXPECT_EQ(s.attribute(A::FrameDelay), info.at("frame_delay_ms").get<uint32_t>());
        EXPECT_EQ(s.attribute(A::AspectX), info.at("aspect").at(0).get<uint32_t>());
        EXPECT_EQ(s.attribute(A::AspectY), info.at("aspect").at(1).get<uint32_t>());
        // The Compression attribute carries the address of a C string in its integer value, hence
        // the cast.
        const auto* kind = reinterpret_cast<const char*>(s.attribute(A::Compression));
        EXPECT_EQ(std::string(kind), info.at("kind").get<std::string>() + " PACKBITS");
        for (uint32_t frame = 1; frame <= frames; ++frame) {
            // open(0) has already decoded frame 1, so stepping starts with frame 2.
            if (frame > 1) {
                ASSERT_EQ(s.r().advance(1), static_cast<int32_t>(frame));
            }
            EXPECT_EQ(rgbChecksum(*s.reader), sums[frame - 1]) << "frame " << frame;
        }
        // Stepping past the last frame has to report number 1 and show frame 1's picture again.
        EXPECT_EQ(s.r().advance(1), 1) << "the step after the last frame";
        EXPECT_EQ(rgbChecksum(*s.reader), sums[0]) << "the step after the last frame";
    }
}

TEST(RealFiles, FramesNumberRoundAndRound)
{
    FLIC_REQUIRE_SHARED_FILES();
    for (const auto& path : filesIn(sharedFlicDir() / "real")) {
        SCOPED_TRACE(path.filename().string());
        ReaderSession s(readFile(path));
        ASSERT_EQ(s.r().open(0), 1);
        const auto frames = static_cast<int32_t>(s.attribute(A::FrameCount));
        if (frames < 2) continue;
        // With 5 frames, step 4 expects frame 5, step 5 expects 1 and the last step, 12, expects
        // 3: two full rounds and two steps more.
        for (int32_t step = 1; step <= 2 * frames + 2; ++step) ASSERT_EQ(s.r().advance(1), step % frames + 1) << "step " << step;
    }
}

TEST(RealFiles, StampsAreServedWhereFilesHaveThem)
{
    FLIC_REQUIRE_SHARED_FILES();
    for (const char* name : {"2422.flc", "APWCOL.CEL", "LOGO.CEL"}) {
        SCOPED_TRACE(name);
        ReaderSession s(readFile(sharedFlicDir() / "real" / name));
        ASSERT_EQ(s.r().open(0), 1);
        const uint32_t zero = 0;
        // Setting ImageWidth to 0 switches the reader to its stamp; from here on the width, length
        // and rows are the stamp's.
        ASSERT_EQ(s.r().setAttribute(A::ImageWidth, &zero), 1);
        const uintptr_t width = s.attribute(A::ImageWidth), height = s.attribute(A::ImageLength);
        EXPECT_GT(width, 0u);
        EXPECT_GT(height, 0u);
        EXPECT_LE(width, 320u);
        EXPECT_EQ(s.picture().size(), width * height);
    }
}
