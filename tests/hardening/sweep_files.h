// The files the hardening sweeps run on: small writer-made ones, and real ones read from the
// shared sample folder by name.
#pragma once

#include <string>
#include <vector>

#include "testkit/flic_writer.h"

namespace flichard {

struct SweepFile {
    std::string name;       // a seed file's name, or "real/<file name>"
    flictest::Bytes bytes;  // empty when a real file is absent
};

// Small writer-made files covering every chunk kind, ring and no ring, and the three stamp kinds.
inline const std::vector<std::string> WriterSweepFiles = {"flc_every_kind", "fli_every_kind", "flc_stamp_byte_run", "flc_stamp_copy",
                                                          "flc_stamp_xlat", "fli_no_ring",    "flc_single_frame",   "flc_prefix"};
// Small real files: an FLC with a stamp and a prefix chunk, and one whose oframe1 is 0.
inline const std::vector<std::string> RealSweepFiles = {"real/LOGO.CEL", "real/flc.hexpat.flc"};

SweepFile sweepFile(const std::string& name);
// A readable test name: letters and digits only.
std::string testName(const std::string& name);

}  // namespace flichard
