/*
 * Takes the file, frame and chunk headers apart at fixed byte offsets, independent of struct
 * padding. Nothing is checked here: the caller must supply a whole record's bytes and judge the
 * values itself.
 */
#include "reader/flic_records.h"

namespace flicmodule {

FlicHeader FlicHeader::parse(const uint8_t* b)
{
    FlicHeader h{};
    h.size = loadLe32(b + 0);
    h.magic = loadLe16(b + 4);
    h.frames = loadLe16(b + 6);
    h.width = loadLe16(b + 8);
    h.height = loadLe16(b + 10);
    h.depth = loadLe16(b + 12);
    h.flags = loadLe16(b + 14);
    h.speed = loadLe32(b + 16);
    // The offsets jump because bytes 20 to 37 and 42 to 79 are not kept.
    h.aspectx = loadLe16(b + 38);
    h.aspecty = loadLe16(b + 40);
    h.oframe1 = loadLe32(b + 80);
    h.oframe2 = loadLe32(b + 84);
    return h;
}

FrameHeader FrameHeader::parse(const uint8_t* b)
{
    FrameHeader h{};
    h.size = loadLe32(b + 0);
    h.type = loadLe16(b + 4);
    h.chunks = loadLe16(b + 6);
    return h;
}

ChunkHeader ChunkHeader::parse(const uint8_t* b)
{
    ChunkHeader h{};
    h.size = loadLe32(b + 0);
    h.type = loadLe16(b + 4);
    return h;
}

}  // namespace flicmodule
