// Sprites moving over a still, dithered background, as in cartoon animations: each delta
// restores the background where a sprite was and draws it where it is, in packets of a few
// bytes along the sprites' edges and longer ones across their flat insides; the striped
// third of them change all over, in packets of one to four bytes.
#include "bench/made_files.h"

#include "testkit/served_picture.h"

namespace flicbench {
namespace {

using flictest::Bytes;

constexpr uint32_t Frames = 24;

Bytes background(uint32_t width, uint32_t height)
{
    Bytes pixels(size_t{width} * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // A diagonal gradient in 16 bands with a checkerboard dither between them.
            const uint32_t scaled = (x + y) * 32 / (width + height);
            const bool dither = scaled % 2 == 1 && ((x ^ y) & 1) != 0;
            pixels[size_t{y} * width + x] = static_cast<uint8_t>(16 + scaled / 2 + (dither ? 1 : 0));
        }
    return pixels;
}

struct Sprite {
    int x, y, dx, dy, radius;
    uint8_t colour;
    bool striped;
};

Bytes pictureAt(const Bytes& back, uint32_t width, uint32_t height, const std::vector<Sprite>& sprites, uint32_t t)
{
    Bytes pixels = back;
    for (const Sprite& s : sprites) {
        const int cx = s.x + s.dx * static_cast<int>(t), cy = s.y + s.dy * static_cast<int>(t);
        for (int y = cy - s.radius; y <= cy + s.radius; ++y) {
            if (y < 0 || y >= static_cast<int>(height)) continue;
            for (int x = cx - s.radius; x <= cx + s.radius; ++x) {
                if (x < 0 || x >= static_cast<int>(width)) continue;
                const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                if (d > s.radius * s.radius) continue;
                uint8_t c = s.colour;
                if (d > (s.radius - 2) * (s.radius - 2))
                    c = 1;  // outline
                else if (s.striped && ((x - cx + y - cy + 64) / 4) % 2)
                    c += 40;  // stripes
                pixels[size_t(y) * width + size_t(x)] = c;
            }
        }
    }
    return pixels;
}

MadeFile make(const std::string& name, bool flc, uint32_t width, uint32_t height)
{
    const Bytes back = background(width, height);
    std::vector<Sprite> sprites;
    const int scale = static_cast<int>(width / 320);
    for (int i = 0; i < 9; ++i)
        sprites.push_back(Sprite{static_cast<int>(width) * (i + 1) / 10, static_cast<int>(height) * ((i * 37) % 9 + 1) / 10,
                                 (i % 3 - 1) * 3 * scale, (i % 2 == 0 ? 2 : -2) * scale, (8 + i * 3) * scale,
                                 static_cast<uint8_t>(80 + i * 17), i % 3 == 0});
    flictest::Animation animation;
    animation.flc = flc;
    animation.width = width;
    animation.height = height;
    for (uint32_t t = 0; t < Frames; ++t) animation.pictures.push_back(pictureAt(back, width, height, sprites, t));
    animation.palette768.resize(768);
    for (size_t i = 0; i < 768; ++i) animation.palette768[i] = static_cast<uint8_t>(i * 7);
    MadeFile file;
    file.name = name;
    file.bytes = flictest::buildAnimation(animation);
    file.pictures = animation.pictures;
    return file;
}

}  // namespace

std::vector<MadeFile> madeFiles()
{
    return {make("made_320x200_fli.fli", false, 320, 200), make("made_320x200_flc.flc", true, 320, 200),
            make("made_640x480_fli.fli", false, 640, 480), make("made_640x480_flc.flc", true, 640, 480)};
}

MadeFile madeLargeFile() { return make("made_4096x2160_flc.flc", true, 4096, 2160); }

std::string checkEveryFrame(NeloFileReader& reader, const MadeFile& file)
{
    const size_t frames = file.pictures.size();
    for (size_t frame = 1; frame <= frames + 1; ++frame) {
        if (frame > 1 && reader.advance(1) == 0) return "advance failed at frame " + std::to_string(frame);
        const Bytes& expected = file.pictures[(frame - 1) % frames];
        if (flictest::servedPicture(reader) != expected)
            return "frame " + std::to_string(frame) + " differs from the picture it was made from";
    }
    return "";
}

}  // namespace flicbench
