// Writes the FLIC files that the GStreamer tests need and the sample files lack. The counting
// animations' pixels and palettes follow countingAnimation's rule, which the tests compute.
#include "testkit/fixture_files.h"
#include "testkit/flic_writer.h"

using namespace flictest;

int main(int argc, char** argv)
{
    const std::filesystem::path out = fixtureFolder(argc, argv);

    // 5/70 s a frame, a delay no whole number of milliseconds or nanoseconds holds.
    writeFixture(out / "counting-fli-speed-5.fli", buildAnimation(countingAnimation(7, 5, false)));

    // Pixels 6 across as long as 5 down.
    FlicFile aspect = animationFile(countingAnimation(5, 40));
    aspect.aspectX = 6;
    aspect.aspectY = 5;
    writeFixture(out / "counting-flc-aspect-6-5.flc", aspect.build());

    writeFixture(out / "counting-flc-no-delay.flc", buildAnimation(countingAnimation(3, 0)));

    // Cut in the middle of frame 3 of 4: frames 1 and 2 are whole.
    const FlicFile whole = animationFile(countingAnimation(4, 40));
    Bytes cut = whole.build();
    cut.resize(whole.frameOffset(2) + whole.frames[2].byteSize() / 2);
    writeFixture(out / "cut-in-frame-3.flc", cut);

    // A header claiming 8192 x 4096, more than a viewer takes, over empty frames.
    FlicFile large;
    large.width = 8192;
    large.height = 4096;
    large.speed = 40;
    large.frames.assign(2, Frame{});
    writeFixture(out / "too-large.flc", large.build());
    return 0;
}
