// Runs a fuzz target's function once on each file given, or on each file of each directory
// given, without libFuzzer: the tests replay the seed corpus and the sample files this way.
// With --skip-missing, a missing path skips the run (exit 77), or fails it when CI=true.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

namespace {
constexpr int SkipCode = 77;

bool runningInCi()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

std::vector<uint8_t> readWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<fs::path> inputsOf(const fs::path& path)
{
    if (!fs::is_directory(path)) return {path};
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(path))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}
}  // namespace

int main(int argc, char** argv)
{
    bool skipMissing = false;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--skip-missing") == 0) {
            skipMissing = true;
            continue;
        }
        const fs::path path = argv[i];
        if (!fs::exists(path)) {
            std::fprintf(stderr, "replay: %s does not exist\n", argv[i]);
            return skipMissing && !runningInCi() ? SkipCode : 1;
        }
        const auto files = inputsOf(path);
        inputs.insert(inputs.end(), files.begin(), files.end());
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "replay: no inputs\n");
        return 1;
    }
    for (const auto& file : inputs) {
        const std::vector<uint8_t> bytes = readWhole(file);
        // Exactly the file's size, as libFuzzer hands inputs over.
        std::vector<uint8_t> exact(bytes);
        LLVMFuzzerTestOneInput(exact.data(), exact.size());
    }
    std::printf("replay: %zu inputs, no finding\n", inputs.size());
    return 0;
}
