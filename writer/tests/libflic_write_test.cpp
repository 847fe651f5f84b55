// libflic's write calls as a C program uses them: memory and file writers, what they leave
// on disk when they succeed, fail or are dropped, and the errors they answer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "capi/flic.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Frames pass through libflic's C calls: a writer is opened for memory or for a file, takes frames
// one by one and ends with close or abort, and the result is opened again and compared by
// expectServes. The file tests work in a Folder of their own, so its listing shows exactly what a
// writer left behind. Each failure is checked by its status and, where the wording matters, by
// flic_last_error read right after the failing call.
Bytes greyPalette()
{
    Bytes p(768);
    for (size_t i = 0; i < 768; ++i) p[i] = static_cast<uint8_t>(i / 3);
    return p;
}

// A fresh temporary folder, removed with all its contents at the end of the test, also when an
// ASSERT leaves early. It must not be copied, since each copy would delete the same folder.
struct Folder {
    Folder()
    {
        // mkdtemp replaces the six X in place, so it needs a string it can write to.
        std::string pattern = (fs::temp_directory_path() / "flic-write-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~Folder() { fs::remove_all(path); }
    // The order of a directory listing is not fixed, so a test that expects several names would
    // have to sort them.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(path)) out.push_back(entry.path().filename().string());
        return out;
    }
    fs::path path;
};

// The fields not set here are zero, which also means an FLC file, since fli is 0.
flic_writer_options sized(uint32_t w, uint32_t h)
{
    flic_writer_options o{};
    o.width = w, o.height = h;
    return o;
}

// Each frame starts from a plain background of 1 and sets one pixel, at 0, 7 and 14, to 90, 91 and
// 92. Two pixels differ between neighbours: the old mark goes and a new one comes.
std::vector<Bytes> threeFrames()
{
    std::vector<Bytes> frames;
    for (uint8_t i = 0; i < 3; ++i) {
        Bytes f(12 * 5, 1);
        f[i * 7] = static_cast<uint8_t>(90 + i);
        frames.push_back(f);
    }
    return frames;
}

// Takes over the animation and closes it at the end, so callers must not use it afterwards. It has
// to be freshly opened, because frame 1 is read without an advance.
void expectServes(flic_animation* a, const std::vector<Bytes>& frames, double delay)
{
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(flic_frame_count(a), frames.size());
    EXPECT_DOUBLE_EQ(flic_delay_ms(a), delay);
    for (size_t i = 0; i < frames.size(); ++i) {
        if (i > 0) {
            ASSERT_EQ(flic_advance(a), FLIC_OK);
        }
        EXPECT_EQ(Bytes(flic_frame_indices(a), flic_frame_indices(a) + frames[i].size()), frames[i]) << "frame " << i + 1;
    }
    flic_close(a);
}

flic_open_options moduleOptions()
{
    flic_open_options o{};
    o.module_path = FLIC_MODULE_PATH;
    return o;
}

TEST(LibflicWrite, MemoryWriterGivesBytesTheReaderServes)
{
    const auto options = sized(12, 5);
    flic_writer* w = nullptr;
    ASSERT_EQ(flic_writer_open_memory(&options, &w), FLIC_OK) << flic_last_error();
    const Bytes palette = greyPalette();
    for (const Bytes& f : threeFrames()) ASSERT_EQ(flic_writer_add_frame(w, f.data(), f.size(), palette.data(), 768, 55), FLIC_OK);
    // Asked before close, because the writer is gone after it.
    EXPECT_DOUBLE_EQ(flic_writer_stored_delay_ms(w), 55);
    uint8_t* bytes = nullptr;
    size_t size = 0;
    ASSERT_EQ(flic_writer_close(w, &bytes, &size), FLIC_OK) << flic_last_error();
    const auto open = moduleOptions();
    flic_animation* a = nullptr;
    EXPECT_EQ(flic_open_memory(bytes, size, "made", &open, &a), FLIC_OK) << flic_last_error();
    // Freed before any frame is compared, so the test also shows that the open animation does not
    // depend on the caller's buffer.
    flic_free(bytes);
    expectServes(a, threeFrames(), 55);
}

TEST(LibflicWrite, FileAppearsWholeAtCloseAndReplacesTheOldOne)
{
    Folder folder;
    const fs::path target = folder.path / "out.flc";
    // The temporary stream closes at the end of the statement, so the three bytes are on disk
    // before the writer opens.
    std::ofstream(target) << "old";
    auto options = sized(12, 5);
    options.fli = 1;
    flic_writer* w = nullptr;
    ASSERT_EQ(flic_writer_open_file(target.c_str(), &options, &w), FLIC_OK) << flic_last_error();
    const Bytes palette = greyPalette();
    // 100 ms is exactly 7/70 s, so the FLI file can give back the same delay without rounding.
    for (const Bytes& f : threeFrames()) ASSERT_EQ(flic_writer_add_frame(w, f.data(), f.size(), palette.data(), 768, 100), FLIC_OK);
    EXPECT_EQ(fs::file_size(target), 3u) << "the old file stays until the new one is whole";
    ASSERT_EQ(flic_writer_close(w, nullptr, nullptr), FLIC_OK) << flic_last_error();
    // The target is the only name left, so no working file of the writer remains beside it.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"out.flc"});
    const auto open = moduleOptions();
    flic_animation* a = nullptr;
    EXPECT_EQ(flic_open_file(target.c_str(), &open, &a), FLIC_OK) << flic_last_error();
    expectServes(a, threeFrames(), 100);
}

TEST(LibflicWrite, FailuresLeaveNoFileAndSayWhy)
{
    Folder folder;
    const fs::path target = folder.path / "out.flc";
    const Bytes palette = greyPalette(), frame(12 * 5, 3);
    flic_writer* w = nullptr;

    // The size is refused at opening, before any frame, and the writer pointer stays null.
    const auto huge = sized(5000, 5000);
    EXPECT_EQ(flic_writer_open_file(target.c_str(), &huge, &w), FLIC_ERROR_ARGUMENT);
    EXPECT_EQ(w, nullptr);
    EXPECT_NE(std::string(flic_last_error()).find("larger than"), std::string::npos) << flic_last_error();

    const auto options = sized(12, 5);
    EXPECT_EQ(flic_writer_open_file(folder.path.c_str(), &options, &w), FLIC_ERROR_IO) << "a folder is not replaced";

    // Refused frames are not written, and the writer goes on.
    ASSERT_EQ(flic_writer_open_file(target.c_str(), &options, &w), FLIC_OK) << flic_last_error();
    // Three refusals come before the first accepted frame: a short palette, one index too few and
    // a null picture. The frame after them is accepted with 40 ms, which is why 80 ms is then
    // refused.
    EXPECT_EQ(flic_writer_add_frame(w, frame.data(), frame.size(), palette.data(), 700, 40), FLIC_ERROR_ARGUMENT);
    EXPECT_NE(std::string(flic_last_error()).find("palette of 700 bytes"), std::string::npos) << flic_last_error();
    EXPECT_EQ(flic_writer_add_frame(w, frame.data(), frame.size() - 1, palette.data(), 768, 40), FLIC_ERROR_ARGUMENT);
    EXPECT_EQ(flic_writer_add_frame(w, nullptr, frame.size(), palette.data(), 768, 40), FLIC_ERROR_ARGUMENT);
    ASSERT_EQ(flic_writer_add_frame(w, frame.data(), frame.size(), palette.data(), 768, 40), FLIC_OK);
    EXPECT_EQ(flic_writer_add_frame(w, frame.data(), frame.size(), palette.data(), 768, 80), FLIC_ERROR_ARGUMENT);
    EXPECT_NE(std::string(flic_last_error()).find("one delay"), std::string::npos) << flic_last_error();
    // abort ends the writer, so w must not be used again until the next open sets it.
    flic_writer_abort(w);
    EXPECT_TRUE(folder.names().empty()) << "an abandoned write leaves nothing";

    ASSERT_EQ(flic_writer_open_file(target.c_str(), &options, &w), FLIC_OK);
    // close ends the writer even though it fails, so no abort follows.
    EXPECT_EQ(flic_writer_close(w, nullptr, nullptr), FLIC_ERROR_ARGUMENT) << "no frames";
    EXPECT_NE(std::string(flic_last_error()).find("at least one frame"), std::string::npos) << flic_last_error();
    EXPECT_TRUE(folder.names().empty());

    // Null arguments are answered with an error instead of a crash, and abort accepts null as
    // nothing to do.
    EXPECT_EQ(flic_writer_open_memory(nullptr, &w), FLIC_ERROR_ARGUMENT);
    EXPECT_EQ(flic_writer_add_frame(nullptr, frame.data(), frame.size(), palette.data(), 768, 0), FLIC_ERROR_ARGUMENT);
    EXPECT_EQ(flic_writer_close(nullptr, nullptr, nullptr), FLIC_ERROR_ARGUMENT);
    flic_writer_abort(nullptr);
}

}  // namespace
