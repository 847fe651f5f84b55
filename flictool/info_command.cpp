#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "flictool/host_library.h"
#include "flictool/commands.h"
#include "flictool/tool_error.h"

namespace flictool {

namespace {

std::string stampText(const AnimationInfo& info)
{
    if (!info.stamp) return "none";
    return std::to_string(info.stamp->width) + " x " + std::to_string(info.stamp->height);
}

void printText(const std::filesystem::path& file, const AnimationInfo& info)
{
    std::cout << displayName(file) << ":\n"
              << "  identify:     " << info.identifyAnswer << "\n"
              << "  format:       " << info.formatName << " (" << info.description << ")\n"
              << "  kind:         " << info.kind << " (compression \"" << info.compression << "\")\n"
              << "  size:         " << info.width << " x " << info.height << "\n"
              << "  frames:       " << info.frameCount << "\n"
              << "  frame delay:  " << info.frameDelayMs << " ms\n"
              << "  pixel aspect: " << info.aspectX << ":" << info.aspectY << "\n"
              << "  stamp:        " << stampText(info) << "\n";
}

void printJson(const std::filesystem::path& file, const AnimationInfo& info)
{
    nlohmann::json object = {
        {"file", file.string()},
        {"identify", info.identifyAnswer},
        {"format", info.formatName},
        {"description", info.description},
        {"kind", info.kind},
        {"compression", info.compression},
        {"width", info.width},
        {"height", info.height},
        {"frames", info.frameCount},
        {"frame_delay_ms", info.frameDelayMs},
        {"aspect", {info.aspectX, info.aspectY}},
        {"stamp", nullptr},
    };
    if (info.stamp) object["stamp"] = {{"width", info.stamp->width}, {"height", info.stamp->height}};
    // File names need not be UTF-8; such bytes become U+FFFD rather than stopping the tool.
    std::cout << object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

}  // namespace

int runInfo(const LoadedModule& module, const InfoOptions& options)
{
    int status = ExitOk;
    for (const auto& file : options.files) {
        try {
            const Animation animation(module, file);
            if (options.json)
                printJson(file, animation.info());
            else
                printText(file, animation.info());
        } catch (const HostError& error) {
            if (exitStatusOf(error) != ExitBadInput) throw;
            std::cout.flush();
            std::fprintf(stderr, "flictool: %s\n", error.what());
            status = ExitBadInput;
        }
    }
    return status;
}

}  // namespace flictool
