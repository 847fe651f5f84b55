// Fuzz target: the analyzer's identify on arbitrary bytes, on a stream that delivers them
// whole and on one that delivers them a byte per read.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "host/nelo_file_analyzer.h"
#include "host/nelo_module.h"
#include "testkit/memory_stream.h"

namespace {
[[noreturn]] void violation(const char* what, int32_t answer)
{
    std::fprintf(stderr, "identify: %s (answered %d)\n", what, answer);
    std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<NeloFileAnalyzer> analyzer(newNeloFileAnalyzer());
    if (!analyzer) violation("no analyzer", 0);
    const bool flic = size >= 6 && (data[4] == 0x11 || data[4] == 0x12) && data[5] == 0xAF;

    flictest::MemoryStream whole(data, size);
    const int32_t answer = analyzer->identify(&whole, size % 2 == 0 ? "FLIC" : nullptr);
    if (answer != (flic ? 2 : 0)) violation("wrong answer", answer);
    if (whole.readCalls() != 1) violation("more than one read", answer);

    flictest::StreamFaults oneByte;
    oneByte.maxRead = 1;
    flictest::MemoryStream trickle(data, size, oneByte);
    const int32_t trickled = analyzer->identify(&trickle, "FLIC");
    if (trickled != 0) violation("accepted a six-byte read that answered 1", trickled);

    // The requested name is compared whole: a prefix or a longer name is another format.
    flictest::MemoryStream named(data, size);
    const int32_t prefixed = analyzer->identify(&named, "FLI");
    if (prefixed != 0) violation("accepted the name FLI", prefixed);
    return 0;
}
