// Damaged files: info walks every whole frame and says what holds and what does not; --partial
// keeps the frames before the first that is not whole, warns once and exits with 3. A frame the
// file cuts short is never exported, not even in part.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "flictool/tests/image_readback.h"
#include "flictool/tests/module_frames.h"
#include "flictool/tests/tool_runner.h"
#include "testkit/flic_writer.h"
#include "testkit/shared_files.h"

using namespace flictest;
using namespace flictooltest;

namespace {

// A picture is 16 * 8 = 128 pixels, so sixFrames may light index k * 17 for k up to 5: index 85 is
// row 5, column 5, still inside.
constexpr uint32_t Width = 16, Height = 8;

// Six FLI frames, each moving a bright pixel, at 5/70 s.
Animation sixFrames(bool ring)
{
    Animation animation;
    animation.flc = false;
    animation.width = Width;
    animation.height = Height;
    animation.speed = 5;
    animation.ringFrame = ring;
    animation.palette768 = Bytes(768, 0);
    // Only the red component is set, to the index itself, so background 10 and bright pixel 200
    // are different colours and a frame with the pixel in the wrong place differs in RGB too.
    for (int i = 0; i < 256; ++i) animation.palette768[3 * i] = static_cast<uint8_t>(i);
    for (uint32_t k = 0; k < 6; ++k) {
        Bytes picture(Width * Height, 10);
        // A step of 17 in a picture 16 wide moves the pixel one right and one down, so no two
        // frames are alike and an exported frame can't pass for its neighbour.
        picture[k * 17] = 200;
        animation.pictures.push_back(picture);
    }
    return animation;
}

// The undamaged reference: six pictures plus the ring frame, hence 7 records in the Whole case.
// Partial also decodes it to know what the kept frames must look like.
Bytes whole() { return buildAnimation(sixFrames(true)); }

Bytes cutInsideFrame4()
{
    const FlicFile file = animationFile(sixFrames(false));
    Bytes bytes = file.build();
    // frameOffset counts from 0, so 3 is the start of frame 4. Twenty bytes keep its 16-byte
    // record header and 4 of the 6 bytes of its first chunk's header: the record is counted, yet
    // nothing in it can be decoded.
    bytes.resize(file.frameOffset(3) + 20);
    return bytes;
}

// Frame 1's record is there, its first chunk is not: the module would draw nothing of it.
Bytes cutInsideFrame1()
{
    const FlicFile file = animationFile(sixFrames(false));
    Bytes bytes = file.build();
    bytes.resize(file.frameOffset(0) + 20);
    return bytes;
}

// Leaves a file with no record at all; its 128 bytes are the offset quoted in the expected reason.
Bytes headerOnly()
{
    Bytes bytes = whole();
    bytes.resize(FlicHeaderSize);
    return bytes;
}

// The header counts 3 frames; 5 records follow.
Bytes extraRecords()
{
    FlicFile file = animationFile(sixFrames(false));
    file.frames.resize(5);
    // Without the override the header would not stay at 3. With two records past the count, the
    // case expects 2 extra ones and no ring frame, whereas in a whole file the single record past
    // the count is the ring frame and not an extra.
    file.frameCountOverride = 3;
    return file.build();
}

// Finished with a ring frame, which is then cut off.
Bytes ringFrameMissing()
{
    const FlicFile file = animationFile(sixFrames(true));
    Bytes bytes = file.build();
    // Offset 6 is where the seventh record, the ring frame, begins. The cut falls exactly between
    // records, so all six pictures decode and the first bad frame is 7, one past the count.
    bytes.resize(file.frameOffset(6));
    return bytes;
}

// One damaged or whole file with what both forms of info must say of it. The bytes come from a
// function, called in the test body, so each file is built only when its case runs.
struct InfoCase {
    std::string name;
    Bytes (*bytes)();
    int exitStatus;
    uint32_t decoded;
    uint32_t firstBad;   // 0: none
    std::string reason;  // a piece of it
    // records takes in the ring frame and a record that is cut short after its header; extra
    // leaves the ring frame out.
    uint64_t records, extra;
    bool sizeAsClaimed;
    uint32_t wholeFrames;  // the frames the tool counts
    bool ringHeld;         // the file holds the ring frame whole
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// InfoCase; without it a failing case would be printed as raw bytes.
void PrintTo(const InfoCase& value, std::ostream* out) { *out << value.name; }

class InfoWalk : public ::testing::TestWithParam<InfoCase> {};

// Runs info twice on the same file, as JSON and as text, and holds both to the same row of the
// table, so the two outputs can't drift apart.
TEST_P(InfoWalk, ReportsWhatDecodesAndWhatTheContainerHolds)
{
    const InfoCase& c = GetParam();
    const ScratchDirectory scratch;
    const auto file = scratch / "file.fli";
    const Bytes bytes = c.bytes();
    writeBytes(file, bytes);

    const ToolRun json = runTool({"info", "--json", file.string()});
    EXPECT_EQ(json.exitStatus, c.exitStatus) << json.err;
    // A damaged file gives exactly one line on stderr, a file that decodes gives none, even when
    // it has extra records.
    EXPECT_EQ(json.errLines().size(), c.firstBad == 0 ? 0u : 1u) << json.err;
    const auto object = nlohmann::json::parse(json.out);
    EXPECT_EQ(object["frames_decoded"], c.decoded);
    if (c.firstBad == 0) {
        EXPECT_TRUE(object["first_bad_frame"].is_null());
    } else {
        EXPECT_EQ(object["first_bad_frame"]["frame"], c.firstBad);
        EXPECT_NE(object["first_bad_frame"]["reason"].get<std::string>().find(c.reason), std::string::npos) << object.dump();
        EXPECT_NE(json.err.find(c.reason), std::string::npos) << json.err;
    }
    EXPECT_EQ(object["frame_records"], c.records);
    EXPECT_EQ(object["extra_frame_records"], c.extra);
    EXPECT_EQ(object["file_size"], bytes.size());
    EXPECT_EQ(object["header_file_size"] == object["file_size"], c.sizeAsClaimed);
    EXPECT_EQ(object["frames"], c.wholeFrames);
    EXPECT_EQ(object["whole_frames"], c.wholeFrames);
    EXPECT_EQ(object["ring_frame"], c.ringHeld) << object.dump();

    // The text says the same in words.
    const ToolRun text = runTool({"info", file.string()});
    EXPECT_EQ(text.exitStatus, c.exitStatus);
    // The padding is part of the match. With 3 frames decoded before a bad one the text must hold
    // "decoded:       3 of", without a bad one "decoded:       all".
    EXPECT_NE(text.out.find("decoded:       " + (c.firstBad == 0 ? "all" : std::to_string(c.decoded) + " of")), std::string::npos)
        << text.out;
    const size_t records = text.out.find("frame records: ");
    // Must be an ASSERT: substr below throws when its start is npos.
    ASSERT_NE(records, std::string::npos) << text.out;
    // Cut down to this one line, so that a mention of the ring frame elsewhere in the text doesn't
    // count.
    const std::string recordsLine = text.out.substr(records, text.out.find('\n', records) - records);
    EXPECT_EQ(recordsLine.find("and the ring frame") != std::string::npos, c.ringHeld) << recordsLine;
    EXPECT_NE(text.out.find("frames:        " + std::to_string(c.wholeFrames)), std::string::npos) << text.out;
}

// In CutInsideAFrame, for example, 3 frames decode, frame 4 is the first bad one, and 4 records
// are found because the header of the fourth survived. The case names become part of the test
// names, so they must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Files, InfoWalk,
    ::testing::Values(InfoCase{"Whole", whole, 0, 6, 0, "", 7, 0, true, 6, true},
                      InfoCase{"HeaderOnly", headerOnly, 1, 0, 1, "frame 1 is cut short (the file ends at byte 128)", 0, 0, false, 0,
                               false},
                      InfoCase{"CutInsideFrame1", cutInsideFrame1, 1, 0, 1, "chunk 1 of frame 1 is cut short", 1, 0, false, 0, false},
                      InfoCase{"CutInsideAFrame", cutInsideFrame4, 1, 3, 4,
                               "chunk 1 of frame 4 is cut short (the file ends after 20 of the", 4, 0, false, 3, false},
                      InfoCase{"ExtraRecords", extraRecords, 0, 3, 0, "", 5, 2, true, 3, false},
                      InfoCase{"RingFrameMissing", ringFrameMissing, 1, 6, 7, "the ring frame is cut short", 6, 0, false, 6, false}),
    [](const ::testing::TestParamInfo<InfoCase>& info) { return info.param.name; });

// One export command to run on the file cut inside frame 4. The check is a plain function pointer,
// so the lambdas given for it can't capture; all they need comes in as arguments.
struct PartialCase {
    std::string name;
    std::vector<std::string> arguments;  // {in} and {out} stand for the paths
    std::string output;
    // Checks the output against the module's frames of the whole file.
    void (*check)(const std::filesystem::path& output, const ModuleFrames& whole);
};

void PrintTo(const PartialCase& value, std::ostream* out) { *out << value.name; }

class Partial : public ::testing::TestWithParam<PartialCase> {};

// Records past the header's count are counted up to 65536; when more follow, info says so
// rather than giving the count it stopped at as the file's.
TEST(InfoRecords, SaysWhenMoreFollowThanAreCounted)
{
    struct Case {
        uint32_t extra;
        std::string text;
        bool capped;
    };
    // The two sides of the limit: 65536 extra records are counted exactly, giving 3 + 65536 =
    // 65539, and one more turns the text to "more than". In JSON both give 65536, and only the
    // capped flag tells them apart.
    for (const Case& c :
         {Case{65536, "frame records: 65539: 65536 beyond the header's 3 (exported", false},
          Case{65537, "frame records: more than 65539: more than 65536 beyond the header's 3 (counted up to 65536;", true}}) {
        SCOPED_TRACE(c.extra);
        const ScratchDirectory scratch;
        FlicFile file = animationFile(sixFrames(false));
        file.frames.resize(3);
        file.frames.insert(file.frames.end(), c.extra, Frame{});
        // The header's frame count is a 16-bit field, so it could not hold these records; pinned
        // at 3, it leaves all the added ones beyond the count.
        file.frameCountOverride = 3;
        writeBytes(scratch / "many.flc", file.build());
        const ToolRun text = runTool({"info", (scratch / "many.flc").string()});
        EXPECT_NE(text.out.find(c.text), std::string::npos) << text.out;
        const ToolRun json = runTool({"info", "--json", (scratch / "many.flc").string()});
        const auto object = nlohmann::json::parse(json.out);
        EXPECT_EQ(object["extra_frame_records"], 65536);
        EXPECT_EQ(object["extra_frame_records_capped"], c.capped);
    }
}

TEST_P(Partial, KeepsTheFramesBeforeTheDamage)
{
    const ScratchDirectory scratch;
    const auto input = scratch / "cut.fli";
    writeBytes(input, cutInsideFrame4());
    const auto output = scratch / GetParam().output;
    std::vector<std::string> arguments;
    for (std::string word : GetParam().arguments)
        arguments.push_back(word == "{in}" ? input.string() : word == "{out}" ? output.string() : word);

    // The run without the flag must come first: it has to fail and leave no output, which could
    // not be checked once the second run has written to the same path.
    const ToolRun without = runTool(arguments);
    EXPECT_EQ(without.exitStatus, 1) << without.err;
    EXPECT_FALSE(std::filesystem::exists(output));

    arguments.push_back("--partial");
    const ToolRun run = runTool(arguments);
    EXPECT_EQ(run.exitStatus, 3) << run.err;
    ASSERT_EQ(run.errLines().size(), 1u) << run.err;
    // The total is still 6, since the cut leaves the header's count as it was.
    EXPECT_NE(run.err.find("frame 4 of 6 cannot be decoded: chunk 1 of frame 4 is cut short"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("kept frames 1-3"), std::string::npos) << run.err;
    // The reference has a ring frame and the cut file was built without one, but frames 1 to 3 are
    // the same pictures in both.
    GetParam().check(output, moduleFrames(whole()));
}

INSTANTIATE_TEST_SUITE_P(
    Exports, Partial,
    ::testing::Values(PartialCase{"Gif",
                                  {"gif", "{in}", "{out}"},
                                  "out.gif",
                                  [](const std::filesystem::path& output, const ModuleFrames& module) {
                                      const GifAnimation gif = readGif(output);
                                      ASSERT_EQ(gif.frames.size(), 3u);
                                      for (size_t k = 0; k < 3; ++k)
                                          EXPECT_TRUE(gif.frames[k].canvas == module.frames[k]) << "frame " << k + 1;
                                  }},
                      PartialCase{
                          "Png",
                          {"png", "{in}", "{out}"},
                          "frames",
                          [](const std::filesystem::path& output, const ModuleFrames& module) {
                              std::vector<std::string> names;
                              for (const auto& entry : std::filesystem::directory_iterator(output))
                                  names.push_back(entry.path().filename().string());
                              // directory_iterator gives no particular order. Comparing the full
                              // sorted list also proves that no file was written for frame 4.
                              std::sort(names.begin(), names.end());
                              EXPECT_EQ(names, (std::vector<std::string>{"frame-0001.png", "frame-0002.png", "frame-0003.png"}));
                              EXPECT_TRUE(readPng(output / "frame-0003.png").rgb() == module.frames[2]);
                          }},
                      PartialCase{"Sheet",
                                  {"sheet", "{in}", "{out}", "--count", "6", "--columns", "3"},
                                  "sheet.png",
                                  [](const std::filesystem::path& output, const ModuleFrames&) {
                                      // Three tiles, frames 1 to 3, in 3 columns and one row.
                                      const PngPicture png = readPng(output);
                                      // Three tiles of 16 with a gap of 2 between neighbours: 48 +
                                      // 4 = 52. Six tiles were asked for, but the missing ones add
                                      // no second row.
                                      EXPECT_EQ(png.width, 3 * Width + 2 * 2);
                                      EXPECT_EQ(png.height, Height);
                                  }}),
    [](const ::testing::TestParamInfo<PartialCase>& info) { return info.param.name; });

// A real animation cut in its middle.
TEST(PartialRealFile, GifOfACutCopyHoldsTheFramesBeforeTheCut)
{
    FLIC_REQUIRE_SHARED_FILES();
    const Bytes full = readFile(sharedFlicDir() / "real" / "PRAX4.FLI");
    const ScratchDirectory scratch;
    const auto cut = scratch / "cut.fli";
    writeBytes(cut, Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(full.size() / 2)));

    const ToolRun info = runTool({"info", "--json", cut.string()});
    EXPECT_EQ(info.exitStatus, 1);
    const auto object = nlohmann::json::parse(info.out);
    // The cut falls at half the file's size, not at a known frame, so info says which frame is bad
    // and the export is held to that answer. The bounds below make sure at least two frames are
    // kept and at least one is lost.
    const uint32_t firstBad = object["first_bad_frame"]["frame"];
    ASSERT_GT(firstBad, 2u);
    ASSERT_LT(firstBad, 41u);

    const ToolRun run = runTool({"gif", cut.string(), (scratch / "cut.gif").string(), "--partial"});
    EXPECT_EQ(run.exitStatus, 3) << run.err;
    EXPECT_NE(run.err.find("frame " + std::to_string(firstBad) + " of 41"), std::string::npos) << run.err;
    const GifAnimation gif = readGif(scratch / "cut.gif");
    ASSERT_EQ(gif.frames.size(), firstBad - 1);
    // Decoded from the full file, so the frames kept from the cut copy are compared with undamaged
    // ones.
    const ModuleFrames module = moduleFrames(full);
    // Every frame written is the module's own: none is half drawn.
    for (size_t k = 0; k < gif.frames.size(); ++k) EXPECT_TRUE(gif.frames[k].canvas == module.frames[k]) << "frame " << k + 1;
}

}  // namespace
