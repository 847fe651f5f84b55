// libflic on the test writer's layouts: whole frames only, seeking, the loop when the ring
// frame is missing, the limits and arguments, the per-thread error text and a linked-in module.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "flic.h"
#include "flic_static.h"
#include "testkit/fixture_files.h"
#include "testkit/flic_writer.h"
#include "testkit/seed_files.h"

using namespace flictest;

namespace {

// Each pixel is i * 11 + shift * 29 modulo 256, so pixel 5 of picture(2) is 55 + 58 = 113. As 11
// is odd, the 40 pixels of one picture all differ, and the shifts 0 to 3 differ from each other at
// every pixel: a shifted, stale or half-updated frame cannot compare equal.
Bytes picture(uint8_t shift)
{
    Bytes pixels(10 * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 11 + shift * 29);
    return pixels;
}

// The animation that most tests here play: 10 x 4 pixels, four pictures, speed 3 in the FLI form,
// whose unit is 1/70 s. The expected numbers further down (40 pixels, 3000 / 70 ms, frame 5
// refused) follow from these values, so a change here has to be carried through to them.
flictest::Animation fourFrames()
{
    flictest::Animation animation;
    animation.width = 10;
    animation.height = 4;
    animation.speed = 3;
    animation.flc = false;
    animation.palette768 = Bytes(768);
    // The cast wraps, so the bytes fall from 255 to 0 three times over: entry 0 is 255, 254, 253,
    // and byte 256 is 255 again. The three components of an entry differ, which shows up a swapped
    // order of colours.
    for (size_t i = 0; i < 768; ++i) animation.palette768[i] = static_cast<uint8_t>(255 - i);
    animation.pictures = {picture(0), picture(1), picture(2), picture(3)};
    return animation;
}

// Copies the frame being served, so that the result can be compared by value whatever the handle
// does next. The width is widened to size_t before the multiplication, which keeps the product out
// of 32-bit arithmetic. The handle must be one that opened.
Bytes indices(const flic_animation* animation)
{
    const uint8_t* p = flic_frame_indices(animation);
    return Bytes(p, p + size_t{flic_width(animation)} * flic_height(animation));
}

// Fixture that opens animations from memory and owns them until the test ends. A test that opens
// by another call puts the handle into opened_ itself, or closes it itself; doing both would close
// it twice.
class Capi : public ::testing::Test {
protected:
    flic_animation* open(const Bytes& bytes, flic_open_options options = {})
    {
        // A null path would leave the choice to a linked-in module or to FLIC_READER_MODULE, so
        // the module built for the tests is named here. Tests about that choice call
        // flic_open_memory directly.
        if (options.module_path == nullptr) options.module_path = FLIC_MODULE_PATH;
        flic_animation* animation = nullptr;
        status_ = flic_open_memory(bytes.data(), bytes.size(), "test.fli", &options, &animation);
        // A failed open stores a null pointer here, which flic_close accepts, so no test has to
        // sort its failures out.
        opened_.push_back(animation);
        return animation;
    }
    void TearDown() override
    {
        // Runs also after an ASSERT has left the test body early, so the handles are closed then
        // too.
        for (flic_animation* animation : opened_) flic_close(animation);
    }
    // Copies the text of the calling thread's last call. A later call that succeeds clears it, so
    // it has to be read before anything else is called on the library.
    std::string error() const { return flic_last_error(); }

    // Status of the last open() alone; later calls such as flic_advance return theirs directly and
    // leave this as it was.
    flic_status status_ = FLIC_OK;
    std::vector<flic_animation*> opened_;
    const flictest::Animation source_ = fourFrames();
};

TEST_F(Capi, PlaysTheWriterFramesRoundAndSeeksBothWays)
{
    flic_animation* animation = open(buildAnimation(source_));
    ASSERT_EQ(status_, FLIC_OK) << error();
    EXPECT_EQ(flic_width(animation), 10u);
    EXPECT_EQ(flic_height(animation), 4u);
    EXPECT_EQ(flic_frame_count(animation), 4u);
    EXPECT_EQ(flic_whole_frames(animation), 4u);
    EXPECT_EQ(flic_is_flc(animation), 0);
    EXPECT_DOUBLE_EQ(flic_delay_ms(animation), 3000.0 / 70.0) << "FLI's 1/70 s, not rounded";
    EXPECT_EQ(Bytes(flic_frame_palette(animation), flic_frame_palette(animation) + 768), source_.palette768);
    // Nine steps show the frames 1 2 3 4 1 2 3 4 1, so the way from the last frame back to the
    // first is taken twice, the second time from a state that a loop has already produced.
    for (uint32_t step = 0; step < 9; ++step) {
        const uint32_t frame = step % 4 + 1;
        EXPECT_EQ(flic_current_frame(animation), frame);
        EXPECT_EQ(indices(animation), source_.pictures[frame - 1]) << "frame " << frame;
        ASSERT_EQ(flic_advance(animation), FLIC_OK) << error();
    }
    // From frame 2, where the nine steps end, this goes forward to 4, back to 2 and 1, forward to
    // 3, and then to the frame already shown. FLIC frames are stored as changes to the one before,
    // so a backward seek cannot simply undo a step.
    for (const uint32_t frame : {4u, 2u, 1u, 3u, 3u}) {
        ASSERT_EQ(flic_seek(animation, frame), FLIC_OK) << error();
        EXPECT_EQ(flic_current_frame(animation), frame);
        EXPECT_EQ(indices(animation), source_.pictures[frame - 1]) << "seek to " << frame;
    }
    std::vector<uint8_t> rgba(10 * 4 * 4);
    ASSERT_EQ(flic_frame_rgba(animation, rgba.data(), rgba.size()), FLIC_OK);
    // Pixel 5 of frame 3 is index 113, whose first colour byte is palette byte 339, that is 255 -
    // 339 modulo 256 = 172. The seek loop has to end on frame 3 for this and for the last check of
    // the test.
    const uint8_t index = source_.pictures[2][5];
    EXPECT_EQ(rgba[5 * 4], source_.palette768[index * 3]);
    EXPECT_EQ(rgba[5 * 4 + 3], 255);
    // One byte short of 10 * 4 * 4 = 160 is refused.
    EXPECT_EQ(flic_frame_rgba(animation, rgba.data(), rgba.size() - 1), FLIC_ERROR_ARGUMENT);
    EXPECT_EQ(flic_seek(animation, 0), FLIC_ERROR_ARGUMENT);
    EXPECT_EQ(flic_seek(animation, 5), FLIC_ERROR_ARGUMENT);
    EXPECT_NE(error().find("test.fli: there is no frame 5"), std::string::npos) << error();
    // The refused seeks to 0 and 5 leave the position where the last good seek put it.
    EXPECT_EQ(flic_current_frame(animation), 3u);
}

TEST_F(Capi, AFileCutInsideFrameThreePlaysFramesOneAndTwo)
{
    const FlicFile file = animationFile(source_);
    Bytes bytes = file.build();
    // frameOffset counts from 0, so 2 is frame 3. Thirty bytes keep its 16-byte frame header and
    // the start of its first chunk: the frame is announced, but its data end too soon.
    bytes.resize(file.frameOffset(2) + 30);
    flic_animation* animation = open(bytes);
    ASSERT_EQ(status_, FLIC_OK) << error();
    // The frames it plays are the whole ones; the header's count is apart.
    EXPECT_EQ(flic_frame_count(animation), 2u);
    EXPECT_EQ(flic_whole_frames(animation), 2u);
    EXPECT_EQ(flic_header_frame_count(animation), 4u);
    ASSERT_EQ(flic_advance(animation), FLIC_OK);
    EXPECT_EQ(indices(animation), source_.pictures[1]);
    // Past the last whole frame comes frame 1, round and round.
    for (const uint32_t frame : {1u, 2u, 1u}) {
        ASSERT_EQ(flic_advance(animation), FLIC_OK) << error();
        EXPECT_EQ(flic_current_frame(animation), frame);
        EXPECT_EQ(indices(animation), source_.pictures[frame - 1]) << "frame " << frame;
    }
    // Goes from frame 1 to frame 2, the last whole one, so that the seek below has to start with
    // the damaged frame 3.
    ASSERT_EQ(flic_advance(animation), FLIC_OK) << error();
    // A seek to a frame the header counts past them fails on frame 3, saying why, and leaves
    // frame 2 as it was.
    EXPECT_EQ(flic_seek(animation, 4), FLIC_ERROR_BAD_INPUT);
    // rfind with position 0 matches at the start of the text or not at all, so this demands the
    // prefix without fixing what follows it.
    EXPECT_EQ(error().rfind("test.fli: frame 3 of 4 cannot be shown: chunk 1 of frame 3 is cut short", 0), 0u) << error();
    EXPECT_EQ(flic_current_frame(animation), 2u);
    EXPECT_EQ(indices(animation), source_.pictures[1]);
    // The header counts four frames, so 5 is a wrong argument, whereas 4 is a fair request that
    // the file's data cannot meet. The seek after it shows that the handle still works after both
    // kinds of failure.
    EXPECT_EQ(flic_seek(animation, 5), FLIC_ERROR_ARGUMENT);
    ASSERT_EQ(flic_seek(animation, 1), FLIC_OK) << error();
    EXPECT_EQ(indices(animation), source_.pictures[0]);

    // Now the cut falls inside frame 1. With no whole frame to serve, the open itself fails and
    // gives no handle.
    bytes.resize(file.frameOffset(0) + 40);
    EXPECT_EQ(open(bytes), nullptr);
    EXPECT_EQ(status_, FLIC_ERROR_BAD_INPUT);
    EXPECT_NE(error().find("frame 1 is cut short"), std::string::npos) << error();
}

// The writer's FLI frames last 3/70 s (42.857 ms): the timeline of the whole frames, in
// microseconds, in frames due, and merged for a player's shortest delay.
TEST_F(Capi, TheTimelineOfTheWholeFrames)
{
    const FlicFile file = animationFile(source_);
    Bytes cut = file.build();
    // Offset 3 is frame 4, so three whole frames remain out of the four that the header counts.
    cut.resize(file.frameOffset(3) + 30);
    flic_animation* animation = open(cut);
    ASSERT_EQ(status_, FLIC_OK) << error();
    ASSERT_EQ(flic_whole_frames(animation), 3u);

    // Frame n starts at (n - 1) * 3 / 70 s: frame 3 at 85714.28 us, given as 85714, and frame 71
    // at exactly 3 s. Adding up a rounded 42857 seventy times would give 2999990, so the start
    // must come from the whole product. Frames 4 and 71 lie past the three whole frames, since
    // time runs on while the animation loops; number 0 answers 0.
    const std::vector<std::pair<uint32_t, uint64_t>> starts = {{0, 0}, {1, 0}, {2, 42857}, {3, 85714}, {4, 128571}, {71, 3000000}};
    for (const auto& [frame, us] : starts) EXPECT_EQ(flic_frame_start_us(animation, frame), us) << "frame " << frame;
    // Counts the frames due after frame 1, which is on show from the beginning. None is due just
    // before 42857 us, one just after it, and at 3 s it is 70, because frame 71 starts then.
    EXPECT_EQ(flic_frames_started_us(animation, 42856), 0u);
    EXPECT_EQ(flic_frames_started_us(animation, 42858), 1u);
    EXPECT_EQ(flic_frames_started_us(animation, 3000000), 70u);

    // Each frame alone: 43, 43, 43 ms from starts rounded at 0, 43, 86, 129.
    ASSERT_EQ(flic_frame_groups(animation, 0, nullptr, 0), 3u) << error();
    // The call above, with no buffer and no places, asks for the number of groups; this one brings
    // room for all of them.
    std::vector<flic_frame_group> groups(3);
    ASSERT_EQ(flic_frame_groups(animation, 0, groups.data(), groups.size()), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(groups[i].first_frame, i + 1);
        EXPECT_EQ(groups[i].frames, 1u);
        EXPECT_EQ(groups[i].duration_ms, 43u);
    }
    // No frame under 80 ms: frames 1 and 2 (86 ms), then frame 3 joins them.
    flic_frame_group merged[2] = {};
    // Two places are offered and one is filled. Frame 3 alone lasts 43 ms, under the 80 asked for,
    // and has no frame after it to join, so it goes to the group before: 129 - 0 ms.
    ASSERT_EQ(flic_frame_groups(animation, 80, merged, 2), 1u);
    EXPECT_EQ(merged[0].first_frame, 1u);
    EXPECT_EQ(merged[0].frames, 3u);
    EXPECT_EQ(merged[0].duration_ms, 129u);
    // Fewer places than groups: as many as fit are written, the count is the whole.
    flic_frame_group one[1] = {};
    EXPECT_EQ(flic_frame_groups(animation, 0, one, 1), 3u);
    EXPECT_EQ(one[0].duration_ms, 43u);
    // No buffer is fine with 0 places, as a question for the count. With 3 places claimed it is an
    // error, answered by 0 and a text.
    EXPECT_EQ(flic_frame_groups(animation, 0, nullptr, 3), 0u);
    EXPECT_NE(error().find("flic_frame_groups"), std::string::npos) << error();
}

// A file cut or rewritten after the open never yields a frame made of the bytes of two files.
// Read into memory at the open (within the file limit), it plays on as it was; read where it
// lies (past the limit), the next step fails naming the change and the frame before stays.
TEST_F(Capi, AFileChangedSinceTheOpenIsNeverServedHalfChanged)
{
    const FlicFile file = animationFile(source_);
    const Bytes bytes = file.build();
    const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "capi-changed.fli";
    // One way to alter the file behind an open handle. A plain function pointer is enough, since
    // the lambdas below capture nothing and receive the path and the layout as arguments.
    struct Change {
        std::string name;
        void (*change)(const std::filesystem::path&, const FlicFile&);
    };
    // Makes the file shorter. An ASSERT inside a lambda leaves the lambda and not the test, but
    // the failure is still recorded.
    const Change cut{"CutInsideFrameThree", [](const std::filesystem::path& p, const FlicFile& f) {
                         ASSERT_EQ(::truncate(p.c_str(), f.frameOffset(2) + 30), 0);
                     }};
    // Opening for both input and output keeps the existing content, where output alone would empty
    // the file. Four bytes inside frame 3 change and the length stays the same, so the size cannot
    // give this change away.
    const Change rewritten{"RewrittenInPlace", [](const std::filesystem::path& p, const FlicFile& f) {
                               std::fstream out(p, std::ios::in | std::ios::out | std::ios::binary);
                               out.seekp(f.frameOffset(2) + 20);
                               out.write("\x55\x55\x55\x55", 4);
                           }};
    // Limit 0 stands for the default, which this small file is well within; 100 bytes is less than
    // a FLIC header of 128, so the file is always over it. For flic_open_file that means reading
    // in place, whereas flic_open_memory refuses data over the limit.
    for (const uint64_t fileLimit : {uint64_t{0}, uint64_t{100}})
        for (const Change& c : {cut, rewritten}) {
            SCOPED_TRACE(c.name + (fileLimit == 0 ? " in memory" : " where it lies"));
            {
                // Each round starts from the whole file again. The inner block closes the stream
                // before the time is set below; bytes flushed later would give the file a new
                // time.
                std::ofstream out(path, std::ios::binary | std::ios::trunc);
                out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            }
            // Written a while ago, as files are: a change now is sure to get another time.
            const struct timespec earlier[2] = {{1000000000, 0}, {1000000000, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), earlier, 0), 0);
            flic_open_options options{FLIC_MODULE_PATH, 0, fileLimit};
            flic_animation* animation = nullptr;
            ASSERT_EQ(flic_open_file(path.c_str(), &options, &animation), FLIC_OK) << error();
            // This handle did not come from open(), so it is handed to TearDown here.
            opened_.push_back(animation);
            // Frame 2 is on show when the file changes, so the next step is the one that needs the
            // altered bytes of frame 3.
            ASSERT_EQ(flic_advance(animation), FLIC_OK) << error();
            c.change(path, file);
            if (fileLimit == 0) {
                ASSERT_EQ(flic_advance(animation), FLIC_OK) << error();
                EXPECT_EQ(indices(animation), source_.pictures[2]);
                // The handle that read everything at the open has nothing more to prove; the
                // checks below are for the file read in place.
                continue;
            }
            EXPECT_EQ(flic_advance(animation), FLIC_ERROR_IO);
            EXPECT_NE(error().find("capi-changed.fli: the file changed since it was opened"), std::string::npos) << error();
            // The failed step moves neither the number nor the pixels, so the two still name the
            // same frame.
            EXPECT_EQ(flic_current_frame(animation), 2u);
            EXPECT_EQ(indices(animation), source_.pictures[1]);
            EXPECT_EQ(flic_seek(animation, 4), FLIC_ERROR_IO) << "every later step too";
        }
    std::filesystem::remove(path);
}

TEST_F(Capi, AMissingRingFrameLoopsBackToFrameOneFromTheStart)
{
    FlicFile file = animationFile(source_);
    // Without the ring frame, nothing in the file turns picture 4 back into picture 1, so the step
    // past the end has to build frame 1 anew. Nine steps do that at step 4 and again at step 8.
    file.ring.reset();
    file.flags = 3;
    flic_animation* animation = open(file.build());
    ASSERT_EQ(status_, FLIC_OK) << error();
    for (uint32_t step = 0; step < 9; ++step) {
        EXPECT_EQ(indices(animation), source_.pictures[step % 4]) << "step " << step;
        ASSERT_EQ(flic_advance(animation), FLIC_OK) << error();
    }
}

// A game unit file: its layout on any open, its directions played on an open of every record;
// without the layout, or with the header's count only, nothing changes.
TEST_F(Capi, DirectionsOfAGameUnitFile)
{
    const DirectionAnimation unit = unitAnimation(8, 3);
    const Bytes bytes = directionFile(unit).build();
    // An ordinary open counts the pictures alone: 8 directions of 3 frames are 24. Opened with
    // every record the same bytes count 32, as each direction then takes 4 records.
    flic_animation* plain = open(bytes);
    ASSERT_EQ(status_, FLIC_OK) << flic_last_error();
    EXPECT_EQ(flic_frame_count(plain), 24u);
    EXPECT_EQ(flic_direction_count(plain), 8u);
    flic_directions layout{};
    ASSERT_EQ(flic_get_directions(plain, &layout), FLIC_OK);
    // The writer's layout, field by field.
    const auto fields = [](const flic_directions& d) {
        return std::vector<uint32_t>{d.count, d.frames_each, d.x, d.y, d.canvas_width, d.canvas_height, d.cycle_ms};
    };
    EXPECT_EQ(fields(layout), (std::vector<uint32_t>{8, 3, unit.x, unit.y, unit.canvasWidth, unit.canvasHeight, unit.cycleMs}));
    // The two delays are separate values: 100 ms between the frames of a direction, 134 ms for
    // playing the file as an ordinary animation.
    EXPECT_DOUBLE_EQ(flic_direction_delay_ms(plain), 100.0);
    EXPECT_DOUBLE_EQ(flic_delay_ms(plain), 134.0);
    // A handle opened the ordinary way knows the layout but cannot seek by direction, and the text
    // names the flag that the open would have needed.
    EXPECT_EQ(flic_seek_direction(plain, 0, 1), FLIC_ERROR_ARGUMENT);
    EXPECT_NE(std::string(flic_last_error()).find("FLIC_OPEN_ALL_RECORDS"), std::string::npos);

    flic_open_options options{};
    options.module_path = FLIC_MODULE_PATH;
    flic_animation* all = nullptr;
    ASSERT_EQ(flic_open_memory_with(bytes.data(), bytes.size(), "unit.flc", &options, FLIC_OPEN_ALL_RECORDS, &all), FLIC_OK)
        << flic_last_error();
    opened_.push_back(all);
    EXPECT_EQ(flic_frame_count(all), 32u);
    EXPECT_EQ(flic_direction_count(all), 8u);
    // Backwards and forwards, each frame the writer's picture of that direction.
    for (const uint32_t direction : {7u, 0u, 3u})
        for (uint32_t frame = 1; frame <= 3; ++frame) {
            ASSERT_EQ(flic_seek_direction(all, direction, frame), FLIC_OK) << flic_last_error();
            // Directions count from 0 and frames from 1, with 4 records to a direction: direction
            // 3, frame 2 is record 3 * 4 + 2 = 14, and direction 7, frame 3 is record 31.
            EXPECT_EQ(flic_current_frame(all), direction * 4 + frame);
            EXPECT_EQ(indices(all), unit.directions[direction][frame - 1]) << direction << "/" << frame;
        }
    // One past the last direction, a frame below 1, and a frame past the third. The last of these
    // is refused although direction 0 does have a fourth record in this open.
    for (const auto& [direction, frame] : {std::pair{8u, 1u}, std::pair{0u, 0u}, std::pair{0u, 4u}}) {
        EXPECT_EQ(flic_seek_direction(all, direction, frame), FLIC_ERROR_ARGUMENT);
        EXPECT_NE(std::string(flic_last_error()).find("no frame of that number"), std::string::npos) << flic_last_error();
    }

    // A file without a layout answers 0 directions and a delay of 0, and asking for the layout is
    // an argument error.
    flic_animation* other = open(buildAnimation(fourFrames()));
    ASSERT_EQ(status_, FLIC_OK);
    EXPECT_EQ(flic_direction_count(other), 0u);
    EXPECT_EQ(flic_get_directions(other, &layout), FLIC_ERROR_ARGUMENT);
    EXPECT_EQ(flic_direction_delay_ms(other), 0.0);
    flic_animation* refused = nullptr;
    // The flags value 2 is refused as an argument, and the handle stays null.
    EXPECT_EQ(flic_open_memory_with(bytes.data(), bytes.size(), "unit.flc", &options, 2, &refused), FLIC_ERROR_ARGUMENT);
    EXPECT_EQ(refused, nullptr);
}

TEST_F(Capi, LimitsAndArguments)
{
    const Bytes bytes = buildAnimation(source_);
    // The picture has 10 * 4 = 40 pixels. A limit of 39 refuses it and one of 40 takes it, so the
    // limit itself is still allowed; the file size is tried the same way, with the exact size and
    // one byte less.
    EXPECT_EQ(open(bytes, {.module_path = nullptr, .max_pixels = 39, .max_file_bytes = 0}), nullptr);
    EXPECT_EQ(status_, FLIC_ERROR_BAD_INPUT);
    EXPECT_NE(error().find("too large (10 x 4"), std::string::npos) << error();
    EXPECT_NE(open(bytes, {.module_path = nullptr, .max_pixels = 40, .max_file_bytes = bytes.size()}), nullptr) << error();
    EXPECT_EQ(open(bytes, {.module_path = nullptr, .max_pixels = 0, .max_file_bytes = bytes.size() - 1}), nullptr);
    EXPECT_EQ(status_, FLIC_ERROR_BAD_INPUT);
    // Data that are not FLIC at all get a status of their own, apart from a FLIC file that is
    // damaged or too large.
    EXPECT_EQ(open(Bytes(300, 7)), nullptr);
    EXPECT_EQ(status_, FLIC_ERROR_NOT_FLIC);
    EXPECT_EQ(error(), "test.fli: not a FLIC animation");

    flic_animation* animation = nullptr;
    // Without a place to put the handle the call has to fail, even though the data are good. The
    // next line is the reverse: a place for the handle, but 10 bytes claimed at a null address.
    EXPECT_EQ(flic_open_memory(bytes.data(), bytes.size(), nullptr, nullptr, nullptr), FLIC_ERROR_ARGUMENT);
    EXPECT_EQ(flic_open_memory(nullptr, 10, nullptr, nullptr, &animation), FLIC_ERROR_ARGUMENT);
    flic_open_options options{FLIC_MODULE_PATH, 0, 0};
    EXPECT_EQ(flic_open_file("/nonexistent/a.fli", &options, &animation), FLIC_ERROR_IO);
    EXPECT_EQ(error().rfind("/nonexistent/a.fli: cannot read it", 0), 0u) << error();
    // None of the failed opens above has put anything into the handle.
    EXPECT_EQ(animation, nullptr);
    EXPECT_EQ(flic_advance(nullptr), FLIC_ERROR_ARGUMENT);
    EXPECT_EQ(flic_width(nullptr), 0u);
    flic_close(nullptr);
}

// Every entry point with no animation answers its empty value or FLIC_ERROR_ARGUMENT, with a
// text; one with an animation refuses a missing buffer and a stamp that is not there; a size
// over the limit is refused before a byte of the data is read.
TEST_F(Capi, EveryEntryPointTakesNullAndMissingPieces)
{
    // Each call is made while the list is built and is kept as its name and whether the answer was
    // empty, so one loop can report every failing name.
    const std::vector<std::pair<const char*, bool>> zeroes = {
        {"width", flic_width(nullptr) == 0},
        {"height", flic_height(nullptr) == 0},
        {"frame_count", flic_frame_count(nullptr) == 0},
        {"whole_frames", flic_whole_frames(nullptr) == 0},
        {"header_frame_count", flic_header_frame_count(nullptr) == 0},
        {"delay_ms", flic_delay_ms(nullptr) == 0.0},
        {"aspect_x", flic_aspect_x(nullptr) == 0},
        {"aspect_y", flic_aspect_y(nullptr) == 0},
        {"is_flc", flic_is_flc(nullptr) == 0},
        {"current_frame", flic_current_frame(nullptr) == 0},
        {"frame_indices", flic_frame_indices(nullptr) == nullptr},
        {"frame_palette", flic_frame_palette(nullptr) == nullptr},
        {"has_stamp", flic_has_stamp(nullptr) == 0},
        {"stamp_width", flic_stamp_width(nullptr) == 0},
        {"stamp_height", flic_stamp_height(nullptr) == 0},
        {"stamp_indices", flic_stamp_indices(nullptr) == nullptr},
        {"stamp_palette", flic_stamp_palette(nullptr) == nullptr},
        {"frame_start_us", flic_frame_start_us(nullptr, 2) == 0},
        {"frames_started_us", flic_frames_started_us(nullptr, 1000000) == 0},
        {"frame_groups", flic_frame_groups(nullptr, 10, nullptr, 0) == 0},
    };
    for (const auto& [name, empty] : zeroes) EXPECT_TRUE(empty) << "flic_" << name << "(NULL)";

    uint8_t pixel[4] = {};
    flic_animation* none = nullptr;
    // The elements of a braced list are evaluated from left to right, so flic_open_file is the
    // last call made. The check of the error text after the loop depends on that order.
    const std::vector<std::pair<const char*, flic_status>> refused = {
        {"flic_frame_rgba", flic_frame_rgba(nullptr, pixel, sizeof pixel)},
        {"flic_stamp_rgba", flic_stamp_rgba(nullptr, pixel, sizeof pixel)},
        {"flic_seek", flic_seek(nullptr, 1)},
        {"flic_advance", flic_advance(nullptr)},
        {"flic_open_file", flic_open_file(nullptr, nullptr, &none)},
    };
    for (const auto& [name, status] : refused) EXPECT_EQ(status, FLIC_ERROR_ARGUMENT) << name;
    EXPECT_EQ(std::string(flic_last_error()).rfind("flic_open_file: ", 0), 0u) << error();

    // Zero bytes are no FLIC file; a size over the limit is refused without reading the data.
    EXPECT_EQ(open(Bytes()), nullptr);
    // data() of an empty vector may be null, so a null address with size 0 has to count as an
    // empty file, while a null address with a size is an argument error.
    EXPECT_EQ(status_, FLIC_ERROR_NOT_FLIC);
    const uint8_t oneByte = 0;
    // One real byte stands behind a claimed SIZE_MAX, so the size must be judged before the data
    // are touched: reading further would leave the variable.
    EXPECT_EQ(flic_open_memory(&oneByte, SIZE_MAX, "huge.flc", nullptr, &none), FLIC_ERROR_BAD_INPUT);
    EXPECT_NE(error().find("huge.flc: the data are larger than the limit"), std::string::npos) << error();
    EXPECT_EQ(none, nullptr);

    // The defaults that zeroed options stand for, as Python and the player page read them: one
    // byte over the file limit is refused as with no options, before the data are read.
    flic_open_options defaults{"stale", 1, 1};
    // The struct starts with a value other than the default in every field, so a field that the
    // call left alone would show.
    flic_default_options(&defaults);
    EXPECT_EQ(defaults.module_path, nullptr);
    EXPECT_EQ(defaults.max_pixels, uint64_t{4096} * 4096);
    EXPECT_EQ(defaults.max_file_bytes, uint64_t{256} << 20);
    flic_default_options(nullptr);
    // Null options and the filled-in defaults must set the same limit: 256 << 20 is 268435456
    // bytes, and one more is refused by both. The vector's type is written out because a braced
    // list of nullptr and a pointer has no type to deduce.
    for (const flic_open_options* options : std::vector<const flic_open_options*>{nullptr, &defaults}) {
        EXPECT_EQ(flic_open_memory(&oneByte, defaults.max_file_bytes + 1, "over.flc", options, &none), FLIC_ERROR_BAD_INPUT);
        EXPECT_NE(error().find("over.flc: the data are larger than the limit"), std::string::npos) << error();
    }

    // The writer's file has no stamp.
    flic_animation* animation = open(buildAnimation(source_));
    ASSERT_NE(animation, nullptr) << error();
    // The size of 1000 is more than the 160 bytes needed, so the missing buffer is the sole reason
    // to refuse.
    EXPECT_EQ(flic_frame_rgba(animation, nullptr, 1000), FLIC_ERROR_ARGUMENT);
    EXPECT_EQ(flic_has_stamp(animation), 0);
    EXPECT_EQ(flic_stamp_indices(animation), nullptr);
    EXPECT_EQ(flic_stamp_rgba(animation, pixel, sizeof pixel), FLIC_ERROR_ARGUMENT);
    EXPECT_EQ(error(), "test.fli: the file has no postage stamp");

    // A stamp of no pixels is none: the file opens with its frames.
    Animation emptyStamp = countingAnimation(2, 40);
    // The stamp chunk is really there, with a size of 0 x 0 and no pixel data, so the answer to
    // flic_has_stamp cannot rest on the chunk's presence.
    emptyStamp.stampChunk = chunk(ChunkType::PStamp, stampPayload(0, 0, ChunkType::FliCopy, {}));
    animation = open(buildAnimation(emptyStamp));
    ASSERT_NE(animation, nullptr) << error();
    EXPECT_EQ(flic_has_stamp(animation), 0);
    EXPECT_EQ(indices(animation), emptyStamp.pictures[0]);
}

TEST_F(Capi, TheErrorTextBelongsToItsThread)
{
    EXPECT_EQ(open(Bytes(300, 7)), nullptr);
    std::string elsewhere = "unset";
    // The thread is joined before its result is read. It starts from "unset", so an empty text
    // proves that the new thread was answered, and answered without this thread's failure.
    std::thread([&] { elsewhere = flic_last_error(); }).join();
    EXPECT_EQ(elsewhere, "");
    EXPECT_EQ(error(), "test.fli: not a FLIC animation");
    EXPECT_NE(open(buildAnimation(source_)), nullptr);
    EXPECT_EQ(error(), "") << "a success clears it";
}

// Handles of their own on several threads at once play the same frames as one thread alone,
// and each thread's failures stay its own (run under ThreadSanitizer by hand).
TEST_F(Capi, SeparateHandlesOnSeparateThreadsPlayAlike)
{
    const Bytes bytes = buildAnimation(source_);
    const Bytes notFlic(300, 7);
    constexpr int Threads = 6;
    // One slot for each thread. A thread writes to its own slot alone and the vector never grows,
    // so no lock is needed; the slots are checked after every thread has been joined.
    std::vector<std::string> problems(Threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        // t is captured by value because the loop goes on changing it. The rest is captured by
        // reference and outlives the threads, which are joined before the test returns.
        threads.emplace_back([&, t] {
            const flic_open_options options{FLIC_MODULE_PATH, 0, 0};
            for (int round = 0; round < 20 && problems[t].empty(); ++round) {
                flic_animation* animation = nullptr;
                if (flic_open_memory(bytes.data(), bytes.size(), "test.fli", &options, &animation) != FLIC_OK) {
                    problems[t] = flic_last_error();
                    break;
                }
                // Six steps over four frames pass the end once, so the way back to frame 1 also
                // runs on several threads at a time.
                for (uint32_t step = 0; step < 6 && problems[t].empty(); ++step) {
                    if (indices(animation) != source_.pictures[step % 4])
                        problems[t] = "a wrong frame at step " + std::to_string(step);
                    if (flic_advance(animation) != FLIC_OK) problems[t] = flic_last_error();
                }
                flic_close(animation);
                // The refused open carries the thread's number in its name, so a text left by
                // another thread cannot be mistaken for this one's.
                const std::string name = "thread" + std::to_string(t) + ".fli";
                flic_animation* refused = nullptr;
                flic_open_memory(notFlic.data(), notFlic.size(), name.c_str(), &options, &refused);
                if (flic_last_error() != name + ": not a FLIC animation")
                    problems[t] = std::string("another's text: ") + flic_last_error();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < Threads; ++t) EXPECT_EQ(problems[t], "") << "thread " << t;
}

TEST_F(Capi, ALinkedInModuleIsUsedWhenNoPathIsGiven)
{
    // Loads the module by hand to get at its two entry points, which are then handed over as if
    // they had been linked into the program.
    void* library = dlopen(FLIC_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto identify = reinterpret_cast<NeloModuleIdentifyFunction>(dlsym(library, NeloModuleIdentifySymbol));
    auto newAnalyzer = reinterpret_cast<NeloNewAnalyzerFunction>(dlsym(library, NeloNewAnalyzerSymbol));
    // Answers like a module of another kind, so that the refusal below comes from what the module
    // says of itself and not from a missing function.
    const auto service = [](int32_t index) -> const char* { return index == 1 ? "NELO Image File Service" : nullptr; };

    EXPECT_EQ(flic_use_linked_module(service, newAnalyzer), FLIC_ERROR_MODULE) << "not a file reader";
    // One entry point without the other is refused, while two nulls, further down, take the linked
    // module back.
    EXPECT_EQ(flic_use_linked_module(identify, nullptr), FLIC_ERROR_MODULE);
    ASSERT_EQ(flic_use_linked_module(identify, newAnalyzer), FLIC_OK) << error();
    const Bytes bytes = buildAnimation(source_);
    flic_open_options options{"/nonexistent/module.so", 0, 0};
    flic_animation* animation = nullptr;
    // A path in the options is tried first, and when it cannot be loaded the open fails instead of
    // falling back on the linked module.
    EXPECT_EQ(flic_open_memory(bytes.data(), bytes.size(), "x", &options, &animation), FLIC_ERROR_MODULE) << "a path given still wins";
    ASSERT_EQ(flic_open_memory(bytes.data(), bytes.size(), "x", nullptr, &animation), FLIC_OK) << error();
    EXPECT_EQ(indices(animation), source_.pictures[0]);
    flic_close(animation);
    // The registration belongs to the library and not to a handle, so it has to be taken back
    // before dlclose: the stored functions live in the module being released.
    ASSERT_EQ(flic_use_linked_module(nullptr, nullptr), FLIC_OK);
    // With the linked module gone and no path given, the environment variable decides, and the
    // text names its path. The order is therefore the path in the options, then the linked module,
    // then the environment.
    setenv("FLIC_READER_MODULE", "/nonexistent/from-environment.so", 1);
    EXPECT_EQ(flic_open_memory(bytes.data(), bytes.size(), "x", nullptr, &animation), FLIC_ERROR_MODULE);
    EXPECT_NE(error().find("/nonexistent/from-environment.so"), std::string::npos) << error();
    // The environment is shared by the whole process, so the variable is removed before other
    // tests run.
    unsetenv("FLIC_READER_MODULE");
    dlclose(library);
}

// Every seed file cut at every 61st byte: whatever opens plays its whole frames round, in
// colour and with its stamp, without a step into a frame that is not whole. Under ASan a stray
// access aborts; the frame numbers are checked in any build.
TEST_F(Capi, CutSeedFilesPlayOnlyTheirWholeFrames)
{
    for (const auto& seed : flicfuzz::seedFiles()) {
        SCOPED_TRACE(seed.name);
        std::vector<size_t> sizes;
        // A seed of 130 bytes is cut at 0, 61 and 122, and the line after the loop adds the whole
        // 130. The loop stops below the full size, so that size is not tried twice.
        for (size_t size = 0; size < seed.bytes.size(); size += 61) sizes.push_back(size);
        sizes.push_back(seed.bytes.size());
        for (const size_t size : sizes) {
            // A copy of exactly the cut size puts the end of the buffer at the cut, where ASan
            // notices a read past it. Passing the whole seed with a smaller size would leave such
            // a read inside valid memory.
            const Bytes cutBytes(seed.bytes.begin(), seed.bytes.begin() + static_cast<std::ptrdiff_t>(size));
            flic_animation* animation = open(cutBytes);
            if (animation == nullptr) {
                EXPECT_NE(status_, FLIC_OK);
                // A refusal is a fine outcome for a cut file, as long as it comes with a text that
                // begins with the file's name.
                EXPECT_EQ(error().rfind("test.fli: ", 0), 0u) << error();
                continue;
            }
            const uint32_t whole = flic_whole_frames(animation);
            ASSERT_GE(whole, 1u) << size;
            std::vector<uint8_t> rgba(size_t{flic_width(animation)} * flic_height(animation) * 4);
            // For three whole frames this is 7 steps: twice round and one step into the third
            // round, so looping is tried from a state that was itself reached by looping.
            for (uint32_t step = 0; step < 2 * whole + 1; ++step) {
                ASSERT_EQ(flic_frame_rgba(animation, rgba.data(), rgba.size()), FLIC_OK);
                const uint32_t before = flic_current_frame(animation);
                if (flic_advance(animation) != FLIC_OK) {
                    ADD_FAILURE() << "cut at " << size << ": the step from frame " << before << " failed: " << error();
                    // Leaves this cut after its first failed step, since the following ones would
                    // repeat it; the other cuts are still tried.
                    break;
                }
                // The last whole frame is followed by frame 1. With a single whole frame, each
                // step goes from 1 to 1.
                EXPECT_EQ(flic_current_frame(animation), before == whole ? 1u : before + 1) << "cut at " << size;
            }
            if (flic_has_stamp(animation)) {
                std::vector<uint8_t> stamp(size_t{flic_stamp_width(animation)} * flic_stamp_height(animation) * 4);
                EXPECT_EQ(flic_stamp_rgba(animation, stamp.data(), stamp.size()), FLIC_OK);
            }
        }
    }
}

}  // namespace

// Into a caller's picture with a gap after each row: every frame as flic_frame_rgba gives it,
// the gaps untouched, through full writes and updates alike, and the sizes that do not fit.
TEST_F(Capi, RgbaIntoACallersPictureWithUpdates)
{
    flic_animation* animation = open(buildAnimation(source_));
    ASSERT_EQ(status_, FLIC_OK) << error();
    // Rows of 40 bytes start 46 apart. The last row needs no gap after it, so the size is 46 * 3 +
    // 40 = 178 bytes and not 4 * 46 = 184.
    constexpr size_t Row = 10 * 4, Stride = Row + 6, Size = Stride * 3 + Row;
    std::vector<uint8_t> picture(Size, 0xEE);
    for (uint32_t step = 0; step < 6; ++step) {
        // Step 0 has to write in full, as the picture holds nothing but the 0xEE filling. Step 3
        // writes in full over an older frame, and step 4 updates from frame 4 to frame 1 across
        // the loop.
        const unsigned flags = step == 0 || step == 3 ? 0 : FLIC_RGBA_UPDATE;
        ASSERT_EQ(flic_frame_rgba_into(animation, picture.data(), Stride, Size, flags), FLIC_OK) << error();
        std::vector<uint8_t> whole(Row * 4);
        // The reference is taken between two updates on the same handle, so the test also shows
        // that flic_frame_rgba does not disturb the update that follows.
        ASSERT_EQ(flic_frame_rgba(animation, whole.data(), whole.size()), FLIC_OK);
        for (size_t y = 0; y < 4; ++y) {
            EXPECT_EQ(Bytes(picture.begin() + y * Stride, picture.begin() + y * Stride + Row),
                      Bytes(whole.begin() + y * Row, whole.begin() + (y + 1) * Row))
                << "step " << step << ", row " << y;
            // There are three gaps for four rows; after the last row the buffer ends.
            if (y < 3) {
                EXPECT_EQ(Bytes(picture.begin() + y * Stride + Row, picture.begin() + (y + 1) * Stride), Bytes(6, 0xEE));
            }
        }
        ASSERT_EQ(flic_advance(animation), FLIC_OK) << error();
    }
    // Each size misses by one byte: rows 39 apart for 40 bytes of pixels, then 177 bytes in all
    // where 178 are needed.
    EXPECT_EQ(flic_frame_rgba_into(animation, picture.data(), Row - 1, Size, 0), FLIC_ERROR_ARGUMENT);
    EXPECT_NE(error().find("rows 39 bytes apart cannot hold 4 rows of 40"), std::string::npos) << error();
    EXPECT_EQ(flic_frame_rgba_into(animation, picture.data(), Stride, Size - 1, 0), FLIC_ERROR_ARGUMENT);
    // Three such strides are more than size_t can hold, so the check of the size has to cope with
    // a product that overflows.
    EXPECT_EQ(flic_frame_rgba_into(animation, picture.data(), SIZE_MAX / 2, Size, 0), FLIC_ERROR_ARGUMENT) << "no wrap";
    EXPECT_EQ(flic_frame_rgba_into(animation, nullptr, Stride, Size, 0), FLIC_ERROR_ARGUMENT);
    EXPECT_EQ(flic_frame_rgba_into(nullptr, picture.data(), Stride, Size, 0), FLIC_ERROR_ARGUMENT);
}

// The module stays loaded after its last animation closes, so the next open does not load it
// again; a module that cannot be loaded is tried afresh each time.
TEST_F(Capi, AModuleStaysLoadedForTheNextOpen)
{
    flic_close(open(buildAnimation(source_)));
    // The handle was closed in the line above, so it must leave the list before TearDown closes it
    // again. This comes before the ASSERT, which may end the test early.
    opened_.clear();
    ASSERT_EQ(status_, FLIC_OK) << error();
    // RTLD_NOLOAD gives a handle only if the module is already in memory and loads nothing itself.
    // It does count as one more reference, which the dlclose below gives back.
    void* still = dlopen(FLIC_MODULE_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    EXPECT_NE(still, nullptr) << "the module was unloaded with its last animation";
    if (still != nullptr) dlclose(still);
    const Bytes bytes = buildAnimation(source_);
    // The second attempt must end in the same status and the same text as the first, so a failed
    // load leaves nothing behind that changes the next answer.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(open(bytes, {.module_path = "/nonexistent/module.so", .max_pixels = 0, .max_file_bytes = 0}), nullptr);
        EXPECT_EQ(status_, FLIC_ERROR_MODULE);
        EXPECT_NE(error().find("/nonexistent/module.so: cannot load"), std::string::npos) << error();
    }
}
