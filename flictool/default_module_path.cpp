#include "flictool/default_module_path.h"

#include <system_error>

namespace flictool {

std::filesystem::path defaultModulePath()
{
    const std::filesystem::path built = FLICTOOL_BUILD_MODULE;
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return built;

    // The tool of a build tree takes the module of the same tree; an installed tool takes the
    // module installed with it, even when the build tree is still on the machine.
    if (std::filesystem::equivalent(self, FLICTOOL_BUILD_TOOL, error) && !error) return built;
    const std::filesystem::path installed = (self.parent_path() / FLICTOOL_INSTALLED_MODULE).lexically_normal();
    if (std::filesystem::exists(installed, error) || !std::filesystem::exists(built, error)) return installed;
    return built;
}

}  // namespace flictool
