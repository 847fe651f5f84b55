// Writes the small FLIC files that the loader's tests need and the sample files lack: the
// delays a viewer must clamp, a frame that cannot be decoded, and damage of several kinds.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "testkit/flic_writer.h"

using namespace flictest;

namespace {

// Three frames that differ from one another, with a ring frame back to the first.
Animation threeFrames(uint32_t speed)
{
    Animation animation;
    animation.width = 12;
    animation.height = 9;
    animation.speed = speed;
    animation.palette768 = Bytes(768);
    for (size_t i = 0; i < 768; ++i) animation.palette768[i] = static_cast<uint8_t>(i * 7);
    for (uint8_t frame = 0; frame < 3; ++frame) {
        Bytes pixels(12 * 9);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i + frame * 40);
        animation.pictures.push_back(pixels);
    }
    return animation;
}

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

void write(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fixtures OUTDIR\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);

    write(out / "speed-0.flc", buildAnimation(threeFrames(0)));
    write(out / "speed-5.flc", buildAnimation(threeFrames(5)));
    write(out / "speed-14.flc", buildAnimation(threeFrames(14)));
    write(out / "speed-40.flc", buildAnimation(threeFrames(40)));

    FlicFile broken = animationFile(threeFrames(40));
    broken.frames[2].type = 0x1234;  // frame 3 is no frame record
    write(out / "frame-3-broken.flc", broken.build());

    Bytes cut = buildAnimation(threeFrames(40));
    cut.resize(animationFile(threeFrames(40)).frameOffset(0) + 40);
    write(out / "cut-in-frame-1.flc", cut);

    FlicFile huge = animationFile(threeFrames(40));
    huge.width = 60000;
    huge.height = 50000;
    write(out / "too-large.flc", huge.build());

    FlicFile empty = animationFile(threeFrames(40));
    empty.width = 0;
    write(out / "no-pixels.flc", empty.build());

    Bytes headerOnly = buildAnimation(threeFrames(40));
    headerOnly.resize(FlicHeaderSize);
    write(out / "header-only.flc", headerOnly);

    write(out / "costly-frames-4096.flc", costlyFrames(400).build());

    // Container layouts: the same three frames cut inside frame 3, behind a prefix record
    // with oframe1 0, with the flagged ring frame missing, and with a record past the count.
    Bytes cutInFrame3 = buildAnimation(threeFrames(40));
    cutInFrame3.resize(animationFile(threeFrames(40)).frameOffset(2) + 20);
    write(out / "cut-in-frame-3.flc", cutInFrame3);
    FlicFile prefixed = animationFile(threeFrames(40));
    put32(prefixed.prefix, 16);  // a prefix record of no chunks, type 0xF100
    put16(prefixed.prefix, 0xF100);
    prefixed.prefix.resize(16);
    prefixed.oframe1Override = 0;
    write(out / "prefix-oframe1-0.flc", prefixed.build());
    FlicFile noRing = animationFile(threeFrames(40));
    noRing.ring.reset();
    noRing.flags = RingFlags;  // flagged, but not there
    write(out / "ring-frame-missing.flc", noRing.build());
    Animation two = threeFrames(40);
    two.pictures.resize(2);
    FlicFile extra = animationFile(two);
    extra.trailer = Frame{{chunk(ChunkType::Black, {})}}.build();  // a record past the count and the ring
    write(out / "extra-records.flc", extra.build());

    Bytes notFlic(500);
    for (size_t i = 0; i < notFlic.size(); ++i) notFlic[i] = static_cast<uint8_t>(i * 31 + 7);
    write(out / "not-flic.flc", notFlic);
    return 0;
}
