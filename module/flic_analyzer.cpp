/*
 * Tells the host whether a stream looks like FLIC and makes the reader for it. Recognition rests
 * on the magic alone; the rest of the header is judged later, when the reader opens.
 */
#include "module/flic_analyzer.h"

#include <new>

#include "host/nelo_stream.h"
#include "module/flic_reader.h"
#include "reader/flic_records.h"

namespace flicmodule {

namespace {
constexpr char FormatName[] = "FLIC";
constexpr char Description[] = "Corvane FLI/FLC Reader";
constexpr char Notice[] = "FLIC reader module. Copyright (c) 2026 the FLIC reader authors. Released under the MIT licence.";
constexpr char ExtensionFlc[] = "flc";
constexpr char ExtensionFli[] = "fli";
// No count goes with the list, so the closing null marks its end.
constexpr const char* Extensions[] = {ExtensionFlc, ExtensionFli, nullptr};

bool sameText(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        if (*a != *b) return false;
        if (*a == '\0') return true;
    }
}
}  // namespace

int32_t FlicAnalyzer::identify(NeloStream* stream, const char* requestedName)
{
    // A null name skips this test; the compare is case-sensitive, and a mismatch leaves the stream
    // unread.
    if (requestedName != nullptr && !sameText(requestedName, FormatName)) return 0;
    uint8_t start[flicformat::MagicEnd];
    if (stream->read(start, sizeof start) != sizeof start) return 0;
    return isFlicMagic(flicformat::magicOf(start)) ? 2 : 0;
}

// Null when the allocation fails, not an exception; the reader reads nothing until its open.
NeloFileReader* FlicAnalyzer::createReader(NeloStream* stream) { return new (std::nothrow) FlicReader(stream); }

const char* FlicAnalyzer::formatName() { return FormatName; }
const char* FlicAnalyzer::description() { return Description; }
const char* const* FlicAnalyzer::extensions() { return Extensions; }
const char* FlicAnalyzer::copyright() { return Notice; }

}  // namespace flicmodule
