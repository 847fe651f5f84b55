// Writes the small FLIC files that the Python tests need and the sample files lack: pictures
// whose every index and colour the tests can compute, FLI's fractional delay, and damage.
//
// Frame f (from 0) of every animation here: pixel i holds (i + 40 * f) & 255; palette byte i
// is (7 * i) & 255 (FLC) or ((7 * i) & 255) >> 2 stored as COLOR_64 (FLI).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "testkit/flic_writer.h"

using namespace flictest;

namespace {

Animation frames(bool flc, uint32_t speed, uint8_t count)
{
    Animation animation;
    animation.flc = flc;
    animation.palette64 = !flc;
    animation.width = 12;
    animation.height = 9;
    animation.speed = speed;
    animation.palette768 = Bytes(768);
    for (size_t i = 0; i < 768; ++i) animation.palette768[i] = static_cast<uint8_t>(i * 7);
    for (uint8_t frame = 0; frame < count; ++frame) {
        Bytes pixels(12 * 9);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i + frame * 40);
        animation.pictures.push_back(pixels);
    }
    return animation;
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

    // 3/70 s a frame: a delay that whole milliseconds cannot hold.
    write(out / "fli-speed-3.fli", buildAnimation(frames(false, 3, 7)));
    write(out / "flc-speed-40.flc", buildAnimation(frames(true, 40, 3)));

    const Animation four = frames(true, 40, 4);
    Bytes cut = buildAnimation(four);
    cut.resize(animationFile(four).frameOffset(2) + 30);  // inside frame 2's record
    write(out / "cut-in-frame-2.flc", cut);

    FlicFile broken = animationFile(four);
    broken.frames[2].type = 0x1234;  // frame 2's record is no frame
    write(out / "frame-2-broken.flc", broken.build());

    FlicFile huge = animationFile(four);
    huge.width = 60000;
    huge.height = 50000;
    write(out / "too-large.flc", huge.build());

    Bytes headerOnly = buildAnimation(four);
    headerOnly.resize(FlicHeaderSize);
    write(out / "header-only.flc", headerOnly);

    // The FLC magic where it belongs, and nothing of FLIC after it.
    Bytes magicOnly(500);
    for (size_t i = 0; i < magicOnly.size(); ++i) magicOnly[i] = static_cast<uint8_t>(i * 31 + 7);
    magicOnly[4] = 0x12;
    magicOnly[5] = 0xAF;
    write(out / "magic-only.flc", magicOnly);
    return 0;
}
