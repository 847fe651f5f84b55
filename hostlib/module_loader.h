// The FLIC module loaded as the host loads it: dlopen by path, the two entry points by name.
#pragma once

#include <filesystem>
#include <memory>

#include "host/nelo_file_analyzer.h"
#include "host/nelo_module.h"

namespace flichost {

// The environment variable that names the module to load, for tests and trials.
inline constexpr const char* ModuleEnvironmentVariable = "FLIC_READER_MODULE";

// Where the installed module lives, as the build was told.
std::filesystem::path installedModulePath();

// The module to load: explicitPath when it is not empty, else the path in FLIC_READER_MODULE
// when that is set and not empty, else fallback.
std::filesystem::path modulePath(const std::filesystem::path& explicitPath = {},
                                 const std::filesystem::path& fallback = installedModulePath());

class LoadedModule {
public:
    // Throws HostError (Module) when the library cannot be loaded, lacks an entry point or
    // does not say it is a file reader.
    explicit LoadedModule(const std::filesystem::path& path);
    // A module linked into the program, where there is no dlopen (a static WebAssembly
    // build): its two entry points, checked as a loaded library's are; name stands for the
    // path in messages.
    LoadedModule(NeloModuleIdentifyFunction identify, NeloNewAnalyzerFunction newAnalyzer,
                 const std::filesystem::path& name = "linked-in module");
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    // A new analyzer; throws HostError (Module) when the module makes none.
    std::unique_ptr<NeloFileAnalyzer> newAnalyzer() const;
    const std::filesystem::path& path() const { return path_; }

private:
    // Throws unless both entry points are there and the module says it is a file reader.
    void check(NeloModuleIdentifyFunction identify);

    std::filesystem::path path_;
    void* handle_ = nullptr;
    NeloNewAnalyzerFunction newAnalyzer_ = nullptr;
};

}  // namespace flichost
