// Failures as a user meets them: exit status 1 for bad input and 2 for usage and output
// errors, one line on stderr that names the file, and nothing left behind in the output place.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "flictool/tests/image_readback.h"
#include "flictool/tests/solid_frames.h"
#include "flictool/tests/tool_runner.h"
#include "testkit/flic_writer.h"
#include "testkit/shared_files.h"

using namespace flictest;
using namespace flictooltest;

namespace {

// The same three frames, of values 0, 1 and 2, with or without a postage stamp, so that a case
// about the stamp differs from its neighbour in nothing else. Tests below count on there being
// exactly three: "--frames 2-9" must be answered with "last frame, 3".
Bytes threeFrames(bool withStamp)
{
    Animation animation = solidFrames(8, 4, {0, 1, 2}, 90, 100);
    // Four bytes of value 7, one for each pixel of a 2 by 2 stamp.
    if (withStamp) animation.stampChunk = chunk(ChunkType::PStamp, stampCopyPayload(Bytes(4, 7), 2, 2));
    return buildAnimation(animation);
}

// Says it has five frames but holds two: the third cannot be decoded.
Bytes cutAfterTwoFrames() { return solidFramesCountingMore(8, 4, {1, 2}, 90, 5); }

// One frame, cut inside it: nothing fails to step, yet the picture is not the file's.
Bytes oneFrameCutShort()
{
    // The file object is kept beside its bytes because it knows where the first frame starts,
    // which the cut below needs.
    const FlicFile file = animationFile(solidFrames(8, 4, {1}, 90));
    Bytes bytes = file.build();
    // Everything before the first frame stays whole and 24 bytes of the frame remain, so a reader
    // gets past the file header and runs out of data only within the frame.
    bytes.resize(file.frameOffset(0) + 24);
    return bytes;
}

// One row of the table below: a command line and what must come of it. Only the arguments and the
// named text go through expand(); the reason is looked for letter by letter, so a {dir} there
// would never match.
struct Case {
    std::string name;
    // Arguments, with {dir} standing for the scratch directory.
    std::vector<std::string> arguments;
    int exitStatus;
    // Either a path built on {dir} or the option or word at fault, such as --frames or 'gfi'.
    std::string named;   // what the stderr line must mention
    std::string reason;  // and a piece of its wording
};

// Puts the scratch path in for each {dir} and leaves other braces alone, since {name} and {nmae}
// are for the tool to read. With /tmp/x as the directory, "{dir}/good.flc/{name}.gif" becomes
// "/tmp/x/good.flc/{name}.gif".
std::string expand(const std::string& word, const std::filesystem::path& directory)
{
    std::string result = word;
    // Each search starts again at the front and the loop ends when no {dir} is left, so the
    // directory's own path must not contain that text. The 5 is the length of "{dir}".
    for (size_t at; (at = result.find("{dir}")) != std::string::npos;) result.replace(at, 5, directory.string());
    return result;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const Case& value, std::ostream* out) { *out << value.name; }

// Lays out one set of good, damaged and unusable files for the whole table. GoogleTest builds a
// new fixture object for each case, so each starts from its own scratch directory and may leave
// things in it without touching the next.
class Failures : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        writeBytes(scratch_ / "good.flc", threeFrames(false));
        writeBytes(scratch_ / "stamped.flc", threeFrames(true));
        writeBytes(scratch_ / "cut.flc", cutAfterTwoFrames());
        writeBytes(scratch_ / "half.flc", oneFrameCutShort());
        // Long enough to be looked at but without the FLIC mark at bytes 4 and 5, so it must be
        // refused as another kind of file.
        writeBytes(scratch_ / "text.flc", Bytes{'h', 'e', 'l', 'l', 'o', ',', ' ', 'n', 'o', 't', ' ', 'F', 'L', 'I', 'C', '\n'});
        // Bytes 4 and 5 read as 0xAF12, low byte first, which is the FLC mark, but the file ends
        // after nine bytes. It therefore passes for FLIC and must fail as "cannot open", not as
        // "not a FLIC animation".
        writeBytes(scratch_ / "header.flc", Bytes{0, 0, 0, 0, 0x12, 0xAF, 1, 2, 3});
        // Serves three ways: as an input that is a directory, as an output path that is already
        // taken by one, and as a folder for PNG frames that must still be empty after a failed
        // run.
        std::filesystem::create_directory(scratch_ / "existing");
        // Opening a FIFO for reading normally blocks until a writer comes, and none does here. If
        // it cannot be made, the fatal assertion in SetUp keeps the test body from running.
        ASSERT_EQ(::mkfifo((scratch_ / "pipe.flc").c_str(), 0600), 0);
        writeBytes(scratch_ / "locked.gif", Bytes{'o', 'l', 'd'});
        // Takes away every write permission, and has to follow the write above, which an ordinary
        // user could not do afterwards.
        std::filesystem::permissions(scratch_ / "locked.gif", std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    }
    ScratchDirectory scratch_;
};

TEST_P(Failures, OneLineNamingTheFileAndNothingLeftBehind)
{
    // Taken after SetUp and before the run, so that any name the tool adds or removes shows up in
    // the comparison at the end.
    const auto before = scratch_.entries();
    std::vector<std::string> arguments;
    for (const auto& word : GetParam().arguments) arguments.push_back(expand(word, scratch_.path()));

    const ToolRun run = runTool(arguments);

    // Looked at before the exit status, which says little about a process that was killed.
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitStatus, GetParam().exitStatus) << run.err;
    const auto lines = run.errLines();
    // Fatal, because the checks below read lines[0], which does not exist when stderr is empty.
    ASSERT_EQ(lines.size(), 1u) << run.err;
    // rfind with position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(lines[0].rfind("flictool: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(expand(GetParam().named, scratch_.path())), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(GetParam().reason), std::string::npos) << lines[0];
    EXPECT_EQ(scratch_.entries(), before);
    // The listing compared above names a folder but not what is in it, so frames left in
    // "existing" would go unseen without this check.
    EXPECT_TRUE(scratch_.entries("existing").empty());
}

// Each row becomes a test of its own, named by the lambda at the end, as in
// Cli/Failures.OneLineNamingTheFileAndNothingLeftBehind/NotFlic. Names must therefore be unique
// and hold only letters, digits or underscores. For cut.flc the expected "frame 3 of 5" comes from
// its header counting five frames while only two are there.
INSTANTIATE_TEST_SUITE_P(
    Cli, Failures,
    ::testing::Values(
        // Bad input: 1.
        Case{"MissingFile", {"info", "{dir}/absent.flc"}, 1, "{dir}/absent.flc", "No such file"},
        Case{"DirectoryAsInput", {"gif", "{dir}/existing", "{dir}/out.gif"}, 1, "{dir}/existing", "Is a directory"},
        // Refused at once, not waited on for a writer that never comes.
        Case{"FifoAsInput", {"info", "{dir}/pipe.flc"}, 1, "{dir}/pipe.flc", "not a regular file"},
        Case{"FifoAsInputOfThumb", {"thumb", "{dir}/pipe.flc", "{dir}/t.png"}, 1, "{dir}/pipe.flc", "not a regular file"},
        Case{"NotFlic", {"gif", "{dir}/text.flc", "{dir}/out.gif"}, 1, "{dir}/text.flc", "not a FLIC animation"},
        Case{"HeaderCutShort", {"png", "{dir}/header.flc", "{dir}/frames"}, 1, "{dir}/header.flc", "cannot open"},
        Case{"FrameMissingMidGif", {"gif", "{dir}/cut.flc", "{dir}/out.gif"}, 1, "{dir}/cut.flc", "frame 3 of 5"},
        Case{"FrameMissingMidPng", {"png", "{dir}/cut.flc", "{dir}/frames"}, 1, "{dir}/cut.flc", "frame 3 of 5"},
        Case{"FrameMissingMidPngIntoExisting", {"png", "{dir}/cut.flc", "{dir}/existing"}, 1, "{dir}/cut.flc", "frame 3"},
        Case{"FrameMissingMidWebp", {"webp", "{dir}/cut.flc", "{dir}/out.webp"}, 1, "{dir}/cut.flc", "frame 3 of 5"},
        Case{"FrameMissingMidSheet", {"sheet", "{dir}/cut.flc", "{dir}/sheet.png"}, 1, "{dir}/cut.flc", "frame 3"},
        Case{"FrameOneCutShortGif", {"gif", "{dir}/half.flc", "{dir}/out.gif"}, 1, "{dir}/half.flc", "frame 1 of 1 cannot be decoded"},
        Case{"FrameOneCutShortPartial", {"png", "{dir}/half.flc", "{dir}/frames", "--partial"}, 1, "{dir}/half.flc", "is cut short"},
        Case{"FrameOneCutShortThumb", {"thumb", "{dir}/half.flc", "{dir}/t.png"}, 1, "{dir}/half.flc", "is cut short"},
        Case{"FrameOneCutShortInfo", {"info", "{dir}/half.flc"}, 1, "{dir}/half.flc", "frame 1"},
        Case{"NoStamp", {"stamp", "{dir}/good.flc", "{dir}/stamp.png"}, 1, "{dir}/good.flc", "no postage stamp"},
        Case{"OneBadFileAmongGood", {"info", "{dir}/good.flc", "{dir}/text.flc"}, 1, "{dir}/text.flc", "not a FLIC"},
        // Outputs that cannot be written: 2.
        Case{"OutputIsADirectory", {"stamp", "{dir}/stamped.flc", "{dir}/existing"}, 2, "{dir}/existing", "Is a directory"},
        Case{"OutputUnderAFile", {"png", "{dir}/good.flc", "{dir}/good.flc/frames"}, 2, "{dir}/good.flc/frames", "Not a directory"},
        Case{"PatternFolderUnderAFile",
             {"gif", "{dir}/good.flc", "-o", "{dir}/good.flc/{name}.gif"},
             2,
             "{dir}/good.flc",
             "Not a directory"},
        Case{"ReadOnlyOutput",
             {"gif", "{dir}/good.flc", "{dir}/locked.gif"},
             2,
             "{dir}/locked.gif",
             "it is read-only; --force replaces it"},
        // Usage: 2.
        Case{"RangeBackwards", {"gif", "{dir}/good.flc", "{dir}/out.gif", "--frames", "3-2"}, 2, "--frames", "3-2"},
        Case{"RangeFromZero", {"png", "{dir}/good.flc", "{dir}/frames", "--frames", "0-2"}, 2, "--frames", "0-2"},
        Case{"RangePastTheEnd", {"gif", "{dir}/good.flc", "{dir}/out.gif", "--frames", "2-9"}, 2, "{dir}/good.flc", "last frame, 3"},
        Case{"SpeedNotANumber",
             {"gif", "{dir}/good.flc", "{dir}/out.gif", "--speed", "nan"},
             2,
             "--speed",
             "nan is not a finite number"},
        Case{"SpeedNegativeNotANumber",
             {"gif", "{dir}/good.flc", "{dir}/out.gif", "--speed", "-NaN"},
             2,
             "--speed",
             "-NaN is not a finite number"},
        Case{"SpeedInfinite",
             {"webp", "{dir}/good.flc", "{dir}/out.webp", "--speed", "inf"},
             2,
             "--speed",
             "inf is not a finite number"},
        Case{"ThumbSizeZero", {"thumb", "{dir}/good.flc", "{dir}/t.png", "--size", "0"}, 2, "--size", "not in range"},
        Case{"UnknownSubcommand", {"jpeg", "{dir}/good.flc"}, 2, "'jpeg' is no subcommand", "--help"},
        Case{"TypoOfASubcommand", {"gfi", "{dir}/good.flc", "{dir}/out.gif"}, 2, "'gfi'", "did you mean 'gif'?"},
        Case{"TypoOfAnOption", {"gif", "--lop", "2", "{dir}/good.flc", "{dir}/out.gif"}, 2, "--lop", "did you mean '--loop'?"},
        Case{"TypoOfAnOptionWithItsValue",
             {"png", "{dir}/good.flc", "{dir}/frames", "--frmaes=2"},
             2,
             "--frmaes",
             "did you mean '--frames'?"},
        Case{"UnknownPlaceholder", {"gif", "{dir}/good.flc", "-o", "{dir}/{nmae}.gif"}, 2, "{nmae}", "unknown placeholder"},
        Case{"NoSubcommand", {}, 2, "subcommand", "--help"}, Case{"MissingOutput", {"gif", "{dir}/good.flc"}, 2, "OUT", "--help"},
        Case{"ModuleMissing", {"--module", "{dir}/absent.so", "info", "{dir}/good.flc"}, 2, "{dir}/absent.so", "cannot load"},
        Case{"ModuleNotALibrary", {"--module", "{dir}/good.flc", "info", "{dir}/good.flc"}, 2, "{dir}/good.flc", "cannot load"}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// Runs six subcommands on one good file into one directory. The input carries a stamp because the
// stamp subcommand would fail without one.
TEST(Successes, SayWhereThePicturesAreAndKeepStderrClean)
{
    const ScratchDirectory scratch;
    writeBytes(scratch / "stamped.flc", threeFrames(true));
    const auto input = (scratch / "stamped.flc").string();
    for (const auto& [command, output] : std::vector<std::pair<std::string, std::string>>{
             {"gif", "a.gif"}, {"png", "frames"}, {"sheet", "s.png"}, {"stamp", "p.png"}, {"webp", "w.webp"}, {"thumb", "t.png"}}) {
        const ToolRun run = runTool({command, input, (scratch / output).string()});
        EXPECT_EQ(run.exitStatus, 0) << command << ": " << run.err;
        EXPECT_EQ(run.err, "") << command;
        EXPECT_NE(run.out.find((scratch / output).string()), std::string::npos) << command << ": " << run.out;
    }
    // An exact list in alphabetical order: each output is there under the name asked for, and
    // nothing else, such as a half-written file, stays beside them.
    EXPECT_EQ(scratch.entries(), (std::vector<std::string>{"a.gif", "frames", "p.png", "s.png", "stamped.flc", "t.png", "w.webp"}));
}

// The kinder edges: folders a pattern needs are made and told of once, read-only outputs are
// replaced only with --force (keeping their mode), a batch of stamps skips files without one,
// and counts and ranges are worded for one as for many.
TEST(Edges, FoldersForceStampsAndWording)
{
    const ScratchDirectory scratch;
    writeBytes(scratch / "good.flc", threeFrames(false));
    writeBytes(scratch / "stamped.flc", threeFrames(true));
    const auto good = (scratch / "good.flc").string(), stamped = (scratch / "stamped.flc").string();

    // Two inputs and two jobs share one missing folder, so both may try to make it at the same
    // time.
    const ToolRun made = runTool({"gif", good, stamped, "-o", (scratch / "made/deeper/{name}.gif").string(), "-j", "2"});
    EXPECT_EQ(made.exitStatus, 0) << made.err;
    // Either job may be the one that makes the folder, so its line may come first or second.
    const std::string madeLine = "made folder " + (scratch / "made").string() + "\n";
    // The line names the topmost folder that was missing, "made", and not "made/deeper".
    const auto madeAt = made.out.find(madeLine);
    ASSERT_NE(madeAt, std::string::npos) << made.out;
    // The text must begin a line: it stands at the start of the output or right after a newline.
    // Testing for 0 first keeps madeAt - 1 from wrapping round.
    EXPECT_TRUE(madeAt == 0 || made.out[madeAt - 1] == '\n') << made.out;
    // Searching on from one character later finds any second "made folder" line, whichever folder
    // it names.
    EXPECT_EQ(made.out.find("made folder", madeAt + 1), std::string::npos) << made.out;
    EXPECT_EQ(scratch.entries("made/deeper"), (std::vector<std::string>{"good.gif", "stamped.gif"}));
    // A single output named outright gets its missing folders as well.
    const ToolRun single = runTool({"gif", good, (scratch / "single/two.gif").string()});
    EXPECT_EQ(single.exitStatus, 0) << single.err;
    // With a single job nothing can be printed ahead of it, so here the line has to come first.
    EXPECT_EQ(single.out.find("made folder " + (scratch / "single").string() + "\n"), 0u) << single.out;
    EXPECT_EQ(readGif(scratch / "single/two.gif").frames.size(), 3u);
    const ToolRun frames = runTool({"png", good, (scratch / "a/b/c").string()});
    EXPECT_EQ(frames.exitStatus, 0) << frames.err;
    EXPECT_EQ(scratch.entries("a/b/c"), (std::vector<std::string>{"frame-0001.png", "frame-0002.png", "frame-0003.png"}));

    writeBytes(scratch / "locked.gif", Bytes{'o', 'l', 'd'});
    ::chmod((scratch / "locked.gif").c_str(), 0444);
    EXPECT_EQ(runTool({"gif", good, (scratch / "locked.gif").string()}).exitStatus, 2);
    const ToolRun forced = runTool({"gif", good, (scratch / "locked.gif").string(), "--force"});
    EXPECT_EQ(forced.exitStatus, 0) << forced.err;
    // The old content was the three letters "old", so reading three frames proves that the file
    // was really replaced.
    EXPECT_EQ(readGif(scratch / "locked.gif").frames.size(), 3u);
    struct stat status {};
    ASSERT_EQ(::stat((scratch / "locked.gif").c_str(), &status), 0);
    // The mask drops the file type and keeps the permission bits, which must still be the 0444 set
    // before the forced run.
    EXPECT_EQ(status.st_mode & 0777, 0444u);

    // In a batch a file without a stamp is only skipped and the exit status stays 0, whereas the
    // NoStamp case above, with one input and a named output, expects 1.
    const ToolRun stamps = runTool({"stamp", good, stamped, "-o", (scratch / "{name}-stamp.png").string()});
    EXPECT_EQ(stamps.exitStatus, 0) << stamps.err;
    ASSERT_EQ(stamps.errLines().size(), 1u) << stamps.err;
    EXPECT_NE(stamps.err.find(good + ": it has no postage stamp; skipped"), std::string::npos) << stamps.err;
    EXPECT_TRUE(std::filesystem::exists(scratch / "stamped-stamp.png"));
    EXPECT_FALSE(std::filesystem::exists(scratch / "good-stamp.png"));

    // A command line and a piece of what it must print on stdout.
    struct Wording {
        std::vector<std::string> arguments;
        std::string said;
    };
    // A chosen frame keeps its number in the file: "--frames 3" gives frame-0003.png, not
    // frame-0001.png, and the count beside it is worded "1 frame".
    for (const Wording& w : {Wording{{"gif", good, (scratch / "one.gif").string(), "--frames", "2"}, ": frame 2, 8 x 4"},
                             Wording{{"png", good, (scratch / "one").string(), "--frames", "3"}, "frame-0003.png (1 frame)"},
                             Wording{{"sheet", good, (scratch / "one.png").string(), "--count", "1"}, ": 1 frame in 1 column, 8 x 4"},
                             Wording{{"info", good}, "pixel aspect:  square (1:1)"}}) {
        const ToolRun run = runTool(w.arguments);
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_NE(run.out.find(w.said), std::string::npos) << run.out;
    }
}

// info in words: recognised, and a pixel aspect of 0:0 is "not set".
TEST(Edges, InfoSaysWhatTheFieldsMean)
{
    const ScratchDirectory scratch;
    // The file object is used in place of ready-made bytes because the two aspect fields have to
    // be set before build() writes the header.
    FlicFile file = animationFile(solidFrames(8, 4, {1}, 90));
    file.aspectX = 0;
    file.aspectY = 0;
    writeBytes(scratch / "plain.flc", file.build());
    const ToolRun run = runTool({"info", (scratch / "plain.flc").string()});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find("  recognised:    yes, as FLIC"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  pixel aspect:  not set (square)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  decoded:       its one frame"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("identify"), std::string::npos) << run.out;
}

// Files made to break readers: the tool answers 0 or 1 with at most one line, never crashes,
// and leaves either a whole output or none.
TEST(HostileFiles, NeverCrashTheTool)
{
    FLIC_REQUIRE_SHARED_FILES();
    for (const auto& file : filesIn(sharedFlicDir() / "hostile")) {
        SCOPED_TRACE(file.filename().string());
        // New for each file but shared by its three commands, so the check after them sees
        // whatever any of them left.
        const ScratchDirectory scratch;
        for (const std::vector<std::string>& arguments : {std::vector<std::string>{"info", file.string()},
                                                          {"gif", file.string(), (scratch / "out.gif").string()},
                                                          {"stamp", file.string(), (scratch / "stamp.png").string()}}) {
            const ToolRun run = runTool(arguments);
            EXPECT_EQ(run.signal, 0) << arguments[0];
            // Status 2 is not accepted: it stands for usage and output errors, and here the
            // arguments are right and the outputs can be written.
            EXPECT_TRUE(run.exitStatus == 0 || run.exitStatus == 1) << arguments[0] << ": " << run.exitStatus << " " << run.err;
            EXPECT_LE(run.errLines().size(), 1u) << run.err;
        }
        // Either output may be missing, since a damaged file may rightly be refused, but a file
        // under any other name is a leftover.
        for (const auto& name : scratch.entries()) EXPECT_TRUE(name == "out.gif" || name == "stamp.png") << name;
    }
}

}  // namespace
