// Makes the bundled example animation with the project's own FLIC writer: a ball bouncing
// over a meadow at dusk. An FLC with a COLOR_256 palette, a BYTE_RUN first frame, DELTA_FLC
// frames that touch only the ball and its shadow, a ring frame and a BYTE_RUN postage stamp.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "testkit/flic_writer.h"

using flictest::Bytes;

namespace {

constexpr uint32_t Width = 160;
constexpr uint32_t Height = 120;
constexpr uint32_t Frames = 40;
constexpr uint32_t Horizon = 78;
constexpr int Ground = 104;  // where the ball touches down
constexpr double Radius = 13;
constexpr double Pi = 3.14159265358979323846;

// Palette layout.
constexpr int SkyFirst = 1, SkyCount = 95;
// The ranges must not overlap: sky 1 to 95, grass 96 to 127, its shaded copy 128 to 159, ball 160
// to 223. None of them sets entry 0, which stays black.
constexpr int GrassFirst = 96, GrassCount = 32;
constexpr int ShadeFirst = 128;  // the grass in the ball's shadow, same count
constexpr int BallFirst = 160, BallCount = 64;
constexpr int Sun = 230;

using Rgb = std::array<double, 3>;

Rgb mix(const Rgb& a, const Rgb& b, double t)
{
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

void set(Bytes& palette, int index, const Rgb& colour)
{
    // Clamped before the cast, so that a value outside 0 to 255 saturates instead of wrapping.
    for (int c = 0; c < 3; ++c) palette[3 * index + c] = static_cast<uint8_t>(std::clamp(std::lround(colour[c]), 0L, 255L));
}

Bytes makePalette()
{
    Bytes palette(768, 0);
    for (int i = 0; i < SkyCount; ++i) {
        // Dividing by SkyCount - 1 makes t reach 1 on the last entry. Both mixes give the same
        // colour at t = 0.6, so the gradient has no step there.
        const double t = static_cast<double>(i) / (SkyCount - 1);
        const Rgb colour =
            t < 0.6 ? mix({24, 32, 92}, {150, 96, 150}, t / 0.6) : mix({150, 96, 150}, {252, 178, 104}, (t - 0.6) / 0.4);
        set(palette, SkyFirst + i, colour);
    }
    // One loop fills both ranges, so each grass entry and its darkened twin lie ShadeFirst -
    // GrassFirst = 32 apart, which picture() relies on.
    for (int i = 0; i < GrassCount; ++i) {
        const Rgb grass = mix({92, 140, 60}, {28, 70, 34}, static_cast<double>(i) / (GrassCount - 1));
        set(palette, GrassFirst + i, grass);
        set(palette, ShadeFirst + i, mix(grass, {0, 0, 0}, 0.45));
    }
    for (int i = 0; i < BallCount; ++i) {
        const double t = static_cast<double>(i) / (BallCount - 1);
        const Rgb colour = t < 0.8 ? mix({50, 6, 20}, {220, 40, 52}, t / 0.8) : mix({220, 40, 52}, {255, 236, 226}, (t - 0.8) / 0.2);
        set(palette, BallFirst + i, colour);
    }
    set(palette, Sun, {255, 226, 150});
    return palette;
}

uint8_t background(uint32_t x, uint32_t y)
{
    if (y < Horizon) {
        const double dx = static_cast<double>(x) - 118, dy = static_cast<double>(y) - 64;
        if (dx * dx + dy * dy <= 14 * 14) return Sun;
        // Multiplying before dividing spreads the bands evenly: y = 77 gives 1 + 77 * 95 / 78 =
        // 94, still below GrassFirst.
        return static_cast<uint8_t>(SkyFirst + y * SkyCount / Horizon);
    }
    return static_cast<uint8_t>(GrassFirst + (y - Horizon) * GrassCount / (Height - Horizon));
}

Bytes picture(uint32_t frame)
{
    // Frame 40 would repeat frame 0, so the loop closes without a jump. The ball touches down at
    // frames 0 and 20; at frame 10 the lift is 52, ballX 126 and ballY 39.
    const double phase = 2 * Pi * frame / Frames;
    const double lift = 52 * std::fabs(std::sin(phase));  // two bounces a loop
    const double ballX = 80 + 46 * std::sin(phase);
    const double ballY = Ground - Radius - lift;
    // The shadow narrows as the ball rises, from 16.9 pixels at touchdown to 9.1 at the top.
    const double shadowHalfWidth = Radius * (1.3 - 0.6 * lift / 52);

    Bytes pixels(Width * Height);
    for (uint32_t y = 0; y < Height; ++y) {
        for (uint32_t x = 0; x < Width; ++x) {
            uint8_t index = background(x, y);
            const double sx = (x + 0.5 - ballX) / shadowHalfWidth, sy = (y + 0.5 - (Ground + 1)) / 3.5;
            // The shift by 32 only suits grass indices, hence the test against Horizon. The shadow
            // comes before the ball, which overwrites it where both cover a pixel.
            if (y >= Horizon && sx * sx + sy * sy <= 1) index = static_cast<uint8_t>(index - GrassFirst + ShadeFirst);

            const double dx = (x + 0.5 - ballX) / Radius, dy = (y + 0.5 - ballY) / Radius;
            const double d2 = dx * dx + dy * dy;
            if (d2 <= 1) {
                // Height of the unit sphere towards the viewer at this pixel. As y grows
                // downwards, the negative weights below put the light at the upper left.
                const double dz = std::sqrt(1 - d2);
                const double light = std::max(0.0, (-0.45 * dx - 0.6 * dy + 0.66 * dz) / 0.95);
                const double shine = std::pow(light, 24);
                // Light can slightly exceed 1, as the direction's length is about 1 and the
                // divisor 0.95, so the cap keeps the index within 223. Unlit parts stay at level
                // 0.12, index 168.
                const double level = std::min(1.0, 0.12 + 0.68 * light + 0.35 * shine);
                index = static_cast<uint8_t>(BallFirst + std::lround(level * (BallCount - 1)));
            }
            pixels[y * Width + x] = index;
        }
    }
    return pixels;
}

// The stamp's pixels index the reader's 6 x 6 x 6 colour cube.
uint8_t cubeIndex(const Rgb& colour)
{
    auto level = [](double value) {
        int best = 0;
        // The steps are 0, 42, 85, 128, 170 and 213, divided in whole numbers: 100 goes to step 2,
        // being 15 from 85 and 28 from 128. A tie keeps the lower step.
        for (int k = 1; k < 6; ++k)
            if (std::fabs(value - 256 * k / 6) < std::fabs(value - 256 * best / 6)) best = k;
        return best;
    };
    return static_cast<uint8_t>(36 * level(colour[0]) + 6 * level(colour[1]) + level(colour[2]));
}

// Averages the colours of each 2 x 2 block, not its indices, whose mean need not be a related
// colour. The frame must be Width pixels wide and at least twice the stamp's size each way.
Bytes stampOf(const Bytes& frame, const Bytes& palette, uint32_t stampWidth, uint32_t stampHeight)
{
    Bytes stamp(stampWidth * stampHeight);
    for (uint32_t y = 0; y < stampHeight; ++y) {
        for (uint32_t x = 0; x < stampWidth; ++x) {
            Rgb sum{0, 0, 0};
            for (uint32_t v = 0; v < 2; ++v)
                for (uint32_t u = 0; u < 2; ++u)
                    for (int c = 0; c < 3; ++c) sum[c] += palette[3 * frame[(2 * y + v) * Width + 2 * x + u] + c] / 4.0;
            stamp[y * stampWidth + x] = cubeIndex(sum);
        }
    }
    return stamp;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_example OUT.flc\n";
        return 2;
    }
    flictest::Animation animation;
    animation.flc = true;
    animation.width = Width;
    animation.height = Height;
    animation.speed = 50;
    animation.ringFrame = true;
    animation.palette768 = makePalette();
    for (uint32_t frame = 0; frame < Frames; ++frame) animation.pictures.push_back(picture(frame));
    const uint16_t stampWidth = Width / 2, stampHeight = Height / 2;
    animation.stampChunk =
        flictest::chunk(flictest::ChunkType::PStamp,
                        flictest::stampByteRunPayload(stampOf(animation.pictures[0], animation.palette768, stampWidth, stampHeight),
                                                      stampWidth, stampHeight));

    const Bytes file = flictest::buildAnimation(animation);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // Closing flushes what is still buffered, so the test below also catches a write that fails
    // only then.
    out.close();
    if (!out) {
        std::cerr << "make_example: cannot write " << argv[1] << "\n";
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
