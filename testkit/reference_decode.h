// A small, strict decoder of the payloads the writer produces, written separately from the
// module so that the writer can be checked against something other than the code under test.
// Every function throws std::runtime_error on data a careful encoder would never emit: reading
// past the payload, a run leaving its row, a row outside the picture, or bytes left over.
#pragma once

#include <cstdint>
#include <vector>

#include "testkit/flic_writer.h"

namespace flictest {

Bytes decodeByteRunPayload(const Bytes& payload, uint32_t width, uint32_t height);
void applyDeltaFli(Bytes& picture, const Bytes& payload, uint32_t width, uint32_t height);
void applyDeltaFlc(Bytes& picture, const Bytes& payload, uint32_t width, uint32_t height);
// sixBit: COLOR_64, components multiplied by 4.
void applyColorPayload(Bytes& palette768, const Bytes& payload, bool sixBit);

// Walks a whole file: frames 1 to `frames`, then the ring frame when flags is 3. Chunk types
// 4, 7, 11, 12, 13, 15 and 16 are applied (each payload must be consumed exactly, but for one
// pad byte in a chunk of even size, as other tools write); others are passed over by size.
struct DecodedFlic {
    bool flc = true;
    uint32_t width = 0, height = 0;
    std::vector<Bytes> pictures;  // after each frame, the ring frame last when present
    std::vector<Bytes> palettes;  // likewise
    bool hasRing = false;
};
DecodedFlic decodeFile(const Bytes& file);

}  // namespace flictest
