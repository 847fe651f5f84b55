// Which output each input of a run goes to: one named output for one input, or a pattern in
// which "{name}" stands for each input's file name without its extension and "{path}" for its
// folder below a root, so that a tree of inputs becomes a tree of outputs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "flictool/batch.h"

namespace flictool {

inline constexpr const char* NamePlaceholder = "{name}";
inline constexpr const char* PathPlaceholder = "{path}";
inline constexpr const char* DirectionPlaceholder = "{direction}";

// How "{direction}" is named in outputs: refused without --direction, put in at planning for
// one direction, kept for the job to name each of all the directions (and then required).
struct DirectionNaming {
    bool allowed = false;
    std::optional<std::string> value;  // nothing: kept, one output per direction
};

// The input's name without its extension, or nothing when that cannot name a file of its own:
// empty, "." or "..", which would make the pattern lead somewhere else.
std::optional<std::string> outputName(const std::filesystem::path& input);

// The input's folder relative to root (the working folder when empty), "." for root itself; nothing
// when the input lies outside root, which would lead its output out of the output's tree.
std::optional<std::filesystem::path> folderBelow(const std::filesystem::path& input, const std::filesystem::path& root);

// The pattern with every "{name}" replaced by `name` and every "{path}" by `folder`. An expansion
// that is exactly "-" is the file of that name, not standard output, unless the pattern itself is "-".
std::filesystem::path expandOutputPattern(const std::string& pattern, const std::string& name, const std::string& folder = ".");

// The jobs of a subcommand that writes one output per input. Without a pattern the arguments
// are FILE OUT; with one they are all inputs, and {path} counts from root. Throws ToolError (usage)
// when the arguments do not fit, when the pattern holds a placeholder other than {name} and
// {path}, when two inputs would go to the same output, which would lose one of them, or when an
// output is one of the inputs.
std::vector<Job> planJobs(const std::vector<std::string>& arguments, const std::optional<std::string>& pattern,
                          const std::filesystem::path& root = {}, const DirectionNaming& direction = {});

}  // namespace flictool
