// File names are data: a name that a glob hands over never chooses the code to load, {name}
// never leads out of the folder the pattern names, no output of a batch is one of its inputs,
// and every name the file system takes can be written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "flictool/tests/solid_frames.h"
#include "flictool/tests/tool_runner.h"
#include "testkit/flic_writer.h"

using namespace flictest;
using namespace flictooltest;

namespace {

Bytes twoFrames(uint8_t shade) { return buildAnimation(solidFrames(6, 4, {1, 2}, shade, 40)); }

std::string slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// In a folder holding an animation, a library named like one and a file named like an option,
// the words a glob gives after the subcommand load nothing; the same library given before the
// subcommand is loaded, which shows that the mark would be seen.
TEST(GlobbedNames, NeverChooseTheModule)
{
    struct Case {
        std::vector<std::string> arguments;
        bool loads;
    };
    for (const Case& c :
         {Case{{"info", "--module=evil.flc", "anim.flc", "evil.flc"}, false},
          Case{{"gif", "--module=evil.flc", "anim.flc", "-o", "{name}.gif"}, false},
          Case{{"info", "anim.flc", "--module", "evil.flc"}, false}, Case{{"--module=evil.flc", "info", "anim.flc"}, true}}) {
        const ScratchDirectory scratch;
        writeBytes(scratch / "anim.flc", twoFrames(9));
        std::filesystem::copy_file(FLICTOOL_CODE_MARKER, scratch / "evil.flc");
        writeBytes(scratch / "--module=evil.flc", {});
        std::string shown;
        for (const auto& word : c.arguments) shown += word + " ";
        SCOPED_TRACE(shown);

        const ToolRun run = runTool(c.arguments, RunOptions{scratch.path(), {}, {}});
        EXPECT_EQ(std::filesystem::exists(scratch / "code-ran"), c.loads);
        EXPECT_EQ(run.exitStatus, 2) << run.err;
        if (!c.loads) {
            EXPECT_NE(run.err.find("--module is taken only before the subcommand"), std::string::npos) << run.err;
            EXPECT_FALSE(std::filesystem::exists(scratch / "anim.gif"));
        }
    }
}

// "..flc" has the name "." and "...flc" the name "..": neither may stand for {name}. Their
// jobs fail, the others are written, and the clean-up of frames of an earlier export touches
// no folder but the one named for its own file.
TEST(NamePlaceholder, StandsForAFileNameNeverAPath)
{
    const ScratchDirectory scratch;
    std::filesystem::create_directories(scratch / "dl");
    std::filesystem::create_directories(scratch / "exports");
    for (const char* name : {"..flc", "...flc", "a.flc"}) writeBytes(scratch / "dl" / name, twoFrames(30));
    writeBytes(scratch / "frame-0001.png", Bytes{'m', 'i', 'n', 'e'});
    writeBytes(scratch / "exports" / "frame-0002.png", Bytes{'m', 'i', 'n', 'e'});

    const ToolRun run = runTool({"png", (scratch / "dl" / "..flc").string(), (scratch / "dl" / "...flc").string(),
                                 (scratch / "dl" / "a.flc").string(), "-o", (scratch / "exports" / "{name}").string()});
    EXPECT_EQ(run.exitStatus, 2) << run.err;
    const auto lines = run.errLines();
    ASSERT_EQ(lines.size(), 2u) << run.err;
    EXPECT_NE(lines[0].find("..flc: its name without the extension, '.', cannot stand for {name}"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("...flc: its name without the extension, '..', cannot stand for {name}"), std::string::npos) << lines[1];
    EXPECT_EQ(scratch.entries("exports"), (std::vector<std::string>{"a", "frame-0002.png"}));
    EXPECT_EQ(scratch.entries("exports/a"), (std::vector<std::string>{"frame-0001.png", "frame-0002.png"}));
    EXPECT_EQ(slurp(scratch / "frame-0001.png"), "mine");
    EXPECT_EQ(slurp(scratch / "exports" / "frame-0002.png"), "mine");
}

// A file named "-.flc" under the pattern "{name}" is written to the file "-", not to stdout.
TEST(NamePlaceholder, ADashNameIsAFile)
{
    const ScratchDirectory scratch;
    writeBytes(scratch / "-.flc", twoFrames(30));
    const ToolRun run = runTool({"gif", (scratch / "-.flc").string(), "-o", "{name}"}, RunOptions{scratch.path(), {}, {}});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out.rfind("wrote ./-:", 0), 0u) << run.out;
    EXPECT_EQ(slurp(scratch / "-").substr(0, 6), "GIF89a");
}

// An output that is one of the batch's inputs, by its name, a hard link or a symbolic link,
// refuses the whole batch before anything is written.
TEST(BatchOutputs, NeverReplaceAnInput)
{
    struct Case {
        std::string name;
        std::vector<std::string> arguments;
        void (*prepare)(const ScratchDirectory&);
    };
    for (const Case& c : {Case{"TheNextJobsInput", {"gif", "a.flc", "ax.flc", "-o", "{name}x.flc"}, [](const ScratchDirectory&) {}},
                          Case{"AHardLink",
                               {"gif", "a.flc", "ax.flc", "-o", "out-{name}.gif"},
                               [](const ScratchDirectory& s) { std::filesystem::create_hard_link(s / "a.flc", s / "out-ax.gif"); }},
                          Case{"ASymbolicLink", {"webp", "a.flc", "ax.flc", "-o", "out-{name}.webp"}, [](const ScratchDirectory& s) {
                                   std::filesystem::create_symlink("ax.flc", s / "out-a.webp");
                               }}}) {
        SCOPED_TRACE(c.name);
        const ScratchDirectory scratch;
        writeBytes(scratch / "a.flc", twoFrames(10));
        writeBytes(scratch / "ax.flc", twoFrames(20));
        c.prepare(scratch);
        const auto before = scratch.entries();

        const ToolRun run = runTool(c.arguments, RunOptions{scratch.path(), {}, {}});
        EXPECT_EQ(run.exitStatus, 2) << run.err;
        ASSERT_EQ(run.errLines().size(), 1u) << run.err;
        EXPECT_NE(run.err.find("cannot write it: it is the input file"), std::string::npos) << run.err;
        EXPECT_EQ(scratch.entries(), before);
        for (const auto& [name, shade] : {std::pair<std::string, uint8_t>{"a.flc", 10}, {"ax.flc", 20}}) {
            const Bytes bytes = twoFrames(shade);
            EXPECT_EQ(slurp(scratch / name), std::string(bytes.begin(), bytes.end())) << name;
        }
    }
}

// Replaced outputs are made under a longer temporary name; a name the file system takes is
// written whatever its length, and one it does not is refused with the system's reason.
TEST(LongNames, EveryLegalNameIsWritable)
{
    const ScratchDirectory scratch;
    writeBytes(scratch / "in.flc", twoFrames(40));
    const long longest = ::pathconf(scratch.path().c_str(), _PC_NAME_MAX);
    if (longest != 255) GTEST_SKIP() << "the scratch folder's names are not limited to 255 bytes";
    for (const size_t length : {size_t{241}, size_t{242}, size_t{255}, size_t{256}}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'n') + ".gif";
        const ToolRun run = runTool({"gif", (scratch / "in.flc").string(), (scratch / name).string()});
        if (length <= 255) {
            EXPECT_EQ(run.exitStatus, 0) << run.err;
            EXPECT_EQ(slurp(scratch / name).substr(0, 6), "GIF89a");
            std::filesystem::remove(scratch / name);
        } else {
            EXPECT_EQ(run.exitStatus, 2);
            EXPECT_NE(run.err.find("File name too long"), std::string::npos) << run.err;
        }
        EXPECT_EQ(scratch.entries(), std::vector<std::string>{"in.flc"});
    }
}

}  // namespace
