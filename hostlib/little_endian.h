// FLIC's fields are little-endian, whatever the machine's order is.
#pragma once

#include <cstdint>

namespace flichost {

inline uint32_t little16(const uint8_t* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8); }
inline uint32_t little32(const uint8_t* p) { return little16(p) | (little16(p + 2) << 16); }

}  // namespace flichost
