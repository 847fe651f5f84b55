// Writes the made animations into a directory, for callgrind.sh to count instructions on;
// --large adds the 4096 x 2160 one, for the exports' benchmarks.
//
//   flic_made_files [--large] DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/made_files.h"

int main(int argc, char** argv)
{
    const bool large = argc == 3 && std::string(argv[1]) == "--large";
    if (argc != 2 && !large) {
        std::fprintf(stderr, "usage: %s [--large] DIR\n", argv[0]);
        return 2;
    }
    const char* folder = argv[argc - 1];
    std::filesystem::create_directories(folder);
    std::vector<flicbench::MadeFile> files = flicbench::madeFiles();
    if (large) files.push_back(flicbench::madeLargeFile());
    for (const flicbench::MadeFile& file : files) {
        std::ofstream out(std::filesystem::path(folder) / file.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], file.name.c_str());
            return 1;
        }
    }
    return 0;
}
