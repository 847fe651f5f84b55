/*
 * Makes animations from arithmetic formulas, so a test can work out an expected pixel or colour
 * without storing it, and puts finished files on disk. The two builders only fill in the plain
 * description structs; turning those into file bytes is left to the FLIC writer. A fixture program
 * asks for its output folder first, then hands each encoded file to the writing function.
 */
#include "testkit/fixture_files.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace flictest {

Animation countingAnimation(uint8_t count, uint32_t speed, bool flc, uint32_t width, uint32_t height)
{
    Animation animation;
    animation.flc = flc;
    animation.palette64 = !flc;
    animation.width = width;
    animation.height = height;
    animation.speed = speed;
    animation.palette768 = Bytes(768);
    for (size_t i = 0; i < 768; ++i) animation.palette768[i] = static_cast<uint8_t>(i * 7);
    for (uint8_t frame = 0; frame < count; ++frame) {
        Bytes pixels(size_t{width} * height);
        // The sum wraps at 256: pixel 200 of frame 2 is 200 + 80 = 280, stored as 24. Frames
        // repeat after 32, as 32 * 40 is a multiple of 256.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i + frame * 40);
        animation.pictures.push_back(pixels);
    }
    return animation;
}

DirectionAnimation unitAnimation(uint32_t directions, uint32_t framesEach, uint32_t width, uint32_t height)
{
    DirectionAnimation animation;
    animation.width = width;
    animation.height = height;
    animation.palette768 = Bytes(768);
    for (size_t i = 0; i < 768; ++i) animation.palette768[i] = static_cast<uint8_t>(i * 7);
    for (uint32_t d = 0; d < directions; ++d) {
        std::vector<Bytes> pictures;
        for (uint32_t f = 0; f < framesEach; ++f) {
            Bytes pixels(size_t{width} * height);
            for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i + 40 * f + 13 * d);
            pictures.push_back(pixels);
        }
        animation.directions.push_back(pictures);
    }
    animation.x = 5;
    animation.y = 4;
    animation.canvasWidth = 30;
    animation.canvasHeight = 20;
    // Fits 16 bits up to framesEach = 655 (65500); 656 would wrap to 64.
    animation.cycleMs = static_cast<uint16_t>(framesEach * 100);
    animation.speed = 134;
    return animation;
}

std::filesystem::path fixtureFolder(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argc > 0 ? argv[0] : "make_fixtures");
        std::exit(2);
    }
    std::filesystem::create_directories(argv[1]);
    return argv[1];
}

void writeFixture(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state, so this one test reports that too.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace flictest
