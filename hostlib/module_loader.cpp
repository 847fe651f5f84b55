#include "hostlib/module_loader.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "hostlib/display_name.h"
#include "hostlib/host_error.h"

namespace flichost {

namespace {

[[noreturn]] void refuse(const std::filesystem::path& path, const std::string& reason)
{
    throw HostError(HostError::Kind::Module, displayName(path) + ": cannot load the FLIC module: " + reason);
}

constexpr char ReaderKind[] = "NELO Image File Reader";

std::string lastDlError()
{
    const char* text = dlerror();
    return text != nullptr ? text : "unknown reason";
}

}  // namespace

std::filesystem::path installedModulePath() { return FLIC_INSTALLED_MODULE; }

std::filesystem::path modulePath(const std::filesystem::path& explicitPath, const std::filesystem::path& fallback)
{
    if (!explicitPath.empty()) return explicitPath;
#if defined(__EMSCRIPTEN__)
    const char* fromEnvironment = std::getenv(ModuleEnvironmentVariable);  // no privileges to raise there
#else
    // A program running with raised privileges takes no code to load from its caller's
    // environment: secure_getenv answers nothing there.
    const char* fromEnvironment = secure_getenv(ModuleEnvironmentVariable);
#endif
    if (fromEnvironment != nullptr && *fromEnvironment != '\0') return fromEnvironment;
    return fallback;
}

LoadedModule::LoadedModule(const std::filesystem::path& path) : path_(path)
{
    // A bare name would make dlopen search the library path instead of loading this file.
    const std::filesystem::path target = path.has_parent_path() ? path : std::filesystem::path(".") / path;
    handle_ = dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) refuse(path, lastDlError());

    auto identify = reinterpret_cast<NeloModuleIdentifyFunction>(dlsym(handle_, NeloModuleIdentifySymbol));
    newAnalyzer_ = reinterpret_cast<NeloNewAnalyzerFunction>(dlsym(handle_, NeloNewAnalyzerSymbol));
    try {
        check(identify);
    } catch (...) {
        dlclose(handle_);
        handle_ = nullptr;
        throw;
    }
}

LoadedModule::LoadedModule(NeloModuleIdentifyFunction identify, NeloNewAnalyzerFunction newAnalyzer, const std::filesystem::path& name)
    : path_(name), newAnalyzer_(newAnalyzer)
{
    check(identify);
}

void LoadedModule::check(NeloModuleIdentifyFunction identify)
{
    if (identify == nullptr || newAnalyzer_ == nullptr) refuse(path_, "it lacks moduleIdentify or newNeloFileAnalyzer");
    // Any library may export two functions of these names: only the reader's own text counts.
    const char* kind = identify(1);
    if (kind == nullptr || std::strncmp(kind, ReaderKind, sizeof ReaderKind) != 0) refuse(path_, "it is not a file reader module");
}

LoadedModule::~LoadedModule()
{
    if (handle_ != nullptr) dlclose(handle_);
}

std::unique_ptr<NeloFileAnalyzer> LoadedModule::newAnalyzer() const
{
    std::unique_ptr<NeloFileAnalyzer> analyzer(newAnalyzer_());
    if (analyzer == nullptr) refuse(path_, "it made no analyzer");
    return analyzer;
}

}  // namespace flichost
