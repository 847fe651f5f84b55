// Which output each input of a run goes to: one named output for one input, or a pattern in
// which "{name}" stands for each input's file name without its extension.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "flictool/batch.h"

namespace flictool {

inline constexpr const char* NamePlaceholder = "{name}";

// The input's name without its extension, or nothing when that cannot name a file of its own:
// empty, "." or "..", which would make the pattern lead somewhere else.
std::optional<std::string> outputName(const std::filesystem::path& input);

// The pattern with every "{name}" replaced by `name`. An expansion that is exactly "-" is the
// file of that name, not standard output, unless the pattern itself is "-".
std::filesystem::path expandOutputPattern(const std::string& pattern, const std::string& name);

// The jobs of a subcommand that writes one output per input. Without a pattern the arguments
// are FILE OUT; with one they are all inputs. Throws ToolError (usage) when the arguments do not
// fit, when the pattern holds a placeholder other than {name}, when two inputs would go to the
// same output, which would lose one of them, or when an output is one of the inputs.
std::vector<Job> planJobs(const std::vector<std::string>& arguments, const std::optional<std::string>& pattern);

}  // namespace flictool
