/*
 * Reads sample files whole and lists a directory's regular files, without entering subdirectories.
 */
#include "testkit/shared_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace flictest {

Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    // Stream buffer iterators take raw bytes; formatted reading would skip whitespace values.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::filesystem::path> filesIn(const std::filesystem::path& directory)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        if (entry.is_regular_file()) files.push_back(entry.path());
    // Directory iteration has no fixed order, so sorting keeps test runs repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace flictest
