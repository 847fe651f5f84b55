// File names as they are printed: control bytes in a name could otherwise drive the terminal.
#pragma once

#include <filesystem>
#include <string>

namespace flichost {

// The path with every byte below 0x20 and 0x7F written as \xNN, and backslashes doubled.
std::string displayName(const std::filesystem::path& path);

}  // namespace flichost
