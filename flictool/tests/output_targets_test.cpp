// Where an output goes, by what its path names: files are replaced whole, links are followed,
// devices, FIFOs and standard output are written straight through, and the input itself is
// refused before anything is written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "flictool/tests/solid_frames.h"
#include "flictool/tests/tool_runner.h"
#include "testkit/flic_writer.h"

using namespace flictest;
using namespace flictooltest;

namespace {

Bytes smallAnimation() { return buildAnimation(solidFrames(8, 4, {0, 40, 80}, 70, 100)); }

std::string slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

mode_t kindOf(const std::filesystem::path& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? (status.st_mode & S_IFMT) : 0;
}

struct Target {
    std::string name;
    // Makes the output place in the scratch directory and answers the output argument, or
    // nothing when this machine cannot have it.
    std::function<std::optional<std::string>(const ScratchDirectory&)> prepare;
    int exitStatus;
    // Checks what is there afterwards; `gif` holds the bytes that a plain file receives.
    std::function<void(const ScratchDirectory&, const ToolRun&, const std::string& gif)> check;
};

void PrintTo(const Target& value, std::ostream* out) { *out << value.name; }

class OutputTargets : public ::testing::TestWithParam<Target> {};

TEST_P(OutputTargets, WriteWithoutDestroying)
{
    const ScratchDirectory scratch;
    const auto input = scratch / "input.flc";
    writeBytes(input, smallAnimation());
    const std::string inputBytes = slurp(input);
    const ToolRun reference = runTool({"gif", input.string(), (scratch / "reference.gif").string()});
    ASSERT_EQ(reference.exitStatus, 0) << reference.err;
    const std::string gif = slurp(scratch / "reference.gif");
    ASSERT_FALSE(gif.empty());

    const auto output = GetParam().prepare(scratch);
    if (!output) GTEST_SKIP() << GetParam().name << ": not available on this machine (mknod not permitted, or no /dev/full)";
    const ToolRun run = runTool({"gif", input.string(), *output});
    EXPECT_EQ(run.signal, 0);
    ASSERT_EQ(run.exitStatus, GetParam().exitStatus) << run.err;
    GetParam().check(scratch, run, gif);
    EXPECT_EQ(slurp(input), inputBytes) << "the input changed";
    for (const auto& name : scratch.entries()) EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Gif, OutputTargets,
    ::testing::Values(
        Target{"NewFile", [](const ScratchDirectory& s) { return (s / "new.gif").string(); }, 0,
               [](const ScratchDirectory& s, const ToolRun&, const std::string& gif) { EXPECT_EQ(slurp(s / "new.gif"), gif); }},
        Target{"ExistingFileKeepsItsMode",
               [](const ScratchDirectory& s) {
                   writeBytes(s / "old.gif", Bytes{'o', 'l', 'd'});
                   ::chmod((s / "old.gif").c_str(), 0640);
                   return (s / "old.gif").string();
               },
               0,
               [](const ScratchDirectory& s, const ToolRun&, const std::string& gif) {
                   EXPECT_EQ(slurp(s / "old.gif"), gif);
                   struct stat status {};
                   ASSERT_EQ(::stat((s / "old.gif").c_str(), &status), 0);
                   EXPECT_EQ(status.st_mode & 0777, 0640u);
               }},
        Target{"SymlinkReplacesItsTarget",
               [](const ScratchDirectory& s) {
                   std::filesystem::create_directory(s / "real");
                   writeBytes(s / "real" / "kept.gif", Bytes{'o', 'l', 'd'});
                   std::filesystem::create_symlink("real/kept.gif", s / "link.gif");
                   return (s / "link.gif").string();
               },
               0,
               [](const ScratchDirectory& s, const ToolRun&, const std::string& gif) {
                   EXPECT_EQ(kindOf(s / "link.gif"), static_cast<mode_t>(S_IFLNK));
                   EXPECT_EQ(slurp(s / "real" / "kept.gif"), gif);
                   EXPECT_EQ(s.entries("real"), std::vector<std::string>{"kept.gif"});
               }},
        Target{"DanglingSymlinkMakesItsTarget",
               [](const ScratchDirectory& s) {
                   std::filesystem::create_symlink("made.gif", s / "link.gif");
                   return (s / "link.gif").string();
               },
               0,
               [](const ScratchDirectory& s, const ToolRun&, const std::string& gif) {
                   EXPECT_EQ(kindOf(s / "link.gif"), static_cast<mode_t>(S_IFLNK));
                   EXPECT_EQ(slurp(s / "made.gif"), gif);
               }},
        Target{"CharacterDeviceStaysADevice",
               [](const ScratchDirectory& s) {
                   // A null device of our own, so that the system's node is never at stake.
                   if (::mknod((s / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) return std::optional<std::string>();
                   return std::optional<std::string>((s / "null").string());
               },
               0,
               [](const ScratchDirectory& s, const ToolRun& run, const std::string&) {
                   EXPECT_EQ(kindOf(s / "null"), static_cast<mode_t>(S_IFCHR));
                   EXPECT_NE(run.out.find("wrote " + (s / "null").string()), std::string::npos) << run.out;
               }},
        Target{"StandardOutputGetsTheBytes", [](const ScratchDirectory&) { return std::string("-"); }, 0,
               [](const ScratchDirectory& s, const ToolRun& run, const std::string& gif) {
                   EXPECT_EQ(run.out, gif);
                   EXPECT_NE(run.err.find("wrote -"), std::string::npos) << run.err;
                   EXPECT_FALSE(std::filesystem::exists(s / "-"));
               }},
        Target{"TheInputItselfIsRefused", [](const ScratchDirectory& s) { return (s / "input.flc").string(); }, 2,
               [](const ScratchDirectory& s, const ToolRun& run, const std::string&) {
                   EXPECT_NE(run.err.find((s / "input.flc").string() + ": cannot write it: it is the input file"), std::string::npos)
                       << run.err;
               }},
        Target{"ALinkToTheInputIsRefused",
               [](const ScratchDirectory& s) {
                   std::filesystem::create_symlink("input.flc", s / "alias.gif");
                   return (s / "alias.gif").string();
               },
               2,
               [](const ScratchDirectory& s, const ToolRun& run, const std::string&) {
                   EXPECT_NE(run.err.find((s / "alias.gif").string()), std::string::npos) << run.err;
                   EXPECT_EQ(kindOf(s / "alias.gif"), static_cast<mode_t>(S_IFLNK));
               }},
        Target{"FullDeviceFailsNamingIt",
               [](const ScratchDirectory&) {
                   if (kindOf("/dev/full") != S_IFCHR) return std::optional<std::string>();
                   return std::optional<std::string>("/dev/full");
               },
               2,
               [](const ScratchDirectory&, const ToolRun& run, const std::string&) {
                   ASSERT_EQ(run.errLines().size(), 1u) << run.err;
                   EXPECT_EQ(run.errLines()[0].rfind("flictool: /dev/full: cannot write it", 0), 0u) << run.err;
                   EXPECT_EQ(kindOf("/dev/full"), static_cast<mode_t>(S_IFCHR));
               }}),
    [](const ::testing::TestParamInfo<Target>& info) { return info.param.name; });

// A FIFO needs its reader running while the tool writes, so it has a test of its own.
TEST(OutputTargetFifo, IsWrittenStraightThrough)
{
    const ScratchDirectory scratch;
    const auto input = scratch / "input.flc";
    writeBytes(input, smallAnimation());
    ASSERT_EQ(runTool({"gif", input.string(), (scratch / "reference.gif").string()}).exitStatus, 0);
    ASSERT_EQ(::mkfifo((scratch / "pipe").c_str(), 0600), 0) << std::strerror(errno);

    const auto pipe = scratch / "pipe";
    std::string received;
    std::thread reader([&] { received = slurp(pipe); });
    const ToolRun run = runTool({"gif", input.string(), pipe.string()});
    // Should the tool never have opened the pipe, this open releases the waiting reader.
    const int release = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (release >= 0) ::close(release);
    reader.join();
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(received, slurp(scratch / "reference.gif"));
    EXPECT_EQ(kindOf(scratch / "pipe"), static_cast<mode_t>(S_IFIFO));
}

}  // namespace

namespace {

// Says it has three frames, holds two: an export of it fails at frame 3.
Bytes failsAtFrame3() { return solidFramesCountingMore(8, 4, {1, 2}, 70, 3); }

// An output is replaced, never written in place: a failed export leaves the old file whole, a
// shorter one leaves none of its tail, and another name of the old file keeps the old bytes.
TEST(ReplacedOutputs, AreNeverWrittenInPlace)
{
    const ScratchDirectory scratch;
    writeBytes(scratch / "good.flc", smallAnimation());
    writeBytes(scratch / "bad.flc", failsAtFrame3());
    ASSERT_EQ(runTool({"gif", (scratch / "good.flc").string(), (scratch / "reference.gif").string()}).exitStatus, 0);
    const std::string old(100000, 'x');
    writeBytes(scratch / "out.gif", Bytes(old.begin(), old.end()));
    std::filesystem::create_hard_link(scratch / "out.gif", scratch / "other-name.gif");

    const ToolRun failed = runTool({"gif", (scratch / "bad.flc").string(), (scratch / "out.gif").string()});
    EXPECT_EQ(failed.exitStatus, 1) << failed.err;
    EXPECT_EQ(slurp(scratch / "out.gif"), old);

    const ToolRun done = runTool({"gif", (scratch / "good.flc").string(), (scratch / "out.gif").string()});
    EXPECT_EQ(done.exitStatus, 0) << done.err;
    EXPECT_EQ(slurp(scratch / "out.gif"), slurp(scratch / "reference.gif"));
    EXPECT_EQ(slurp(scratch / "other-name.gif"), old);
    EXPECT_EQ(scratch.entries(), (std::vector<std::string>{"bad.flc", "good.flc", "other-name.gif", "out.gif", "reference.gif"}));
}

// The temporary file lies beside the output, so that the rename stays on one file system and
// a TMPDIR that does not exist changes nothing.
TEST(ReplacedOutputs, TemporaryFileIsBesideTheOutputNotInTmpdir)
{
    const ScratchDirectory scratch;
    writeBytes(scratch / "in.flc", smallAnimation());
    for (const std::string command : {"gif", "webp", "thumb", "png"}) {
        const ToolRun run = runTool({command, (scratch / "in.flc").string(), (scratch / ("out-" + command)).string()},
                                    RunOptions{{}, {"TMPDIR=" + (scratch / "no-such-folder").string()}, {}});
        EXPECT_EQ(run.exitStatus, 0) << command << ": " << run.err;
    }
    EXPECT_EQ(scratch.entries(), (std::vector<std::string>{"in.flc", "out-gif", "out-png", "out-thumb", "out-webp"}));
}

// A run killed before it could remove its temporary file leaves it; the next run writing the
// same output removes it. A temporary that a live process holds, one just made, and those of
// other outputs are left.
TEST(ReplacedOutputs, TemporariesOfAKilledRunAreRemovedByTheNext)
{
    const ScratchDirectory scratch;
    writeBytes(scratch / "in.flc", smallAnimation());
    std::filesystem::create_directory(scratch / "out");
    // Frame 2 goes into a FIFO nobody reads: the run waits there, frame 1's temporary made.
    ASSERT_EQ(::mkfifo((scratch / "out" / "frame-0002.png").c_str(), 0600), 0);
    const ToolRun killed =
        runToolAndSignal({"png", (scratch / "in.flc").string(), (scratch / "out").string()}, "wait_for_partner", SIGKILL);
    EXPECT_EQ(killed.signal, SIGKILL);
    std::filesystem::remove(scratch / "out" / "frame-0002.png");
    const auto left = scratch.entries("out");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind(".frame-0001.png.tmp-", 0), 0u) << left[0];

    for (const char* name : {".frame-0001.png.tmp-HeldHeld", ".frame-0001.png.tmp-NewNewNe", ".frame-0009.png.tmp-OtherOth"})
        writeBytes(scratch / "out" / name, Bytes{'x'});
    // Made an hour ago, as a killed run's file would be by now.
    const struct timespec hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    for (const std::string& name : {left[0], std::string(".frame-0001.png.tmp-HeldHeld"), std::string(".frame-0009.png.tmp-OtherOth")})
        ASSERT_EQ(::utimensat(AT_FDCWD, (scratch / "out" / name).c_str(), hourAgo, 0), 0);
    const int held = ::open((scratch / "out" / ".frame-0001.png.tmp-HeldHeld").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    const ToolRun next = runTool({"png", (scratch / "in.flc").string(), (scratch / "out").string()});
    ::close(held);
    EXPECT_EQ(next.exitStatus, 0) << next.err;
    EXPECT_EQ(scratch.entries("out"),
              (std::vector<std::string>{".frame-0001.png.tmp-HeldHeld", ".frame-0001.png.tmp-NewNewNe", ".frame-0009.png.tmp-OtherOth",
                                        "frame-0001.png", "frame-0002.png", "frame-0003.png"}));
}

// `flictool gif in.flc - >>in.flc` would grow the input while it is read.
TEST(StandardOutput, AppendedToTheInputIsRefused)
{
    const ScratchDirectory scratch;
    const Bytes input = smallAnimation();
    writeBytes(scratch / "in.flc", input);
    const ToolRun run = runTool({"gif", (scratch / "in.flc").string(), "-"}, RunOptions{{}, {}, scratch / "in.flc"});
    EXPECT_EQ(run.exitStatus, 2) << run.err;
    EXPECT_NE(run.err.find("standard output: cannot write it: it is the input file"), std::string::npos) << run.err;
    EXPECT_EQ(slurp(scratch / "in.flc"), std::string(input.begin(), input.end()));
}

}  // namespace

namespace {

// Each subcommand opens its input once: the container walk and the module read the same
// stream. The system counts the opens.
TEST(InputFile, IsOpenedOncePerExport)
{
    const ScratchDirectory scratch;
    Animation animation = solidFrames(8, 4, {0, 40, 80}, 70);
    animation.stampChunk = chunk(ChunkType::PStamp, stampCopyPayload(Bytes(4, 7), 2, 2));
    const auto input = scratch / "in.flc";
    writeBytes(input, buildAnimation(animation));
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"info"},
                                                      {"gif"},
                                                      {"webp"},
                                                      {"png"},
                                                      {"y4m"},
                                                      {"sheet"},
                                                      {"thumb"},
                                                      {"stamp"},
                                                      {"gif", "--all-records"}}) {
        SCOPED_TRACE(arguments[0]);
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        // Reads and closes are watched too: the system merges an event into the one before it
        // when the two are alike, so two opens in a row would count as one.
        ASSERT_GE(::inotify_add_watch(watch, input.c_str(), IN_OPEN | IN_ACCESS | IN_CLOSE_NOWRITE), 0);
        std::vector<std::string> words{arguments[0], input.string()};
        if (arguments[0] != "info") words.push_back((scratch / ("out-" + arguments[0])).string());
        words.insert(words.end(), arguments.begin() + 1, arguments.end());
        const ToolRun run = runTool(words);
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        size_t opens = 0;
        alignas(inotify_event) char events[4096];
        for (ssize_t got; (got = ::read(watch, events, sizeof events)) > 0;)
            for (ssize_t at = 0; at < got;
                 at += static_cast<ssize_t>(sizeof(inotify_event) + reinterpret_cast<inotify_event*>(events + at)->len))
                if ((reinterpret_cast<inotify_event*>(events + at)->mask & IN_OPEN) != 0) ++opens;
        ::close(watch);
        EXPECT_EQ(opens, 1u);
    }
}

}  // namespace
