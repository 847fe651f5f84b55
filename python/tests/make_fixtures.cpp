// Writes the small FLIC files that the Python tests need and the sample files lack: pictures
// whose every index and colour the tests can compute, FLI's fractional delay, and damage.
//
// Every animation here is a counting one (testkit/fixture_files.h).
#include <filesystem>

#include "testkit/fixture_files.h"

using namespace flictest;

int main(int argc, char** argv)
{
    const std::filesystem::path out = fixtureFolder(argc, argv);

    // 3/70 s a frame: a delay that whole milliseconds cannot hold.
    writeFixture(out / "fli-speed-3.fli", buildAnimation(countingAnimation(7, 3, false)));
    writeFixture(out / "flc-speed-40.flc", buildAnimation(countingAnimation(3, 40)));

    const Animation four = countingAnimation(4, 40);
    Bytes cut = buildAnimation(four);
    cut.resize(animationFile(four).frameOffset(2) + 30);  // inside frame 2's record
    writeFixture(out / "cut-in-frame-2.flc", cut);

    Animation emptyStamp = four;
    emptyStamp.stampChunk = chunk(ChunkType::PStamp, stampPayload(0, 0, ChunkType::FliCopy, {}));
    writeFixture(out / "stamp-0x0.flc", buildAnimation(emptyStamp));  // a stamp of no pixels is none

    FlicFile broken = animationFile(four);
    broken.frames[2].type = 0x1234;  // frame 2's record is no frame
    writeFixture(out / "frame-2-broken.flc", broken.build());

    FlicFile huge = animationFile(four);
    huge.width = 60000;
    huge.height = 50000;
    writeFixture(out / "too-large.flc", huge.build());

    Bytes headerOnly = buildAnimation(four);
    headerOnly.resize(FlicHeaderSize);
    writeFixture(out / "header-only.flc", headerOnly);

    // A game unit file: 8 directions of 3 frames, each with one more record (see unitAnimation).
    writeFixture(out / "unit-8x3.flc", directionFile(unitAnimation(8, 3)).build());

    // The FLC magic where it belongs, and nothing of FLIC after it.
    Bytes magicOnly(500);
    for (size_t i = 0; i < magicOnly.size(); ++i) magicOnly[i] = static_cast<uint8_t>(i * 31 + 7);
    magicOnly[4] = 0x12;
    magicOnly[5] = 0xAF;
    writeFixture(out / "magic-only.flc", magicOnly);
    return 0;
}
