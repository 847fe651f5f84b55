// Writes the seed corpus: each writer-made file as it stands and with a few knob trailers
// (fuzz/host_walk.h), so that the fuzzer starts from every fault the stream can make.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "fuzz/fuzz_input.h"
#include "testkit/seed_files.h"

namespace {
struct Variant {
    const char* suffix;
    flicfuzz::Knobs knobs;
};

// maxRead, readFault, readFaultWhere, resumeAndOpen, host, failingAllocation
const Variant Variants[] = {
    {"reads_of_7", {7, 0, 0, 0, 0, 0}},
    {"short_read_midway", {0, 1, 128, 0, 0, 0}},
    {"early_end", {0, 2, 160, 0, 0, 0}},
    {"reads_stop", {0, 3 | (3 << 2), 0, 0, 0, 0}},
    {"second_resume_fails", {0, 0, 0, 2, 7, 0}},
    {"first_open_fails", {0, 0, 0, 0x80, 8, 0}},
    {"stamp_while_stepping", {0, 0, 0, 0, 16 | 3, 0}},
    {"image_allocation_fails", {0, 0, 0, 0, 0, 2}},
    {"fourth_allocation_fails", {0, 0, 0, 0, 16, 4}},
};

bool write(const std::filesystem::path& path, const flictest::Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    int written = 0;
    for (const auto& file : flicfuzz::seedFiles()) {
        if (!write(dir / file.name, file.bytes)) return 1;
        ++written;
        for (const auto& variant : Variants) {
            if (!write(dir / (file.name + "+" + variant.suffix), flicfuzz::withTrailer(file.bytes, variant.knobs))) return 1;
            ++written;
        }
    }
    std::printf("seed corpus: %d files in %s\n", written, dir.c_str());
    return 0;
}
