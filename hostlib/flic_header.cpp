/*
 * Judges a file from its first 12 bytes, without a stream, by padding them to a full header for
 * the shared parser.
 */
#include "hostlib/flic_header.h"

#include <cstring>

#include "format/flic_format.h"

namespace flichost {

std::optional<FlicHeaderFacts> peekFlicHeader(const uint8_t* bytes, size_t size)
{
    if (bytes == nullptr || size < FlicHeaderPeekBytes) return std::nullopt;
    // The fields past the peek stay zero and are not used.
    uint8_t whole[flicformat::FileHeaderSize] = {};
    // Copies 12 bytes however many were given, so the facts never depend on the buffer's size.
    std::memcpy(whole, bytes, FlicHeaderPeekBytes);
    const flicformat::FileHeader header = flicformat::FileHeader::parse(whole);
    if (!flicformat::isFlicMagic(header.magic)) return std::nullopt;
    FlicHeaderFacts facts;
    facts.flc = header.isFlc();
    // Copied unchecked: no record has been read to confirm them.
    facts.fileSize = header.fileSize;
    facts.frames = header.frames;
    facts.width = header.width;
    facts.height = header.height;
    return facts;
}

}  // namespace flichost
