// Where the tool finds the module when --module is not given.
#pragma once

#include <filesystem>

namespace flictool {

// The module installed with the tool, or else the module of the tool's build tree.
std::filesystem::path defaultModulePath();

}  // namespace flictool
