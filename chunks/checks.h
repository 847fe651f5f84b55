// The fast paths' and the input window's invariants, checked as the code runs in a build
// configured with FLIC_CHECKED (the sanitizer stage of CI runs one over the fuzz corpus and
// the sample files). Elsewhere a check is compiled out: it costs nothing, and nothing may
// depend on it.
#pragma once

#if defined(FLIC_CHECKED)
#include <cstdio>
#include <cstdlib>

namespace flicmodule {

[[noreturn]] inline void checkFailed(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
    std::abort();
}

}  // namespace flicmodule

#define FLIC_CHECK(condition) ((condition) ? void(0) : ::flicmodule::checkFailed(#condition, __FILE__, __LINE__))
#else
#define FLIC_CHECK(condition) ((void)0)
#endif
