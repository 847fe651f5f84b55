// The chunk payloads the encoder chooses among. Each coder gives the payload of its chunk
// (without the 6-byte chunk header), or nothing when the picture cannot be said that way
// within what every reader takes: a row record, once begun, must lie whole in the reader's
// input block, of which a row start is sure to find min(2 x width + 1, 4096) bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "format/flic_format.h"

namespace flicwrite {

using Bytes = std::vector<uint8_t>;

namespace chunk = flicformat::ChunkType;

struct RowRules {
    uint32_t width = 0, height = 0;
    // No count byte of 0x80: runs stop at 127.
    bool strictCompat = true;
    uint32_t rowLimit() const;
};

std::optional<Bytes> byteRunPayload(const uint8_t* pixels, const RowRules& rules);
std::optional<Bytes> copyPayload(const uint8_t* pixels, const RowRules& rules);
// The change from `previous` to `next`; an unchanged picture gives the empty change.
std::optional<Bytes> deltaFliPayload(const uint8_t* previous, const uint8_t* next, const RowRules& rules);
std::optional<Bytes> deltaFlcPayload(const uint8_t* previous, const uint8_t* next, const RowRules& rules);

// The entries of `next` (768 bytes) that differ from `previous` (all of them when previous
// is null), as packets of COLOR_256 or, with levels64, of COLOR_64 (components / 4; the
// caller checks that they are multiples of 4). Empty when nothing changed.
Bytes palettePayload(const uint8_t* previous, const uint8_t* next, bool levels64);
bool paletteFitsLevels64(const uint8_t* palette);

// A stamp of the picture that fits `maxWidth` x `maxHeight` and keeps its shape, in the
// colour cube that readers serve with stamps: the picture's own indices translated (XLAT256)
// when it is that small, else its pixels sampled and stored run-length coded or plain.
Bytes stampPayload(const uint8_t* pixels, const uint8_t* palette, const RowRules& rules);
inline constexpr uint32_t StampMaxWidth = 100, StampMaxHeight = 63;
uint8_t cubeIndex(uint8_t red, uint8_t green, uint8_t blue);

}  // namespace flicwrite
