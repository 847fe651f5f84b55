/*
 * Builds named FLIC files in memory out of computed pictures, palettes and tables, with no random
 * input. Plain animations go through an Animation and buildAnimation. Files that need particular
 * chunks, a prefix or an overridden header field are put together as a FlicFile, changed and then
 * built. seedFiles makes the whole set afresh on each call, and seedFile searches that set by
 * name.
 */
#include "testkit/seed_files.h"

#include <stdexcept>

namespace flicfuzz {
namespace {
using flictest::Animation;
using flictest::Bytes;
using flictest::chunk;
using flictest::FlicFile;
using flictest::Frame;
namespace T = flictest::ChunkType;

// A picture with runs, edges and noise, different in every frame.
Bytes picture(uint32_t width, uint32_t height, uint32_t frame)
{
    Bytes pixels(size_t{width} * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // Bands are five pixels wide, repeat every 20 and move three pixels left per frame. In
            // frame 0, columns 0 to 4 hold 0, columns 5 to 9 hold 16, and columns 10 to 19 hold
            // noise.
            const uint32_t band = (x + frame * 3) / 5 % 4;
            const uint32_t noise = (x * 7 + y * 13 + frame * 29) % 11;
            // Noise is at most 10 and the row term at most 80, so those pixels stay at or below
            // 90. The row term changes from each row to the next, which gives horizontal edges.
            pixels[size_t{y} * width + x] = static_cast<uint8_t>(band < 2 ? 16 * band + frame : noise + 40 * (y % 3));
        }
    return pixels;
}

std::vector<Bytes> pictures(uint32_t width, uint32_t height, uint32_t count)
{
    std::vector<Bytes> out;
    for (uint32_t i = 0; i < count; ++i) out.push_back(picture(width, height, i));
    return out;
}

Bytes palette()
{
    Bytes rgb(768);
    // Values stay between 0 and 250, and neighbouring bytes differ because each step adds 37
    // modulo 251: byte 6 is 222 and byte 7 is 8.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 37 % 251);
    return rgb;
}

Bytes table256()
{
    Bytes table(256);
    // Stamps are shown with a colour cube of 216 entries, so the table wraps there: 215 stays 215
    // and 216 becomes 0.
    for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i % 216);
    return table;
}

Bytes animation(bool flc, uint32_t width, uint32_t height, uint32_t frames, bool ring, bool palette64 = false)
{
    Animation a;
    a.flc = flc;
    a.width = width;
    a.height = height;
    a.pictures = pictures(width, height, frames);
    a.palette768 = palette();
    a.ringFrame = ring;
    a.palette64 = palette64;
    a.speed = 5;
    // Found without a namespace prefix because its argument type lives in flictest.
    return buildAnimation(a);
}

Bytes stamped(uint16_t innerType)
{
    Animation a;
    a.width = 12;
    a.height = 9;
    a.pictures = pictures(12, 9, 3);
    a.palette768 = palette();
    const Bytes thumb = picture(6, 4, 7);
    switch (innerType) {
    case 15: a.stampChunk = chunk(T::PStamp, flictest::stampByteRunPayload(thumb, 6, 4)); break;
    case 16: a.stampChunk = chunk(T::PStamp, flictest::stampCopyPayload(thumb, 6, 4)); break;
    // Any innerType but 15 and 16 ends here. This payload is given a size and a table but no
    // pixels, so thumb is not used.
    default: a.stampChunk = chunk(T::PStamp, flictest::stampXlatPayload(6, 4, table256())); break;
    }
    a.ringFrame = innerType != 15;  // without a ring frame the stamp is decoded again on each loop
    return buildAnimation(a);
}

// One frame per full-frame chunk kind, a palette in runs, an unknown chunk and an empty frame.
Bytes everyFullFrameKind(bool flc)
{
    const uint32_t w = 10, h = 6;
    FlicFile file;
    file.flc = flc;
    file.width = w;
    file.height = h;
    const Bytes a = picture(w, h, 0), b = picture(w, h, 1), c = picture(w, h, 2);
    // Components stay below 64, so the same runs suit both the 256-level and the 64-level palette
    // chunk.
    const std::vector<flictest::PaletteRun> runs = {{0, {{1, 2, 3}, {4, 5, 6}}}, {10, {{60, 61, 62}}}, {200, {{7, 8, 9}}}};
    file.frames.push_back(
        Frame{{chunk(flc ? T::Color256 : T::Color64, flictest::colorPayload(runs)), chunk(T::FliCopy, flictest::fliCopyPayload(a))}});
    file.frames.push_back(Frame{{chunk(T::Black, {}), chunk(T::Black, {})}});
    file.frames.push_back(Frame{{chunk(T::ByteRun, flictest::byteRunPayloadLiteralOnly(b, w, h)), chunk(99, {1, 2, 3, 4})}});
    file.frames.push_back(Frame{});
    // The empty frame before this one leaves b on show, so the first delta must start from b. The
    // second starts from c, the result of the first, and ends at a.
    file.frames.push_back(
        Frame{{chunk(T::DeltaFli, flictest::deltaFliPayload(b, c, w, h)), chunk(T::DeltaFlc, flictest::deltaFlcPayload(c, a, w, h))}});
    // The last frame already shows a, and so does frame 1, so the ring frame leads back to the
    // start of the loop.
    file.ring = Frame{{chunk(T::ByteRun, flictest::byteRunPayload(a, w, h))}};
    return file.build();
}

// A prefix chunk before frame 1, found through oframe1.
Bytes withPrefix()
{
    // animationFile is used in place of buildAnimation because the FlicFile must still be changed
    // before it is built.
    FlicFile file = flictest::animationFile(Animation{true, 7, 5, pictures(7, 5, 3), palette(), true, std::nullopt, 40, false});
    file.prefix = chunk(flictest::PrefixType, Bytes(20, 0x33));
    return file.build();
}

// An FLC whose oframe1 is 0: frame 1 follows the header.
Bytes zeroOframe1()
{
    FlicFile file = flictest::animationFile(Animation{true, 6, 4, pictures(6, 4, 2), palette(), false, std::nullopt, 0, false});
    file.oframe1Override = 0;
    return file.build();
}

// Rows longer than the 4096-byte input buffer.
Bytes wide(bool flc)
{
    const uint32_t w = 5000, h = 3;
    FlicFile file;
    file.flc = flc;
    file.width = w;
    file.height = h;
    const Bytes a = picture(w, h, 0), b = picture(w, h, 1);
    // A few changes far apart along each row, so that the delta's offsets pass 4096.
    Bytes c = b;
    // Row 0 changes at columns 7, 1004, 2001, 2998, 3995 and 4992. The 996 equal pixels between
    // two changes are more than one skip byte can cross, as it holds at most 255. XOR with a
    // nonzero value makes sure that each chosen pixel really differs.
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 100 * y + 7; x < w; x += 997) c[y * w + x] ^= 0x5A;
    file.frames.push_back(Frame{{chunk(T::Color256, flictest::fullPalettePayload(palette())), chunk(T::FliCopy, a)}});
    file.frames.push_back(Frame{{chunk(T::ByteRun, flictest::byteRunPayloadLiteralOnly(b, w, h))}});
    file.frames.push_back(Frame{{flc ? chunk(T::DeltaFlc, flictest::deltaFlcPayload(b, c, w, h))
                                     : chunk(T::DeltaFli, flictest::deltaFliPayload(b, c, w, h))}});
    return file.build();
}

Bytes singleFrame()
{
    FlicFile file;
    file.width = 5;
    file.height = 5;
    // The file gets neither a palette chunk nor a ring frame.
    file.frames.push_back(Frame{{chunk(T::ByteRun, flictest::byteRunPayload(picture(5, 5, 0), 5, 5))}});
    return file.build();
}
}  // namespace

std::vector<SeedFile> seedFiles()
{
    return {
        {"flc_ring", animation(true, 16, 10, 4, true)},
        {"flc_odd_width", animation(true, 13, 7, 3, true)},
        {"fli_ring", animation(false, 16, 10, 4, true, true)},
        {"fli_no_ring", animation(false, 9, 6, 3, false, true)},
        {"flc_stamp_byte_run", stamped(15)},
        {"flc_stamp_copy", stamped(16)},
        {"flc_stamp_xlat", stamped(18)},
        {"flc_every_kind", everyFullFrameKind(true)},
        {"fli_every_kind", everyFullFrameKind(false)},
        {"flc_prefix", withPrefix()},
        {"flc_zero_oframe1", zeroOframe1()},
        {"flc_wide", wide(true)},
        {"fli_wide", wide(false)},
        {"flc_single_frame", singleFrame()},
    };
}

flictest::Bytes seedFile(const std::string& name)
{
    // Builds every seed file to return one, so a caller that needs several should keep the result
    // of seedFiles.
    for (auto& file : seedFiles())
        if (file.name == name) return file.bytes;
    throw std::out_of_range("no seed file " + name);
}

}  // namespace flicfuzz
