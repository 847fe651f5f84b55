#include "flictool/output_pattern.h"

#include <map>

namespace flictool {

std::filesystem::path expandOutputPattern(const std::string& pattern, const std::filesystem::path& input)
{
    const std::string name = input.stem().string();
    const std::string placeholder = NamePlaceholder;
    std::string result;
    size_t from = 0;
    for (size_t at; (at = pattern.find(placeholder, from)) != std::string::npos; from = at + placeholder.size())
        result += pattern.substr(from, at - from) + name;
    return result + pattern.substr(from);
}

std::vector<Job> planJobs(const std::vector<std::string>& arguments, const std::optional<std::string>& pattern)
{
    std::vector<Job> jobs;
    if (!pattern) {
        if (arguments.size() < 2)
            throw ToolError(ExitUsageOrIo, "the output is missing: give FILE OUT, or FILE... -o PATTERN (see flictool --help)");
        if (arguments.size() > 2)
            throw ToolError(ExitUsageOrIo, "several input files need -o PATTERN with {name} in it (see flictool --help)");
        jobs.push_back(Job{arguments[0], arguments[1]});
        return jobs;
    }
    if (arguments.empty()) throw ToolError(ExitUsageOrIo, "no input file given (see flictool --help)");
    std::map<std::filesystem::path, std::filesystem::path> inputOf;
    for (const auto& argument : arguments) {
        Job job{argument, expandOutputPattern(*pattern, argument)};
        const auto [earlier, added] = inputOf.emplace(std::filesystem::absolute(job.output).lexically_normal(), job.input);
        if (!added)
            throw ToolError(ExitUsageOrIo, displayName(job.output) + ": both " + displayName(earlier->second) + " and " +
                                               displayName(job.input) + " would be written there, and one would be lost");
        jobs.push_back(std::move(job));
    }
    return jobs;
}

}  // namespace flictool
