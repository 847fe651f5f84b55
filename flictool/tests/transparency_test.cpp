// --transparent: in GIF, WebP and PNG the pixels of the index are transparent and every other
// pixel keeps its exact colour, frame by frame; auto takes the first frame's top left pixel.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "flictool/tests/image_readback.h"
#include "flictool/tests/module_frames.h"
#include "flictool/tests/tool_runner.h"
#include "testkit/fixture_files.h"
#include "testkit/flic_writer.h"

using namespace flictest;
using namespace flictooltest;

namespace {

// Runs the tool once for each format and choice on the same three frames, then reads each output
// back against two references: the writer's indices decide which pixels must be clear, the
// module's colours what the others must show.
TEST(Transparency, ThatIndexIsTransparentAndEveryOtherPixelExact)
{
    ScratchDirectory scratch;
    const Animation animation = countingAnimation(3, 50);
    const Bytes bytes = buildAnimation(animation);
    writeBytes(scratch / "in.flc", bytes);
    const ModuleFrames colours = moduleFrames(bytes);
    // Each frame's indices as the writer made them: pixel i of frame f is (i + 40 f) & 255.
    const std::vector<Bytes>& indices = animation.pictures;

    struct Case {
        const char* format;
        const char* choice;
        // Frame f, counted from 0, starts at index 40 f, so 45 is pixel 45 of the first frame and
        // pixel 5 of the second, while the third starts at 80.
        uint8_t index;  // 45 is in frames 1 and 2, not 3; auto is frame 1's top left, 0
    };
    for (const Case& test : {Case{"gif", "45", 45}, Case{"gif", "auto", 0}, Case{"webp", "45", 45}, Case{"webp", "auto", 0},
                             Case{"png", "45", 45}, Case{"png", "auto", 0}}) {
        // A fatal failure ends the whole test, so the trace has to say which case it was.
        SCOPED_TRACE(std::string(test.format) + " --transparent " + test.choice);
        const std::string out = (scratch / (std::string("out.") + test.format)).string();
        // Both choices of a format write to the same path, so the second run needs --force to
        // replace the first one's output.
        const ToolRun run =
            runTool({std::string(test.format), "--transparent", test.choice, "--force", (scratch / "in.flc").string(), out});
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        size_t transparent = 0;
        for (size_t f = 0; f < indices.size(); ++f) {
            const Rgb& rgb = colours.frames[f];
            // Each branch sets these two so that one pixel loop serves all three formats. They
            // capture by reference, so the decoded pictures are declared out here, where they
            // outlive the branch that fills them.
            std::function<bool(size_t)> clear;
            std::function<const uint8_t*(size_t)> colour;
            GifAnimation gif;
            WebpAnimation webp;
            PngPicture png;
            Rgb pngRgb;
            if (std::string(test.format) == "gif") {
                gif = readGif(out);
                ASSERT_EQ(gif.frames.size(), indices.size());
                const GifFrame& frame = gif.frames[f];
                EXPECT_EQ(frame.transparentIndex, test.index);
                // Cleared after it is shown: no frame shows through another's transparent pixels.
                EXPECT_EQ(frame.disposal, 2);
                // The loop below uses one i for the frame's indices, the canvas and the
                // references, so the frame must have as many pixels as the picture.
                ASSERT_EQ(frame.width * frame.height, indices[f].size());
                clear = [&](size_t i) { return gif.frames[f].indices[i] == test.index; };
                colour = [&](size_t i) { return &gif.frames[f].canvas[i * 3]; };
            } else if (std::string(test.format) == "webp") {
                webp = readWebp(out, true);
                ASSERT_EQ(webp.frames.size(), indices.size());
                clear = [&](size_t i) { return webp.frames[f].alpha[i] == 0; };
                colour = [&](size_t i) {
                    // Full alpha is demanded, as a half clear pixel would otherwise pass for an
                    // opaque one.
                    EXPECT_EQ(webp.frames[f].alpha[i], 255);
                    return &webp.frames[f].canvas[i * 3];
                };
            } else {
                char name[32];
                // For PNG the output path is a folder with one file a frame, numbered from 1: f =
                // 0 reads frame-0001.png.
                std::snprintf(name, sizeof name, "frame-%04zu.png", f + 1);
                png = readPng(std::filesystem::path(out) / name);
                // The alpha list ends at the transparent entry: for 45 it holds 46 values, the
                // first 45 of them 255.
                ASSERT_EQ(png.alphas.size(), size_t{test.index} + 1);
                for (size_t k = 0; k < test.index; ++k) EXPECT_EQ(png.alphas[k], 255);
                pngRgb = png.rgb();
                // A sample past the end of the alpha list is opaque, so the size is tested before
                // the lookup: 80 against 46 values is not clear.
                clear = [&](size_t i) { return png.alphas.size() > png.samples[i] && png.alphas[png.samples[i]] == 0; };
                colour = [&](size_t i) { return &pngRgb[i * 3]; };
            }
            for (size_t i = 0; i < indices[f].size(); ++i) {
                const bool expectClear = indices[f][i] == test.index;
                ASSERT_EQ(clear(i), expectClear) << "frame " << f + 1 << " pixel " << i;
                transparent += expectClear ? 1 : 0;
                if (!expectClear) {
                    const uint8_t* shown = colour(i);
                    ASSERT_TRUE(shown[0] == rgb[i * 3] && shown[1] == rgb[i * 3 + 1] && shown[2] == rgb[i * 3 + 2])
                        << "frame " << f + 1 << " pixel " << i;
                }
            }
        }
        // The index is there to be made transparent (45 twice, 0 once): the check above is not empty.
        EXPECT_EQ(transparent, test.index == 45 ? 2u : 1u);
    }
}

TEST(Transparency, MistakesAreUsageErrors)
{
    ScratchDirectory scratch;
    writeBytes(scratch / "in.flc", buildAnimation(countingAnimation(2, 50)));
    const std::string in = (scratch / "in.flc").string(), out = (scratch / "out.gif").string();
    // In turn: one past the largest index, a word that is neither a number nor auto, the option
    // together with --fit, and a format that does not take it.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"gif", "--transparent", "256", in, out},
                                                      {"gif", "--transparent", "key", in, out},
                                                      {"gif", "--transparent", "3", "--fit", "4x4", in, out},
                                                      {"y4m", "--transparent", "3", in, out}}) {
        const ToolRun run = runTool(arguments);
        EXPECT_EQ(run.exitStatus, 2) << arguments[2];
        // The lists share one output path, so a run that created the file would fail the later
        // checks too.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

}  // namespace
