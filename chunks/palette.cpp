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

#include "chunks/chunk_decoders.h"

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
            for (uint32_t i = 0; i < length; ++i) scaled[i] = static_cast<uint8_t>(components[i] << 2);
            palette.copy(3 * index, scaled, length);
        }
        index += colours;
    }
}
