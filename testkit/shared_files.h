// Where the sample FLIC files made by other tools live, and how a test reacts to their absence.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testkit/flic_writer.h"

namespace flictest {

inline std::filesystem::path sharedFlicDir() { return FLIC_SHARED_DIR; }

inline bool runningInCi()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

Bytes readFile(const std::filesystem::path& path);
// Regular files of a directory, sorted by name.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& directory);

}  // namespace flictest

// Skips the test when the sample files are absent; under CI=true their absence is a failure.
#define FLIC_REQUIRE_SHARED_FILES()                                                                             \
    do {                                                                                                        \
        if (!std::filesystem::is_directory(::flictest::sharedFlicDir())) {                                      \
            if (::flictest::runningInCi()) FAIL() << "sample files missing at " << ::flictest::sharedFlicDir(); \
            GTEST_SKIP() << "sample files not found at " << ::flictest::sharedFlicDir()                         \
                         << "; place the shared folder beside the project to run this test";                    \
        }                                                                                                       \
    } while (0)
