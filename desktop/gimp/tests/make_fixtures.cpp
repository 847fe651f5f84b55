// Writes the FLIC files that the GIMP tests need and the sample files lack, each with a
// sidecar NAME.md5 that lists, one per line, the RGB24 MD5 of every frame GIMP should make of
// it, taken from the pictures and palettes the file was written from.
#include <openssl/evp.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "testkit/flic_writer.h"

using namespace flictest;

namespace {

constexpr uint32_t Width = 12;
constexpr uint32_t Height = 9;

Bytes palette(unsigned seed)
{
    Bytes rgb(768);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7 + seed * 53);
    return rgb;
}

Animation frames(size_t count)
{
    Animation animation;
    animation.width = Width;
    animation.height = Height;
    animation.speed = 40;
    animation.palette768 = palette(0);
    for (size_t frame = 0; frame < count; ++frame) {
        Bytes pixels(Width * Height);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 3 + frame * 40);
        animation.pictures.push_back(pixels);
    }
    return animation;
}

std::string rgbMd5(const Bytes& pixels, const Bytes& rgb768)
{
    Bytes rgb;
    for (uint8_t index : pixels) {
        for (int c = 0; c < 3; ++c) rgb.push_back(rgb768[index * 3 + c]);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(rgb.data(), rgb.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

void write(const std::filesystem::path& path, const Bytes& bytes, const std::vector<std::string>& md5s = {})
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::ofstream sums(path.string() + ".md5", std::ios::trunc);
    for (const std::string& md5 : md5s) sums << md5 << '\n';
    if (!out || !sums) throw std::runtime_error("cannot write " + path.string());
}

// Every frame of `animation` with one palette for all, or with `second` from frame `from` on.
std::vector<std::string> expected(const Animation& animation, size_t count, const Bytes& second = {}, size_t from = 0)
{
    std::vector<std::string> md5s;
    for (size_t frame = 0; frame < count; ++frame) {
        const bool changed = !second.empty() && frame >= from;
        md5s.push_back(rgbMd5(animation.pictures[frame], changed ? second : animation.palette768));
    }
    return md5s;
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

    const Animation three = frames(3);
    write(out / "steady-palette.flc", buildAnimation(three), expected(three, 3));

    // Frame 2 brings a new palette: the frames before it keep the old one.
    FlicFile changing = animationFile(three);
    changing.frames[1].chunks.insert(changing.frames[1].chunks.begin(), chunk(ChunkType::Color256, fullPalettePayload(palette(1))));
    write(out / "palette-in-frame-2.flc", changing.build(), expected(three, 3, palette(1), 1));

    // A postage stamp of no pixels is no stamp; the frames open as they are.
    Animation emptyStamp = three;
    emptyStamp.stampChunk = chunk(ChunkType::PStamp, stampPayload(0, 0, ChunkType::FliCopy, {}));
    write(out / "stamp-0x0.flc", buildAnimation(emptyStamp), expected(three, 3));

    FlicFile aspect = animationFile(three);
    aspect.aspectX = 6;
    aspect.aspectY = 5;
    write(out / "aspect-6-5.flc", aspect.build(), expected(three, 3));
    aspect.aspectX = 1;
    aspect.aspectY = 65535;
    write(out / "aspect-1-65535.flc", aspect.build(), expected(three, 3));

    // Cut in the middle of frame 3 of 4: frames 1 and 2 are whole.
    const Animation four = frames(4);
    const FlicFile cutFile = animationFile(four);
    Bytes cut = cutFile.build();
    cut.resize(cutFile.frameOffset(2) + cutFile.frames[2].byteSize() / 2);
    write(out / "cut-in-frame-3.flc", cut, expected(four, 2));

    // Empty frames cost the file 16 bytes and GIMP a whole layer each: 17 of 4096 x 4096 are
    // more layer pixels than a load may make, 4097 of 8 x 8 more layers.
    FlicFile empty;
    empty.width = 4096;
    empty.height = 4096;
    empty.speed = 40;
    empty.frames.assign(17, Frame{});
    write(out / "many-empty-frames.flc", empty.build());
    empty.width = 8;
    empty.height = 8;
    empty.frames.assign(4097, Frame{});
    write(out / "many-small-frames.flc", empty.build());

    Bytes notFlic(500);
    for (size_t i = 0; i < notFlic.size(); ++i) notFlic[i] = static_cast<uint8_t>(i * 31 + 7);
    write(out / "not-flic.fli", notFlic);
    return 0;
}
