// Writer-made FLIC files for the seed corpus and the hardening sweeps: every chunk kind,
// ring frames and none, stamps of the three kinds, odd and wide pictures, prefix chunks.
#pragma once

#include <string>
#include <vector>

#include "testkit/flic_writer.h"

namespace flicfuzz {

struct SeedFile {
    std::string name;
    flictest::Bytes bytes;
};

std::vector<SeedFile> seedFiles();
// One of seedFiles() by name; throws std::out_of_range for an unknown name.
flictest::Bytes seedFile(const std::string& name);

}  // namespace flicfuzz
