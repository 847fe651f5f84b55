// COLOR_256 (type 4) and COLOR_64 (type 11).
//
//   u16 packet count
//   packets, each:
//     u8 skip        entries passed over, counted from the end of the previous packet
//     u8 count       colours in the packet; 0 means 256
//     count x (u8 red, u8 green, u8 blue)
//
// COLOR_64 levels are 0..63 and are stored as (level * 4) mod 256. The colour index
// starts at 0 in every chunk; colours past entry 255 are dropped by the clipping target.
#include <cstdint>
#include <cstring>

#include "chunks/chunk_decoders.h"

namespace flicmodule {

namespace {

// (level * 4) mod 256 for each of length bytes, 16 at a time: a full palette is 768 of them.
void scaleLevels(const uint8_t* levels, uint32_t length, uint8_t* scaled)
{
    using Lane = uint8_t __attribute__((vector_size(16)));
    uint32_t i = 0;
    for (; i + 16 <= length; i += 16) {
        Lane lane;
        std::memcpy(&lane, levels + i, 16);
        lane = static_cast<Lane>(lane << 2);
        std::memcpy(scaled + i, &lane, 16);
    }
    for (; i < length; ++i) scaled[i] = static_cast<uint8_t>(levels[i] << 2);
}

}  // namespace

void decodePalette(ChunkInput input, Picture& palette, bool eightBitLevels)
{
    uint16_t packets;
    if (!input.word(packets)) return;
    uint64_t index = 0;
    for (uint32_t packet = 0; packet < packets; ++packet) {
        uint8_t skip, count;
        if (!input.byte(skip) || !input.byte(count)) return;
        index += skip;
        const uint32_t colours = count == 0 ? 256 : count;
        const uint32_t length = 3 * colours;
        const uint8_t* components = input.bytes(length);
        if (components == nullptr) return;
        if (eightBitLevels) {
            palette.copy(3 * index, components, length);
        } else {
            uint8_t scaled[3 * 256];
            scaleLevels(components, length, scaled);
            palette.copy(3 * index, scaled, length);
        }
        index += colours;
    }
}

}  // namespace flicmodule
