// The reader driven as a host drives it: identify, open, steps through the animation, every
// attribute and row of the picture and of the postage stamp, stamp mode in and out, close
// and destruction. Every answer is checked against what a reader may give; what the pictures
// hold is not judged. Shared by the fuzz targets and the hardening tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "testkit/memory_stream.h"

namespace flicfuzz {

struct WalkPlan {
    flictest::StreamFaults faults;
    bool retryOpen = false;         // a second open after one that answered 0
    bool stampAcrossSteps = false;  // stay in stamp mode while stepping, when there is a stamp
    uint8_t stepPattern = 0;        // bit 0: some steps of 0; bit 1: some of 2; bit 2: some of -1
};

// Bounds that keep one walk short whatever the header claims.
struct WalkLimits {
    uint32_t maxSteps = 600;
    uint64_t stepWork = uint64_t{1} << 24;  // steps x picture bytes
    uint64_t rowBytes = uint64_t{1} << 21;  // bytes read by readRow in all (and 64 a call); then only edge rows
    bool digestRows = true;                 // the fuzz targets need no digest of the pixels
};

struct WalkResult {
    int32_t identifyAnswer = 0;
    int32_t openAnswer = 0;
    uint32_t frameCount = 0;
    std::vector<int32_t> advanceAnswers;
    uint64_t digest = 0;     // of every answer, row and palette served, in order
    uint32_t readCalls = 0;  // the reader's reads of its stream
    std::string violation;   // the first answer a reader may not give; empty when none
};

WalkResult hostWalk(const uint8_t* data, size_t size, const WalkPlan& plan = {}, const WalkLimits& limits = {});

}  // namespace flicfuzz
