/*
 * Converts between a fuzz input and its parts. splitTrailer cuts the knobs off the end and turns
 * their bits into a walk plan, withTrailer appends them in the same byte order, and
 * claimsHugePicture looks only at the header's dimensions.
 */
#include "fuzz/fuzz_input.h"

namespace flicfuzz {

FuzzInput splitTrailer(const uint8_t* data, size_t size)
{
    FuzzInput input{data, size, WalkPlan{}, 0};
    // The size is tested first, because the subtraction would wrap on a shorter input.
    if (size < TrailerSize || data[size - TrailerSize] != 'F' || data[size - TrailerSize + 1] != 'Z') return input;
    const uint8_t* k = data + size - TrailerSize + 2;
    input.size = size - TrailerSize;
    flictest::StreamFaults& f = input.plan.faults;
    f.maxRead = k[0];
    const uint32_t where = (k[1] >> 2) | (uint32_t{k[2]} << 6);  // 14 bits
    // A fraction of the file, so one knob suits any length: k[2] = 128 with k[1] = 1 gives 8192 of
    // 16384, a short read halfway.
    const size_t position = input.size * where / (1u << 14);
    switch (k[1] & 3) {
    case 1: f.shortAt = position; break;
    case 2: f.endAt = position; break;
    case 3: f.zeroFromCall = where % 64; break;
    default: break;
    }
    // Stored plus one so that 0 can mean no failure: 2 selects call index 1.
    if ((k[3] & 0x3F) != 0) f.failResumeCall = (k[3] & 0x3F) - 1u;
    f.laterResumesFail = (k[3] & 0x40) != 0;
    f.failingOpens = k[3] >> 7;
    input.plan.stepPattern = k[4] & 7;
    input.plan.retryOpen = (k[4] & 8) != 0;
    input.plan.stampAcrossSteps = (k[4] & 16) != 0;
    input.failingAllocation = k[5];
    return input;
}

std::vector<uint8_t> withTrailer(std::vector<uint8_t> file, const Knobs& knobs)
{
    const uint8_t trailer[TrailerSize] = {
        'F', 'Z', knobs.maxRead, knobs.readFault, knobs.readFaultWhere, knobs.resumeAndOpen, knobs.host, knobs.failingAllocation};
    file.insert(file.end(), trailer, trailer + TrailerSize);
    return file;
}

bool claimsHugePicture(const uint8_t* data, size_t size)
{
    // The height ends at byte 11; a shorter input claims no size.
    if (size < 12) return false;
    const uint64_t width = data[8] | (data[9] << 8);
    const uint64_t height = data[10] | (data[11] << 8);
    return width * height > MaxFuzzPicture;
}

}  // namespace flicfuzz
