#include "flictool/default_module_path.h"

#include <system_error>

namespace flictool {

std::filesystem::path defaultModulePath()
{
    // Both places are relative to the tool, so that the binary names no folder of the machine
    // it was built on. The installed layout wins; the build tree's is the fallback.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path directory = error ? std::filesystem::path() : self.parent_path();
    const std::filesystem::path installed = (directory / FLICTOOL_INSTALLED_MODULE).lexically_normal();
    const std::filesystem::path built = (directory / FLICTOOL_BUILT_MODULE).lexically_normal();
    if (!std::filesystem::exists(installed, error) && std::filesystem::exists(built, error)) return built;
    return installed;
}

}  // namespace flictool
