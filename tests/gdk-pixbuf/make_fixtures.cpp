// Writes the small FLIC files that the loader's tests need and the sample files lack: the
// delays a viewer must clamp, a frame that cannot be decoded, and damage of several kinds.
#include <filesystem>

#include "testkit/fixture_files.h"

using namespace flictest;

namespace {

// Three frames that differ from one another, with a ring frame back to the first.
Animation threeFrames(uint32_t speed) { return countingAnimation(3, speed); }

}  // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path out = fixtureFolder(argc, argv);

    writeFixture(out / "speed-0.flc", buildAnimation(threeFrames(0)));
    writeFixture(out / "speed-5.flc", buildAnimation(threeFrames(5)));
    writeFixture(out / "speed-14.flc", buildAnimation(threeFrames(14)));
    writeFixture(out / "speed-40.flc", buildAnimation(threeFrames(40)));

    FlicFile broken = animationFile(threeFrames(40));
    broken.frames[2].type = 0x1234;  // frame 3 is no frame record
    writeFixture(out / "frame-3-broken.flc", broken.build());

    Bytes cut = buildAnimation(threeFrames(40));
    cut.resize(animationFile(threeFrames(40)).frameOffset(0) + 40);
    writeFixture(out / "cut-in-frame-1.flc", cut);

    FlicFile huge = animationFile(threeFrames(40));
    huge.width = 60000;
    huge.height = 50000;
    writeFixture(out / "too-large.flc", huge.build());

    FlicFile empty = animationFile(threeFrames(40));
    empty.width = 0;
    writeFixture(out / "no-pixels.flc", empty.build());

    Bytes headerOnly = buildAnimation(threeFrames(40));
    headerOnly.resize(FlicHeaderSize);
    writeFixture(out / "header-only.flc", headerOnly);

    Bytes notFlic(500);
    for (size_t i = 0; i < notFlic.size(); ++i) notFlic[i] = static_cast<uint8_t>(i * 31 + 7);
    writeFixture(out / "not-flic.flc", notFlic);
    return 0;
}
