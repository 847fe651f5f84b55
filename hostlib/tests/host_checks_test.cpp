// What the host library must notice about the module and the input, each case the smallest
// that fails when the check is left out: a fake module wrapped round the real one (wrong frame
// numbers, another kind of library, no reader on a restart), a stream that fails while frame 1
// decodes, a picture 0 wide, going back to an earlier frame, and where a bare module name is
// looked for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "host/nelo_file_analyzer.h"
#include "hostlib/animation.h"
#include "hostlib/memory_stream.h"
#include "testkit/flic_writer.h"

using flichost::HostError;
using namespace flictest;

namespace {

// The real module, and how the fake one lies.
struct FakeModule {
    // Set in SetUp before a test runs; a FakeAnalyzer asks it for the real analyzer it wraps, so
    // it must be there before the first one is made.
    std::unique_ptr<flichost::LoadedModule> real;
    // What fakeIdentify answers at index 1. Null stands for a library that names no kind.
    const char* kind = "NELO Image File Reader";
    // Added to a successful answer of advance: with 1, a true answer of 2 becomes 3. At 0 the real
    // numbers pass unchanged.
    int32_t frameAnswerOffset = 0;
    // Steps of more frames than this are refused, as a host waiting for them would hang.
    int32_t longestStep = 1000;
    // The analyzer makes no reader, as a module out of memory would.
    bool noReader = false;
};
// Global because the two entry points are plain functions with nowhere to carry a state. A test
// may change it while an animation is open, and the next call sees the change.
FakeModule fake;

// Passes calls straight to the real reader; advance alone can refuse or alter the answer.
class FakeReader final : public NeloFileReader {
public:
    explicit FakeReader(NeloFileReader* real) : real_(real) {}
    int32_t open(int32_t mode) override { return real_->open(mode); }
    int32_t close() override { return real_->close(); }
    int32_t resume() override { return real_->resume(); }
    void suspend() override { real_->suspend(); }
    int32_t advance(int32_t count) override
    {
        // Refused before the real reader is asked, so its position does not move.
        if (count > fake.longestStep) return 0;
        const int32_t answer = real_->advance(count);
        // An answer of 0 means failure and stays 0; with the offset added it would look like frame
        // 1.
        return answer == 0 ? 0 : answer + fake.frameAnswerOffset;
    }
    int32_t readRow(int32_t row, void* destination) override { return real_->readRow(row, destination); }
    int32_t getAttribute(uint32_t id, uintptr_t* value) override { return real_->getAttribute(id, value); }
    int32_t setAttribute(uint32_t id, const uint32_t* value) override { return real_->setAttribute(id, value); }

private:
    // The wrapper owns the real reader, which goes when the wrapper is deleted.
    std::unique_ptr<NeloFileReader> real_;
};

class FakeAnalyzer final : public NeloFileAnalyzer {
public:
    int32_t identify(NeloStream* stream, const char* name) override { return real_->identify(stream, name); }
    NeloFileReader* createReader(NeloStream* stream) override
    {
        return fake.noReader ? nullptr : new FakeReader(real_->createReader(stream));
    }
    const char* formatName() override { return real_->formatName(); }

private:
    // Taken from the real module as the fake is constructed, so each fake analyzer has its own
    // real one.
    std::unique_ptr<NeloFileAnalyzer> real_ = fake.real->newAnalyzer();
};

const char* fakeIdentify(int32_t index) { return index == 1 ? fake.kind : nullptr; }
NeloFileAnalyzer* fakeNewAnalyzer() { return new FakeAnalyzer(); }

// Pixel i of picture k holds i + 40k. At the default width a picture has 12 pixels, so the three
// hold 0 to 11, 40 to 51 and 80 to 91: no index is shared, and a wrong frame cannot pass for the
// right one. A width of 0 gives empty pictures.
flictest::Animation threeFrames(uint32_t width = 6)
{
    flictest::Animation animation;
    animation.width = width;
    animation.height = 2;
    animation.palette768 = Bytes(768, 9);
    for (uint8_t shift = 0; shift < 3; ++shift) {
        Bytes pixels(size_t{width} * 2);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i + shift * 40);
        animation.pictures.push_back(pixels);
    }
    return animation;
}

class HostChecks : public ::testing::Test {
protected:
    // Replaces the whole state, so no lie told in one test reaches the next.
    void SetUp() override { fake = FakeModule{std::make_unique<flichost::LoadedModule>(FLIC_MODULE_PATH)}; }
    // Runs after the test body's locals are gone, so an animation and its readers are destroyed
    // before the real module is let go.
    void TearDown() override { fake = FakeModule{}; }

    // Keeps the bytes in the fixture because the stream is handed just a pointer and a size, while
    // callers often pass a temporary. A second open in the same test would replace the bytes under
    // the first animation. Opening also decodes frame 1, so a failure there is thrown from here. A
    // stream passed in is used instead of the kept bytes.
    std::unique_ptr<flichost::Animation> open(const flichost::LoadedModule& module, const Bytes& bytes,
                                              std::unique_ptr<flichost::HostStream> stream = nullptr)
    {
        bytes_ = bytes;
        if (!stream) stream = std::make_unique<flichost::MemoryStream>(bytes_.data(), bytes_.size());
        return std::make_unique<flichost::Animation>(module, std::move(stream), "t.flc");
    }
    // Puts the kind's number before the message, so one comparison checks both. Exceptions of
    // another type pass through and fail the test themselves.
    static std::string failure(const std::function<void()>& work)
    {
        try {
            work();
        } catch (const HostError& error) {
            return std::to_string(static_cast<int>(error.kind())) + " " + error.what();
        }
        return "no failure";
    }
    Bytes bytes_;
};

// The offset is set after opening, so frame 1 arrives with its true number. The step then really
// reaches frame 2, the fake answers 3, and the animation must refuse it and still count itself at
// frame 1.
TEST_F(HostChecks, AModuleAnsweringAnotherFrameNumberIsAModuleFault)
{
    const flichost::LoadedModule module(fakeIdentify, fakeNewAnalyzer, "fake");
    const auto animation = open(module, buildAnimation(threeFrames()));
    fake.frameAnswerOffset = 1;
    EXPECT_EQ(failure([&] { animation->advance(1); }),
              std::to_string(static_cast<int>(HostError::Kind::Module)) + " t.flc: the module answered frame 3 where frame 2 was due");
    EXPECT_EQ(animation->currentFrame(), 1u);
}

// The constructor of LoadedModule makes the check, before an analyzer is asked for.
TEST_F(HostChecks, ALibraryOfAnotherKindIsNoReader)
{
    fake.kind = "NELO Image File Writer";
    EXPECT_NE(failure([] {
                  flichost::LoadedModule module(fakeIdentify, fakeNewAnalyzer, "other.so");
              }).find("other.so: cannot load the FLIC module: it is not a file reader module"),
              std::string::npos);
    // Begins with the right name: a comparison of the first characters alone would accept it.
    fake.kind = "NELO Image File Reader and more";
    EXPECT_NE(failure([] { flichost::LoadedModule module(fakeIdentify, fakeNewAnalyzer, "other.so"); }).find("not a file reader"),
              std::string::npos);
    fake.kind = nullptr;
    EXPECT_NE(failure([] { flichost::LoadedModule module(fakeIdentify, fakeNewAnalyzer, "other.so"); }).find("not a file reader"),
              std::string::npos);
}

// Reads past a place fail as a device would, while the stream is told to.
class FailingStream final : public flichost::BorrowedStream {
public:
    // Without a flag the stream fails from the start; with one, only while the flag is true.
    FailingStream(const Bytes& bytes, size_t failFrom, bool* failing = nullptr)
        : inner_(bytes.data(), bytes.size()), failFrom_(failFrom), failing_(failing)
    {
    }
    int32_t open(int32_t mode) override
    {
        // A restart reads from the first byte again, so the count must go back with it.
        position_ = 0;
        return inner_.open(mode);
    }
    int32_t read(void* destination, int32_t count) override
    {
        // A read whose end would pass failFrom_ is refused whole, even if it begins before it.
        // With failFrom_ at 150, 16 bytes from 144 fail, while 6 bytes from 144 pass.
        if ((failing_ == nullptr || *failing_) && position_ + static_cast<size_t>(count) > failFrom_) {
            error_ = "read: Input/output error";
            return 0;
        }
        // A read that gets through drops the earlier error, so it is not reported for a later
        // step.
        error_.clear();
        const int32_t got = inner_.read(destination, count);
        // Counts the bytes really read, which near the end may be fewer than were asked for.
        position_ += static_cast<size_t>(got);
        return got;
    }
    int32_t seek(uint32_t position, int32_t origin) override
    {
        if (origin == 0) position_ = position;
        return inner_.seek(position, origin);
    }

private:
    flichost::MemoryStream inner_;
    size_t failFrom_;
    // Points at the test's own variable, so the test can switch the failure on and off after the
    // animation has taken the stream.
    bool* failing_;
    size_t position_ = 0;
};

// 128 bytes of file header, 16 of frame header and 6 of chunk header make 150: the first read
// ending beyond that fails. The error must come out as an I/O error with the stream's own text,
// not as bad input.
TEST_F(HostChecks, AnIoErrorWhileFrameOneDecodesIsReported)
{
    const Bytes bytes = buildAnimation(threeFrames());
    // Past the header and frame 1's own header: the failure comes inside frame 1's chunks.
    const std::string why = failure([&] { open(*fake.real, bytes, std::make_unique<FailingStream>(bytes, 128 + 16 + 6)); });
    EXPECT_EQ(why, std::to_string(static_cast<int>(HostError::Kind::Io)) + " t.flc: read: Input/output error");
}

TEST_F(HostChecks, AfterAStepFailsTheNextStartsAgainFromFrameOne)
{
    const flictest::Animation source = threeFrames();
    const FlicFile file = animationFile(source);
    const Bytes bytes = file.build();
    bool failing = false;
    // Frame offsets count from 0, so 2 is frame 3; 20 bytes in is 4 past its 16-byte header.
    const auto animation = open(*fake.real, bytes, std::make_unique<FailingStream>(bytes, file.frameOffset(2) + 20, &failing));
    animation->advance(1);
    failing = true;  // half-way through frame 3
    EXPECT_EQ(failure([&] { animation->advance(1); }),
              std::to_string(static_cast<int>(HostError::Kind::Io)) + " t.flc: read: Input/output error");
    // The failed step leaves the count at the last frame reached.
    EXPECT_EQ(animation->currentFrame(), 2u);
    failing = false;
    // Still one step for the caller, from 2 to 3, although the decoding begins again at frame 1.
    // The pixels compared below show that nothing of the half-read frame is left.
    animation->advance(1);
    EXPECT_EQ(animation->currentFrame(), 3u);
    flichost::FramePicture frame;
    animation->readFrame(frame);
    EXPECT_EQ(frame.pixels, source.pictures[2]);
}

TEST_F(HostChecks, ARestartThatGetsNoReaderLeavesTheAnimationUsable)
{
    const flictest::Animation source = threeFrames();
    const flichost::LoadedModule module(fakeIdentify, fakeNewAnalyzer, "fake");
    const auto animation = open(module, buildAnimation(source));
    fake.frameAnswerOffset = 1;  // the step fails: the next one starts again from frame 1
    EXPECT_NE(failure([&] { animation->advance(1); }), "no failure");
    fake.frameAnswerOffset = 0;
    // The restart now due asks for a new reader and gets null.
    fake.noReader = true;
    EXPECT_EQ(failure([&] { animation->advance(1); }),
              std::to_string(static_cast<int>(HostError::Kind::Module)) + " t.flc: the module made no reader for it");
    EXPECT_EQ(animation->currentFrame(), 1u);
    fake.noReader = false;
    // The failed restart must not use up the need for one: this step tries again and ends at frame
    // 2.
    animation->advance(1);
    EXPECT_EQ(animation->currentFrame(), 2u);
    flichost::FramePicture frame;
    animation->readFrame(frame);
    EXPECT_EQ(frame.pixels, source.pictures[1]);
}

TEST_F(HostChecks, APictureNoneWideHasNoStamp)
{
    flictest::Animation source = threeFrames(0);
    // The file does carry a 2 by 2 stamp, so its absence from the info comes from the picture's
    // width.
    source.stampChunk = chunk(ChunkType::PStamp, stampCopyPayload(Bytes(4, 1), 2, 2));
    const auto animation = open(*fake.real, buildAnimation(source));
    EXPECT_EQ(animation->info().width, 0u);
    EXPECT_FALSE(animation->info().stamp);
}

TEST_F(HostChecks, GoingBackStartsAgainFromFrameOne)
{
    const flictest::Animation source = threeFrames();
    FlicFile file = animationFile(source);
    file.ring.reset();  // the loop without a ring frame draws frame 1 over frame 3: not frame 1
    const flichost::LoadedModule module(fakeIdentify, fakeNewAnalyzer, "fake");
    const auto animation = open(module, file.build());
    flichost::FramePicture frame;
    // Mixes steps forward with the ways back 3 to 1, 2 to 1 and 3 to 2.
    for (const uint32_t target : {3u, 1u, 2u, 1u, 3u, 2u}) {
        animation->goToFrame(target);
        EXPECT_EQ(animation->currentFrame(), target);
        animation->readFrame(frame);
        EXPECT_EQ(frame.pixels, source.pictures[target - 1]) << "frame " << target;
    }
    EXPECT_EQ(failure([&] { animation->goToFrame(4); }),
              std::to_string(static_cast<int>(HostError::Kind::BadInput)) + " t.flc: there is no frame 4");
}

TEST(ModuleLoading, ABareNameIsLookedForInTheWorkingFolderOnly)
{
    // The process number keeps test runs going on side by side out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("module-here-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(FLIC_MODULE_PATH, folder / "libcopied.so", std::filesystem::copy_options::overwrite_existing);
    const auto before = std::filesystem::current_path();
    // The working folder belongs to the whole process, so it is put back below, before the
    // temporary one is removed.
    std::filesystem::current_path(folder);
    EXPECT_NO_THROW(flichost::LoadedModule{"libcopied.so"});
    // libc is on the library path, not here: a search would load it and then find no entry points.
    try {
        flichost::LoadedModule module("libc.so.6");
        ADD_FAILURE() << "loaded";
    } catch (const HostError& error) {
        EXPECT_NE(std::string(error.what()).find("No such file"), std::string::npos) << error.what();
    }
    std::filesystem::current_path(before);
    std::filesystem::remove_all(folder);
}

}  // namespace
