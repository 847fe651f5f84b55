// How a fuzz input is read: the FLIC bytes, and an optional trailer of knobs that chooses
// how the stream fails, how the host steps and which allocation fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "testkit/host_walk.h"

namespace flicfuzz {

// A fuzz input may end in the tag "FZ" and six knob bytes that choose how the stream fails
// and how the host steps; without the tag the input is served as it stands.
constexpr size_t TrailerSize = 8;
struct Knobs {
    uint8_t maxRead = 0;            // each read delivers at most this many bytes; 0: no cap
    uint8_t readFault = 0;          // bits 0-1: none, short read, early end, zero from a call; rest: where
    uint8_t readFaultWhere = 0;     // high bits of where
    uint8_t resumeAndOpen = 0;      // bits 0-5: failing resume call + 1; bit 6: later ones too; bit 7: first open fails
    uint8_t host = 0;               // bits 0-2: step pattern; bit 3: retry open; bit 4: stamp across steps
    uint8_t failingAllocation = 0;  // 1-based index of the module allocation that fails; 0: none
};
struct FuzzInput {
    const uint8_t* data;
    size_t size;
    WalkPlan plan;
    uint8_t failingAllocation;
};
FuzzInput splitTrailer(const uint8_t* data, size_t size);
std::vector<uint8_t> withTrailer(std::vector<uint8_t> file, const Knobs& knobs);

// The reader accepts pictures of up to 2^28 pixels (256 MB, allocated lazily). A fuzzer's
// malloc and RSS limits would report those as findings although the reader is right to try,
// so the reader target skips headers that claim more than this many pixels.
constexpr uint64_t MaxFuzzPicture = uint64_t{4} << 20;
bool claimsHugePicture(const uint8_t* data, size_t size);

}  // namespace flicfuzz
