// The only two functions the library exports.
#include <new>

#include "host/nelo_module.h"
#include "module/flic_analyzer.h"

// Keeps these symbols visible to a host's dlsym even when the build hides the rest.
#define FLIC_EXPORT __attribute__((visibility("default")))

// The texts are static. A host may compare the one at index 1 to the letter.
extern "C" FLIC_EXPORT const char* moduleIdentify(int32_t index)
{
    switch (index) {
    case 0: return "NELO Image File Service";
    case 1: return "NELO Image File Reader";
    default: return nullptr;
    }
}

// A failed allocation answers null, so no exception crosses the C boundary; the caller owns the
// object.
extern "C" FLIC_EXPORT NeloFileAnalyzer* newNeloFileAnalyzer() { return new (std::nothrow) flicmodule::FlicAnalyzer(); }
