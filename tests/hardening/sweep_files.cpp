/*
 * Looks up a sweep file's bytes by name, in the seed files or on disk, and makes names usable as
 * test names.
 */
#include "tests/hardening/sweep_files.h"

#include <cctype>
#include <filesystem>

#include "testkit/seed_files.h"
#include "testkit/shared_files.h"

namespace flichard {

SweepFile sweepFile(const std::string& name)
{
    // The prefix stays in the path below, where it is also the subfolder.
    const std::string realPrefix = "real/";
    if (name.rfind(realPrefix, 0) != 0) return {name, flicfuzz::seedFile(name)};
    const std::filesystem::path path = flictest::sharedFlicDir() / name;
    if (!std::filesystem::is_regular_file(path)) return {name, {}};
    return {name, flictest::readFile(path)};
}

std::string testName(const std::string& name)
{
    std::string out;
    // "real/LOGO.CEL" gives "real_LOGO_CEL"; the cast matters because isalnum is undefined for
    // negative values.
    for (char c : name) out += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    return out;
}

}  // namespace flichard
