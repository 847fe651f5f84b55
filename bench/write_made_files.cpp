// Writes the made animations into a directory, for callgrind.sh to count instructions on.
//
//   flic_made_files DIR
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bench/made_files.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    for (const flicbench::MadeFile& file : flicbench::madeFiles()) {
        std::ofstream out(std::filesystem::path(argv[1]) / file.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], file.name.c_str());
            return 1;
        }
    }
    return 0;
}
