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

// The pattern with every "{name}" replaced by the input's name without its extension.
std::filesystem::path expandOutputPattern(const std::string& pattern, const std::filesystem::path& input);

// The jobs of a subcommand that writes one output per input. Without a pattern the arguments
// are FILE OUT; with one they are all inputs. Throws ToolError (usage) when the arguments do not
// fit, or when two inputs would go to the same output, which would lose one of them.
std::vector<Job> planJobs(const std::vector<std::string>& arguments, const std::optional<std::string>& pattern);

}  // namespace flictool
