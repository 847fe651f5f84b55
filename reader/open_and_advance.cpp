// open: take in the header, allocate, decode frame 1. advance: step on by frames.
#include <cstdlib>

#include "module/flic_reader.h"
#include "reader/flic_records.h"

int32_t FlicReader::open(int32_t mode)
{
    if (mode != 0) return 0;
    // A reader whose open failed after its stream had opened has no buffers and stays refused.
    if (openFailed) return 0;
    if (opened != 0) return 1;

    opened = stream->open(0);
    if (opened == 0) return 0;

    uint8_t headerBytes[FlicHeader::Size];
    if (stream->read(headerBytes, FlicHeader::Size) != static_cast<int32_t>(FlicHeader::Size)) {
        openFailed = true;
        return 0;
    }
    const FlicHeader header = FlicHeader::parse(headerBytes);
    if (!isFlicMagic(header.magic)) {
        openFailed = true;
        return 0;
    }

    width = header.width;
    height = header.height;
    frameCount = header.frames;
    aspectX = header.aspectx;
    aspectY = header.aspecty;
    hasRingFrame = header.flags == 3 ? 1 : 0;
    isFlc = header.magic == FlcMagic ? 1 : 0;
    bitsPerPixel = 8;
    frameDelay = isFlc != 0 ? header.speed : header.speed * 1000u / 70u;
    // Some writers leave oframe1 unset; frame 1 then follows the header, as in an FLI file.
    firstFrameOffset = isFlc != 0 && header.oframe1 != 0 ? header.oframe1 : FlicHeader::Size;
    nextFrame = 1;
    secondFrameOffset = 0;
    nextFrameOffset = firstFrameOffset;
    stride = (width * 8 + 7) / 8;

    // Cleared, so that a picture served before any chunk drew it is index 0 in black.
    palette = static_cast<uint8_t*>(std::calloc(3 * 256, 1));
    image = static_cast<uint8_t*>(std::calloc(size_t{stride} * height != 0 ? size_t{stride} * height : 1, 1));
    buffer = static_cast<uint8_t*>(std::malloc(BufferSize));
    if (palette == nullptr || image == nullptr || buffer == nullptr) {
        std::free(palette);
        std::free(image);
        std::free(buffer);
        palette = image = buffer = nullptr;
        openFailed = true;
        return 0;
    }

    decodeFrame();
    suspend();
    return 1;
}

int32_t FlicReader::advance(int32_t count)
{
    if (count < 0 || !hasPicture()) return 0;
    if (resume() == 0) return 0;
    for (int32_t i = 0; i < count; ++i) {
        if (decodeFrame() == 0) {
            suspend();
            return 0;
        }
    }
    suspend();
    return static_cast<int32_t>(nextFrame == 1 ? frameCount : nextFrame - 1);
}
