// Prints every stream call the module makes on each file given: open, two passes through
// every frame, close. Two builds' outputs compared with diff show whether a change reads
// the files differently.
//
//   flic_stream_log FILE...
#include <cstdio>

#include "bench/module_reader.h"
#include "testkit/memory_stream.h"
#include "testkit/shared_files.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE...\n", argv[0]);
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        const std::vector<uint8_t> file = flictest::readFile(argv[i]);
        flictest::MemoryStream stream(file);
        {
            const std::unique_ptr<NeloFileReader> reader = flicbench::newReader(stream);
            if (reader == nullptr) return 1;
            if (reader->open(0) == 1) {
                const uint32_t steps = 2 * flicbench::stepsPerPass(file) + 1;
                for (uint32_t step = 0; step < steps; ++step)
                    if (reader->advance(1) == 0) break;
            }
        }
        std::printf("== %s: %zu calls\n", argv[i], stream.log().size());
        for (const std::string& call : stream.log()) std::printf("%s\n", call.c_str());
    }
    return 0;
}
