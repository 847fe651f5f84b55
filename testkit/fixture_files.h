// Small writer-made animations whose every index and colour a test can compute, and writing
// them out: for the programs that make the host tests' fixture files.
#pragma once

#include <cstdint>
#include <filesystem>

#include "testkit/flic_writer.h"

namespace flictest {

// count frames of width x height, with a ring frame: pixel i of frame f (from 0) holds
// (i + 40 * f) & 255, and palette byte i is (7 * i) & 255, as COLOR_256 in an FLC and as
// COLOR_64 (each byte >> 2) in an FLI.
Animation countingAnimation(uint8_t count, uint32_t speed, bool flc = true, uint32_t width = 12, uint32_t height = 9);

// A game unit file (see directionFile) of width x height pictures: pixel i of frame f (from 0) of
// direction d holds (i + 40 * f + 13 * d) & 255, palette byte i is (7 * i) & 255; the picture
// stands at (5, 4) on a 30 x 20 canvas, a direction's cycle takes framesEach x 100 ms, and the
// header's own delay is 134 ms.
DirectionAnimation unitAnimation(uint32_t directions, uint32_t framesEach, uint32_t width = 12, uint32_t height = 9);

// The one argument of a fixture-making program, OUTDIR, made if need be; prints the usage
// and exits with 2 without it.
std::filesystem::path fixtureFolder(int argc, char** argv);

// Writes bytes to path, replacing what is there; throws std::runtime_error when it cannot.
void writeFixture(const std::filesystem::path& path, const Bytes& bytes);

}  // namespace flictest
