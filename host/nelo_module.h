// The two functions a host looks up by name in the module library.
#pragma once

#include <cstdint>

class NeloFileAnalyzer;

extern "C" {
// Index 0: "NELO Image File Service", 1: "NELO Image File Reader", else null.
const char* moduleIdentify(int32_t index);
// A new analyzer owned by the caller, destroyed through its virtual destructor; null on failure.
NeloFileAnalyzer* newNeloFileAnalyzer();
}

// Types for dlsym.
using NeloModuleIdentifyFunction = const char* (*)(int32_t);
using NeloNewAnalyzerFunction = NeloFileAnalyzer* (*)();
inline constexpr const char* NeloModuleIdentifySymbol = "moduleIdentify";
inline constexpr const char* NeloNewAnalyzerSymbol = "newNeloFileAnalyzer";
