// Writes the small FLIC files that the loader's tests need and the sample files lack: the
// delays a viewer must clamp, a frame that cannot be decoded, and damage of several kinds.
#include <filesystem>

#include "testkit/fixture_files.h"

using namespace flictest;

namespace {

// Three frames that differ from one another, with a ring frame back to the first.
Animation threeFrames(uint32_t speed) { return countingAnimation(3, speed); }

// Frames that cost far more to decode than their delay: each clears the whole 4096 x 4096
// picture 16 times and makes a full-size stamp of it, in under 400 bytes. A viewer that
// catches up by decoding every frame it missed freezes on it.
FlicFile costlyFrames(uint16_t frames)
{
    FlicFile file;
    file.width = 4096;
    file.height = 4096;
    file.speed = 0;
    Bytes identity(256);
    for (size_t i = 0; i < identity.size(); ++i) identity[i] = static_cast<uint8_t>(i);
    Frame frame;
    for (int clear = 0; clear < 16; ++clear) frame.chunks.push_back(chunk(ChunkType::Black, {}));
    frame.chunks.push_back(chunk(ChunkType::PStamp, stampXlatPayload(4096, 4096, identity)));
    file.frames.assign(frames, frame);
    return file;
}

// The same dear frames, of 5 ms each, 250 of them, each numbered in its first pixels: a
// viewer far behind must show them one after another, not leap to the one due.
FlicFile costlyNumberedFrames()
{
    FlicFile file = costlyFrames(250);
    file.speed = 5;
    Bytes greys(768);
    for (size_t i = 0; i < greys.size(); ++i) greys[i] = static_cast<uint8_t>(i / 3);
    file.frames[0].chunks.insert(file.frames[0].chunks.begin(), chunk(ChunkType::Color256, fullPalettePayload(greys)));
    for (size_t k = 0; k < file.frames.size(); ++k) {
        const auto number = static_cast<uint8_t>(k + 1);
        file.frames[k].chunks.push_back(chunk(ChunkType::DeltaFlc, deltaFlcPayload({0, 0}, {number, number}, 2, 1)));
    }
    return file;
}

// Frame 1 of 150 bytes (a BLACK and a chunk of a kind no reader knows), then a frame whose one
// chunk fills the rest of a file of BigFileBytes. Written, the file ends after that chunk's
// header; first_frame_memory_bench.sh extends it, sparse, to the size its records claim.
constexpr uint32_t BigFileBytes = 250u << 20;
FlicFile smallFrameOneInABigFile()
{
    FlicFile file;
    file.width = 64;
    file.height = 40;
    file.speed = 40;
    Frame first;
    first.chunks = {chunk(ChunkType::Black, {}), chunk(0x7777, Bytes(122))};
    const uint32_t rest = BigFileBytes - static_cast<uint32_t>(FlicHeaderSize) - 150;
    Frame second;
    second.sizeOverride = rest;
    second.chunks = {chunk(0x7777, {}, rest - static_cast<uint32_t>(FrameHeaderSize))};
    file.frames = {first, second};
    return file;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path out = fixtureFolder(argc, argv);

    writeFixture(out / "speed-0.flc", buildAnimation(threeFrames(0)));
    writeFixture(out / "small-frame-1-of-a-250-mib-file.flc", smallFrameOneInABigFile().build());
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

    writeFixture(out / "costly-frames-4096.flc", costlyFrames(400).build());
    writeFixture(out / "costly-numbered-frames-4096.flc", costlyNumberedFrames().build());

    // 640 x 480 of counting pixels: frame 1 is a BYTE_RUN chunk of about 300 KB, far more than
    // a loader is handed at once.
    writeFixture(out / "large-frame-1.flc", buildAnimation(countingAnimation(2, 40, true, 640, 480)));

    // Container layouts: the same three frames cut inside frame 3, behind a prefix record
    // with oframe1 0, with the flagged ring frame missing, and with a record past the count.
    Bytes cutInFrame3 = buildAnimation(threeFrames(40));
    cutInFrame3.resize(animationFile(threeFrames(40)).frameOffset(2) + 20);
    writeFixture(out / "cut-in-frame-3.flc", cutInFrame3);
    // Frames of 5 ms, under the viewers' shortest delay, cut inside frame 5.
    Bytes shortCut = buildAnimation(countingAnimation(5, 5));
    shortCut.resize(animationFile(countingAnimation(5, 5)).frameOffset(4) + 20);
    writeFixture(out / "cut-in-frame-5-speed-5.flc", shortCut);
    FlicFile prefixed = animationFile(threeFrames(40));
    prefixed.prefix = emptyPrefixRecord();
    prefixed.oframe1Override = 0;
    writeFixture(out / "prefix-oframe1-0.flc", prefixed.build());
    FlicFile noRing = animationFile(threeFrames(40));
    noRing.ring.reset();
    noRing.flags = RingFlags;  // flagged, but not there
    writeFixture(out / "ring-frame-missing.flc", noRing.build());
    Animation two = threeFrames(40);
    two.pictures.resize(2);
    FlicFile extra = animationFile(two);
    extra.trailer = Frame{{chunk(ChunkType::Black, {})}}.build();  // a record past the count and the ring
    writeFixture(out / "extra-records.flc", extra.build());

    Bytes notFlic(500);
    for (size_t i = 0; i < notFlic.size(); ++i) notFlic[i] = static_cast<uint8_t>(i * 31 + 7);
    writeFixture(out / "not-flic.flc", notFlic);
    return 0;
}
