// Where the tool finds the module when --module is not given.
#pragma once

#include <filesystem>

namespace flictool {

// The module built beside the tool when this is the tool of a build tree, else the module
// installed beside the installed tool.
std::filesystem::path defaultModulePath();

}  // namespace flictool
