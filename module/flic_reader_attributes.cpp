// What the host reads of the decoded picture: attributes, rows, and the choice between the
// full picture and the postage stamp. All of it works from memory; the stream is not called.
#include "host/nelo_attributes.h"
#include "module/flic_reader.h"

namespace flicmodule {

namespace {
constexpr char FlcCompression[] = "FLC PACKBITS";
constexpr char FliCompression[] = "FLI PACKBITS";

// Lets texts and palettes travel through the same integer slot as plain numbers; the host casts
// them back.
uintptr_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }
}  // namespace

// Answers 1 with value filled, or 0 with value untouched: the result is gathered in a local first,
// so a refusal partway writes nothing.
int32_t FlicReader::getAttribute(uint32_t id, uintptr_t* value)
{
    if (state_ != State::Open || value == nullptr) return 0;
    uintptr_t answer;
    switch (id) {
    // Width and length are those of the picture now served, so a host has to ask again after
    // setAttribute has changed the choice.
    case NeloAttribute::ImageWidth: answer = pictures_.servedWidth(); break;
    case NeloAttribute::ImageLength: answer = pictures_.servedHeight(); break;
    case NeloAttribute::BitsPerSample: answer = static_cast<uint32_t>(FlicFacts::BitsPerPixel); break;
    case NeloAttribute::Compression: answer = address(facts_.isFlc ? FlcCompression : FliCompression); break;
    case NeloAttribute::PhotometricInterpretation: answer = NeloPhotometricPalette; break;
    case NeloAttribute::ColorMap: {
        const uint8_t* colours = pictures_.servedColorMap();
        // Without a palette to serve the attribute is refused, so a host that gets 1 never holds a
        // null address.
        if (colours == nullptr) return 0;
        answer = address(colours);
        break;
    }
    case NeloAttribute::IsAnimation: answer = 1; break;
    // Milliseconds for FLI as well, whose 1/70 s units FlicFacts has already converted.
    case NeloAttribute::FrameDelay: answer = facts_.frameDelay; break;
    case NeloAttribute::FrameCount: answer = facts_.frameCount; break;
    case NeloAttribute::AspectX: answer = facts_.aspectX; break;
    case NeloAttribute::AspectY: answer = facts_.aspectY; break;
    default: return 0;
    }
    *value = answer;
    return 1;
}

// Writing ImageWidth is how the host chooses the picture served; every other id is refused.
// ServedPictures makes the choice, and its answer is passed on.
int32_t FlicReader::setAttribute(uint32_t id, const uint32_t* value)
{
    if (id != NeloAttribute::ImageWidth || state_ != State::Open || value == nullptr) return 0;
    return pictures_.select(*value);
}

int32_t FlicReader::readRow(int32_t row, void* destination)
{
    if (state_ != State::Open || destination == nullptr) return 0;
    return pictures_.readRow(row, destination);
}

}  // namespace flicmodule
