// What the host reads of the decoded picture: attributes, rows, and the choice between the
// full picture and the postage stamp. All of it works from memory; the stream is not called.
#include <cstdlib>
#include <cstring>

#include "host/nelo_attributes.h"
#include "module/flic_reader.h"

namespace {
constexpr char FlcCompression[] = "FLC PACKBITS";
constexpr char FliCompression[] = "FLI PACKBITS";

// The stamp's fixed palette: a 6x6x6 colour cube, blue fastest; entries 216..255 stay 0.
uint8_t* makeColourCube()
{
    // Zeroed memory is needed because the loops fill only 216 * 3 = 648 of the 768 bytes. It comes
    // from calloc, so whoever owns the cube releases it with free.
    auto* cube = static_cast<uint8_t*>(std::calloc(3 * 256, 1));
    if (cube == nullptr) return nullptr;
    // The six levels are 0, 42, 85, 128, 170 and 213, and a colour's entry is 36r + 6g + b: levels
    // 1, 2, 3 land in entry 51 as 42, 85, 128.
    uint8_t* entry = cube;
    for (uint32_t r = 0; r < 6; ++r)
        for (uint32_t g = 0; g < 6; ++g)
            for (uint32_t b = 0; b < 6; ++b) {
                *entry++ = static_cast<uint8_t>(256 * r / 6);
                *entry++ = static_cast<uint8_t>(256 * g / 6);
                *entry++ = static_cast<uint8_t>(256 * b / 6);
            }
    return cube;
}

uintptr_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }
}  // namespace

// Size and palette follow stampMode, while the other attributes are the file's own whichever
// picture is served. A refusal leaves value unwritten.
int32_t FlicReader::getAttribute(uint32_t id, uintptr_t* value)
{
    if (!hasPicture()) return 0;
    const bool servingStamp = stampMode != 0;
    uintptr_t answer;
    switch (id) {
    case NeloAttribute::ImageWidth: answer = servingStamp ? stampWidth : width; break;
    case NeloAttribute::ImageLength: answer = servingStamp ? stampHeight : height; break;
    case NeloAttribute::BitsPerSample: answer = static_cast<uint32_t>(bitsPerPixel); break;
    case NeloAttribute::Compression: answer = address(isFlc != 0 ? FlcCompression : FliCompression); break;
    case NeloAttribute::PhotometricInterpretation: answer = NeloPhotometricPalette; break;
    case NeloAttribute::ColorMap:
        if (servingStamp) {
            // Built at the first request and kept, so later requests get the same address. After a
            // failed allocation the pointer is still null, and the next request tries again.
            if (stampPalette == nullptr) stampPalette = makeColourCube();
            if (stampPalette == nullptr) return 0;
            answer = address(stampPalette);
        } else {
            answer = address(palette);
        }
        break;
    case NeloAttribute::IsAnimation: answer = 1; break;
    case NeloAttribute::FrameDelay: answer = frameDelay; break;
    case NeloAttribute::FrameCount: answer = frameCount; break;
    case NeloAttribute::AspectX: answer = aspectX; break;
    case NeloAttribute::AspectY: answer = aspectY; break;
    default: return 0;
    }
    *value = answer;
    return 1;
}

// Only width 0 turns the stamp on; once on, it stays for any width below the full one. With a
// stamp and a width of 320, 0 switches to the stamp and answers 1, 100 then keeps it but answers
// 0, and 320 goes back to the full picture and answers 1.
int32_t FlicReader::setAttribute(uint32_t id, const uint32_t* value)
{
    if (id != NeloAttribute::ImageWidth || !hasPicture()) return 0;
    const uint32_t requested = *value;
    const bool stampWanted = requested == 0 && stamp != nullptr;
    if (stampMode != 0)
        stampMode = requested < width ? 1 : 0;
    else
        stampMode = stampWanted ? 1 : 0;
    // Tells whether the request was one of the two on offer, not which picture is now served.
    return stampWanted || requested >= width ? 1 : 0;
}

// The destination must hold stampWidth bytes for the stamp and stride bytes for the full picture.
// A row outside the served picture answers 0 and copies nothing.
int32_t FlicReader::readRow(int32_t row, void* destination)
{
    if (!hasPicture() || row < 0) return 0;
    const auto r = static_cast<uint32_t>(row);
    if (stampMode != 0) {
        if (stamp == nullptr || r >= stampHeight) return 0;
        std::memcpy(destination, stamp + size_t{r} * stampWidth, stampWidth);
    } else {
        if (r >= height) return 0;
        // The offset is multiplied as size_t, so that where size_t has 64 bits it cannot wrap at
        // 32.
        std::memcpy(destination, image + size_t{r} * stride, stride);
    }
    return 1;
}
