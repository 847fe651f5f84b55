// Several inputs in one run: -o PATTERN names each output, files run in parallel, a bad file
// is reported and the others are still written, and what is printed keeps the inputs' order.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "flictool/progress.h"
#include "flictool/tests/image_readback.h"
#include "flictool/tests/solid_frames.h"
#include "flictool/tests/tool_runner.h"
#include "testkit/flic_writer.h"
#include "testkit/shared_files.h"

using namespace flictest;
using namespace flictooltest;

namespace {

Bytes frames(uint8_t count, uint8_t shade)
{
    std::vector<uint8_t> shades;
    for (uint8_t k = 0; k < count; ++k) shades.push_back(static_cast<uint8_t>(k * 3));
    return buildAnimation(solidFrames(6, 4, shades, shade, 60));
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

class Batch : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeBytes(scratch_ / "one.flc", frames(2, 10));
        writeBytes(scratch_ / "two.flc", frames(3, 20));
        writeBytes(scratch_ / "bad.flc", Bytes{'n', 'o', 't', ' ', 'F', 'L', 'I', 'C'});
        writeBytes(scratch_ / "three.flc", frames(4, 30));
        std::filesystem::create_directory(scratch_ / "out");
    }
    std::string path(const std::string& name) const { return (scratch_ / name).string(); }
    ScratchDirectory scratch_;
};

TEST_F(Batch, GoesOnPastABadFileAndExitsWithItsStatus)
{
    for (const std::string jobs : {"1", "3"}) {
        SCOPED_TRACE("-j " + jobs);
        std::filesystem::remove_all(scratch_ / "out");
        std::filesystem::create_directory(scratch_ / "out");
        const ToolRun run = runTool(
            {"gif", path("one.flc"), path("two.flc"), path("bad.flc"), path("three.flc"), "-o", path("out/{name}.gif"), "-j", jobs});
        EXPECT_EQ(run.exitStatus, 1);
        ASSERT_EQ(run.errLines().size(), 1u) << run.err;
        EXPECT_NE(run.errLines()[0].find(path("bad.flc") + ": not a FLIC animation"), std::string::npos) << run.err;
        EXPECT_EQ(scratch_.entries("out"), (std::vector<std::string>{"one.gif", "three.gif", "two.gif"}));
        EXPECT_EQ(readGif(scratch_ / "out" / "three.gif").frames.size(), 4u);
        const auto said = lines(run.out);
        ASSERT_EQ(said.size(), 3u) << run.out;
        EXPECT_EQ(said[0].rfind("wrote " + path("out/one.gif"), 0), 0u);
        EXPECT_EQ(said[1].rfind("wrote " + path("out/two.gif"), 0), 0u);
        EXPECT_EQ(said[2].rfind("wrote " + path("out/three.gif"), 0), 0u);
    }
}

TEST_F(Batch, InfoPrintsOneObjectPerFileInTheInputsOrder)
{
    const ToolRun run = runTool({"info", "--json", "-j", "4", path("three.flc"), path("bad.flc"), path("one.flc"), path("two.flc")});
    EXPECT_EQ(run.exitStatus, 1);
    const auto said = lines(run.out);
    ASSERT_EQ(said.size(), 3u) << run.out;
    EXPECT_EQ(nlohmann::json::parse(said[0])["frames"], 4);
    EXPECT_EQ(nlohmann::json::parse(said[1])["frames"], 2);
    EXPECT_EQ(nlohmann::json::parse(said[2])["frames"], 3);
}

// {path} mirrors a tree: files of one name in different folders go to different outputs; a file
// outside the root is refused while the others are written.
TEST_F(Batch, PathPlaceholderMirrorsATreeFromItsRoot)
{
    for (const char* folder : {"in/a", "in/b/c"}) std::filesystem::create_directories(scratch_ / folder);
    writeBytes(scratch_ / "in/a/INTRO.FLC", frames(2, 10));
    writeBytes(scratch_ / "in/b/c/INTRO.FLC", frames(3, 20));
    writeBytes(scratch_ / "in/top.flc", frames(4, 30));

    const ToolRun run = runTool({"gif", "-o", path("out/{path}/{name}.gif"), "--root", path("in"), "--", path("in/a/INTRO.FLC"),
                                 path("in/b/c/INTRO.FLC"), path("in/top.flc"), path("one.flc")});
    EXPECT_EQ(run.exitStatus, 2) << run.err;
    ASSERT_EQ(run.errLines().size(), 1u) << run.err;
    EXPECT_NE(run.err.find(path("one.flc") + ": it lies outside " + path("in")), std::string::npos) << run.err;
    EXPECT_EQ(readGif(scratch_ / "out/a/INTRO.gif").frames.size(), 2u);
    EXPECT_EQ(readGif(scratch_ / "out/b/c/INTRO.gif").frames.size(), 3u);
    EXPECT_EQ(readGif(scratch_ / "out/top.gif").frames.size(), 4u);
    EXPECT_EQ(scratch_.entries("out"), (std::vector<std::string>{"a", "b", "top.gif"}));

    // Without --root the working folder is the root; relative names are counted from it.
    RunOptions inScratch;
    inScratch.directory = scratch_.path();
    const ToolRun relative = runTool({"png", "-o", "frames/{path}/{name}", "in/a/INTRO.FLC", "in/b/c/INTRO.FLC"}, inScratch);
    EXPECT_EQ(relative.exitStatus, 0) << relative.err;
    EXPECT_TRUE(std::filesystem::exists(scratch_ / "frames/in/a/INTRO/frame-0002.png"));
    EXPECT_TRUE(std::filesystem::exists(scratch_ / "frames/in/b/c/INTRO/frame-0003.png"));

    // --root without a pattern has nothing to count for.
    EXPECT_EQ(runTool({"gif", "--root", path("in"), path("in/top.flc"), path("x.gif")}).exitStatus, 2);
}

TEST_F(Batch, OutputsThatWouldCollideAreRefusedBeforeAnythingIsWritten)
{
    std::filesystem::create_directory(scratch_ / "again");
    writeBytes(scratch_ / "again" / "one.flc", frames(2, 50));
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"gif", path("one.flc"), path("again/one.flc"), "-o", path("out/{name}.gif")},
          {"gif", path("one.flc"), path("two.flc"), "-o", path("out/all.gif")},
          {"gif", path("one.flc"), path("two.flc"), "-o", path("out/{name}/../all.gif")},
          {"gif", path("one.flc"), path("two.flc"), path("out/x.gif")}}) {
        const ToolRun run = runTool(arguments);
        EXPECT_EQ(run.exitStatus, 2) << run.err;
        EXPECT_EQ(run.errLines().size(), 1u) << run.err;
        EXPECT_TRUE(scratch_.entries("out").empty());
    }
}

// An output that cannot be written (2) outranks a bad input (1), whichever comes first.
TEST_F(Batch, AnOutputErrorOutranksABadInput)
{
    std::filesystem::create_directory(scratch_ / "out" / "two.gif");
    for (const auto& inputs : {std::vector<std::string>{"bad.flc", "two.flc", "one.flc"}, {"one.flc", "two.flc", "bad.flc"}}) {
        std::vector<std::string> arguments{"gif"};
        for (const auto& input : inputs) arguments.push_back(path(input));
        arguments.insert(arguments.end(), {"-o", path("out/{name}.gif"), "-j", "1"});
        const ToolRun run = runTool(arguments);
        EXPECT_EQ(run.exitStatus, 2) << run.err;
        EXPECT_EQ(run.errLines().size(), 2u) << run.err;
        EXPECT_TRUE(std::filesystem::exists(scratch_ / "out" / "one.gif"));
    }
}

// With -j the files finish in any order; what is printed keeps the inputs' order. The first
// file's output is a FIFO that is read only once the others are written, so it finishes last.
TEST_F(Batch, ParallelJobsReportInTheInputsOrder)
{
    ASSERT_EQ(::mkfifo((scratch_ / "out" / "one.gif").c_str(), 0600), 0);
    std::thread reader([&] {
        for (int tries = 0; tries < 2000; ++tries) {
            if (std::filesystem::exists(scratch_ / "out" / "two.gif") && std::filesystem::exists(scratch_ / "out" / "three.gif"))
                break;
            usleep(5000);
        }
        std::ifstream fifo(scratch_ / "out" / "one.gif", std::ios::binary);
        const std::string ignored((std::istreambuf_iterator<char>(fifo)), std::istreambuf_iterator<char>());
    });
    const ToolRun run = runTool({"gif", path("one.flc"), path("two.flc"), path("three.flc"), "-o", path("out/{name}.gif"), "-j", "3"});
    reader.join();
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const auto said = lines(run.out);
    ASSERT_EQ(said.size(), 3u) << run.out;
    EXPECT_EQ(said[0].rfind("wrote " + path("out/one.gif"), 0), 0u) << run.out;
    EXPECT_EQ(said[1].rfind("wrote " + path("out/two.gif"), 0), 0u) << run.out;
    EXPECT_EQ(said[2].rfind("wrote " + path("out/three.gif"), 0), 0u) << run.out;
}

TEST_F(Batch, PngReplacesAnEarlierExportWhole)
{
    ASSERT_EQ(runTool({"png", path("three.flc"), path("out/frames")}).exitStatus, 0);
    writeBytes(scratch_ / "out" / "frames" / "notes.txt", Bytes{'k', 'e', 'e', 'p'});
    const ToolRun run = runTool({"png", path("one.flc"), path("out/frames")});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(scratch_.entries("out/frames"), (std::vector<std::string>{"frame-0001.png", "frame-0002.png", "notes.txt"}));
    EXPECT_NE(run.out.find("removed 2 frames of an earlier export"), std::string::npos) << run.out;
}

// The clean-up of frames of an earlier export never removes a file the run reads: the job's
// own input, or a later job's input lying in an earlier job's folder.
TEST_F(Batch, PngLeavesEveryInputOfTheRun)
{
    struct Case {
        std::string name;
        std::vector<std::string> arguments;
        std::string input;
    };
    std::filesystem::create_directories(scratch_ / "out" / "one");
    writeBytes(scratch_ / "out" / "frame-0009.png", frames(3, 40));
    writeBytes(scratch_ / "out" / "one" / "frame-0005.png", frames(3, 50));
    for (const Case& c : {Case{"ItsOwnInput", {"png", path("out/frame-0009.png"), path("out")}, "out/frame-0009.png"},
                          Case{"ALaterJobsInput",
                               {"png", path("one.flc"), path("out/one/frame-0005.png"), "-o", path("out/{name}"), "-j", "1"},
                               "out/one/frame-0005.png"}}) {
        SCOPED_TRACE(c.name);
        const Bytes before = readFile(scratch_ / c.input);
        const ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        ASSERT_TRUE(std::filesystem::exists(scratch_ / c.input)) << run.out;
        EXPECT_EQ(readFile(scratch_ / c.input), before);
        EXPECT_EQ(run.out.find("removed"), std::string::npos) << run.out;
    }
}

// Ctrl-C while the second file waits for the reader of its FIFO: the first file's output is
// there, nothing else, and the status is 130.
TEST_F(Batch, AnInterruptKeepsTheFinishedFilesAndNothingElse)
{
    ASSERT_EQ(::mkfifo((scratch_ / "out" / "two.gif").c_str(), 0600), 0);
    const ToolRun run =
        runToolAndSignal({"gif", path("one.flc"), path("two.flc"), path("three.flc"), "-o", path("out/{name}.gif"), "-j", "1"},
                         "wait_for_partner", SIGINT);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitStatus, 130) << run.err;
    EXPECT_EQ(scratch_.entries("out"), (std::vector<std::string>{"one.gif", "two.gif"}));
    EXPECT_EQ(readGif(scratch_ / "out" / "one.gif").frames.size(), 2u);
    EXPECT_EQ(run.out.find("three"), std::string::npos) << run.out;
    ASSERT_FALSE(run.errLines().empty());
    EXPECT_NE(run.errLines().back().find("interrupted"), std::string::npos) << run.err;
}

// The folders that a run made for outputs it did not write are removed again, also when the
// run is interrupted: here the one of a job that failed; the one that holds an output stays.
TEST_F(Batch, FoldersMadeForNoOutputAreRemovedAgain)
{
    std::filesystem::create_directories(scratch_ / "out" / "two");
    ASSERT_EQ(::mkfifo((scratch_ / "out" / "two" / "x.gif").c_str(), 0600), 0);
    const ToolRun run =
        runToolAndSignal({"gif", path("one.flc"), path("bad.flc"), path("two.flc"), "-o", path("out/{name}/x.gif"), "-j", "1"},
                         "wait_for_partner", SIGINT);
    EXPECT_EQ(run.exitStatus, 130) << run.err;
    EXPECT_EQ(scratch_.entries("out"), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(scratch_.entries("out/one"), (std::vector<std::string>{"x.gif"}));
}

// The estimate of the time left, at the pace so far.
TEST(Progress, TellsTheTimeLeft)
{
    using std::chrono::seconds;
    struct Case {
        seconds elapsed;
        uint64_t done, total;
        std::string said;
    };
    for (const Case& c : {Case{seconds(3), 0, 5, ""}, Case{seconds(3), 5, 5, ""}, Case{seconds(10), 1, 2, ", about 10 s left"},
                          Case{seconds(10), 1, 10, ", about 1 min 30 s left"}, Case{seconds(30), 1, 3, ", about 1 min left"},
                          Case{seconds(10), 1, 1000, ", about 2 h 46 min left"}, Case{seconds(1), 999, 1000, ", about 1 s left"}})
        EXPECT_EQ(flictool::timeLeft(c.elapsed, c.done, c.total), c.said) << c.done << " of " << c.total;
}

// On a terminal, a run that takes more than a moment shows its progress with the time left.
TEST_F(Batch, ShowsProgressOnATerminal)
{
    ASSERT_EQ(::mkfifo((scratch_ / "out" / "two.gif").c_str(), 0600), 0);
    // The second file's output waits a second for its reader, so the run takes that long.
    std::thread reader([&] {
        usleep(1000000);
        std::ifstream fifo(scratch_ / "out" / "two.gif", std::ios::binary);
        const std::string ignored((std::istreambuf_iterator<char>(fifo)), std::istreambuf_iterator<char>());
    });
    RunOptions terminal;
    terminal.stderrOnTerminal = true;
    const ToolRun run =
        runTool({"gif", path("one.flc"), path("two.flc"), path("three.flc"), "-o", path("out/{name}.gif"), "-j", "1"}, terminal);
    reader.join();
    const std::string& shown = run.err;
    EXPECT_EQ(run.exitStatus, 0) << shown;
    EXPECT_NE(shown.find("gif: 2 of 3 files done, about "), std::string::npos) << shown;
}

// The subcommand's options may come between the files; --module only before the subcommand.
TEST_F(Batch, OptionsFollowTheSubcommand)
{
    const ToolRun run = runTool({"--module", FLIC_MODULE_PATH, "info", path("one.flc"), "--json", path("two.flc")});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(lines(run.out).size(), 2u) << run.out;
}

}  // namespace
