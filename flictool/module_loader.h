// The FLIC module loaded as a host loads it: dlopen by path, the two entry points by name.
#pragma once

#include <filesystem>
#include <memory>

#include "host/nelo_file_analyzer.h"
#include "host/nelo_module.h"

namespace flictool {

class LoadedModule {
public:
    // Throws ToolError (usage or I/O) when the library cannot be loaded, lacks an entry point
    // or does not say it is a file reader.
    explicit LoadedModule(const std::filesystem::path& path);
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    // A new analyzer; throws ToolError when the module makes none.
    std::unique_ptr<NeloFileAnalyzer> newAnalyzer() const;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    void* handle_ = nullptr;
    NeloNewAnalyzerFunction newAnalyzer_ = nullptr;
};

}  // namespace flictool
