/*
 * Turns a run's arguments into a list of jobs, each with an input and either an output path or the
 * reason it is refused. A pattern is checked once and then expanded for each input, and each
 * result is held against the places already taken; the finished list is last held against the
 * inputs themselves. A bad pattern or two clashing files throw and end the planning, while an
 * input whose own name or folder does not suit is only marked as refused, so the rest still get
 * their outputs. Nothing is written here; the file system is only looked at.
 */
#include "flictool/output_pattern.h"

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <utility>

#include "flictool/tool_error.h"

namespace flictool {

namespace {

// Braces hold placeholders; one that is not {name}, {path} or {direction} is a typo that would
// otherwise end up in every file name.
void checkPlaceholders(const std::string& pattern, const DirectionNaming& direction)
{
    // An unclosed brace takes the rest of the pattern as its word, so "a{nam" is reported as
    // '{nam'. A "}" with no "{" before it is ordinary text.
    for (size_t open = pattern.find('{'); open != std::string::npos; open = pattern.find('{', open + 1)) {
        const size_t close = pattern.find('}', open);
        const std::string word = pattern.substr(open, close == std::string::npos ? std::string::npos : close - open + 1);
        if (word == DirectionPlaceholder && !direction.allowed)
            throw ToolError(ExitUsageOrIo, "-o " + pattern + ": {direction} needs --direction");
        if (word != NamePlaceholder && word != PathPlaceholder && word != DirectionPlaceholder)
            throw ToolError(ExitUsageOrIo, "-o " + pattern + ": unknown placeholder '" + word +
                                               "'; {name}, {path} and {direction} are the only ones");
    }
}

// With one output per direction, each output's name says which: {direction} in its last part,
// where the job puts each number in.
void checkDirectionNamed(const std::filesystem::path& output, const DirectionNaming& direction)
{
    // With one fixed direction there is one output, so its name need not tell the direction.
    if (!direction.allowed || direction.value) return;
    if (output.parent_path().string().find(DirectionPlaceholder) != std::string::npos)
        throw ToolError(ExitUsageOrIo, displayName(output) + ": {direction} goes in the output's name, not in its folders");
    if (output.filename().string().find(DirectionPlaceholder) == std::string::npos)
        throw ToolError(ExitUsageOrIo,
                        displayName(output) + ": --direction all writes one output per direction; put {direction} in its name");
}

size_t count(const std::string& text, const std::string& word)
{
    size_t found = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++found;
    return found;
}

// Only the original text is searched, never what was put in, so a value that holds the placeholder
// itself is neither expanded again nor able to loop.
std::string replaceAll(const std::string& text, const std::string& placeholder, const std::string& value)
{
    std::string result;
    size_t from = 0;
    for (size_t at; (at = text.find(placeholder, from)) != std::string::npos; from = at + placeholder.size())
        result += text.substr(from, at - from) + value;
    return result + text.substr(from);
}

// Where an output lands, for telling two outputs apart: links in the folders that exist are
// followed and "a/.." taken away, so "out/x/../all.gif" and "out/all.gif" are one place.
std::filesystem::path place(const std::filesystem::path& output)
{
    std::error_code error;
    // Parts that do not exist yet are only tidied as text, which lets an output be placed before
    // it is made. If resolving fails, the whole path is tidied that way, without following links.
    std::filesystem::path resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(output), error);
    return error ? std::filesystem::absolute(output).lexically_normal() : resolved;
}

// Device and inode name a file whichever path leads to it, so a hard link or a symbolic link to an
// input is recognised too. The ordering is there for use as a map key.
struct FileId {
    dev_t device;
    ino_t inode;
    bool operator<(const FileId& other) const { return std::pair(device, inode) < std::pair(other.device, other.inode); }
};

// Answers nothing for a path that cannot be examined, such as an output not made yet, which
// therefore matches no input.
std::optional<FileId> idOf(const std::filesystem::path& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return FileId{status.st_dev, status.st_ino};
}

// An output that is one of the batch's inputs would destroy that input before its own turn
// comes (or, for its own job, while it is read): refused before anything is written.
void refuseOutputsThatAreInputs(const std::vector<Job>& jobs)
{
    std::map<FileId, std::filesystem::path> inputs;
    // Inputs of refused jobs are gathered as well, so no other job may write over them. When two
    // arguments are the same file, emplace keeps the first path for the message.
    for (const Job& job : jobs)
        if (const auto id = idOf(job.input)) inputs.emplace(*id, job.input);
    for (const Job& job : jobs) {
        if (!job.refusal.empty()) continue;
        std::optional<FileId> id;
        if (job.output == "-") {
            struct stat status {};
            // Standard output has no path to look up, so its descriptor is examined; this notices
            // a redirection onto an input.
            if (::fstat(STDOUT_FILENO, &status) == 0) id = FileId{status.st_dev, status.st_ino};
        } else {
            id = idOf(job.output);
        }
        const auto input = id ? inputs.find(*id) : inputs.end();
        if (input == inputs.end()) continue;
        const std::string output = job.output == "-" ? std::string("standard output") : displayName(job.output);
        const std::string inputName = displayName(input->second);
        throw ToolError(ExitUsageOrIo, output + ": cannot write it: it is the input file" +
                                           (inputName == output ? "" : " " + inputName) + "; choose another output");
    }
}

}  // namespace

std::optional<std::string> outputName(const std::filesystem::path& input)
{
    // Only the last extension goes: "walk.old.flc" gives "walk.old". A path that ends in a slash
    // has an empty stem.
    std::string name = input.stem().string();
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    return name;
}

std::optional<std::filesystem::path> folderBelow(const std::filesystem::path& input, const std::filesystem::path& root)
{
    // Spelt out, not resolved: a link in the tree is a folder of the tree like any other.
    const auto absolute = [](const std::filesystem::path& path) { return std::filesystem::absolute(path).lexically_normal(); };
    const std::filesystem::path folder = absolute(input).parent_path();
    // With root "in", "in/a/b.flc" gives "a", "in/b.flc" gives "." and "x/b.flc" gives "../x",
    // which the loop below turns away. Whole parts are compared there, so a folder called "..a"
    // passes.
    const std::filesystem::path below = folder.lexically_relative(absolute(root.empty() ? "." : root));
    if (below.empty()) return std::nullopt;
    for (const auto& part : below)
        if (part == "..") return std::nullopt;
    return below;
}

std::filesystem::path expandOutputPattern(const std::string& pattern, const std::string& name, const std::string& folder)
{
    // {name} is put in last, so that a file name holding "{path}" stays as it is.
    const std::string result = replaceAll(replaceAll(pattern, PathPlaceholder, folder), NamePlaceholder, name);
    // An input named "-.flc" with the pattern "{name}" would expand to "-", which planJobs treats
    // as standard output.
    if (result == "-" && pattern != "-") return "./-";
    return result;
}

std::vector<Job> planJobs(const std::vector<std::string>& arguments, const std::optional<std::string>& pattern,
                          const std::filesystem::path& root, const DirectionNaming& direction)
{
    const auto named = [&](const std::filesystem::path& output) -> std::filesystem::path {
        checkDirectionNamed(output, direction);
        return direction.value ? std::filesystem::path(replaceAll(output.string(), DirectionPlaceholder, *direction.value)) : output;
    };
    std::vector<Job> jobs;
    if (!pattern) {
        if (arguments.size() < 2)
            throw ToolError(ExitUsageOrIo, "the output is missing: give FILE OUT, or FILE... -o PATTERN (see flictool --help)");
        if (arguments.size() > 2)
            throw ToolError(ExitUsageOrIo, "several input files need -o PATTERN with {name} in it (see flictool --help)");
        // In this form {name} and {path} are not placeholders and stay in the output as typed.
        jobs.push_back(Job{arguments[0], named(arguments[1]), {}, {}, false});
        refuseOutputsThatAreInputs(jobs);
        return jobs;
    }
    if (arguments.empty()) throw ToolError(ExitUsageOrIo, "no input file given (see flictool --help)");
    checkPlaceholders(*pattern, direction);
    // One direction's number goes in before the names, which are the files' own.
    const std::string shaped = direction.value ? replaceAll(*pattern, DirectionPlaceholder, *direction.value) : *pattern;
    // An input is refused for its name or folder only when the pattern uses that part; otherwise
    // the empty name or "." passed on below has nowhere to go.
    const bool hasName = pattern->find(NamePlaceholder) != std::string::npos;
    const bool foldered = pattern->find(PathPlaceholder) != std::string::npos;
    std::map<std::filesystem::path, std::filesystem::path> inputOf;
    for (const auto& argument : arguments) {
        Job job{argument, {}, {}, {}, false};
        const std::optional<std::string> name = outputName(job.input);
        if (hasName && !name) {
            job.refusal = displayName(job.input) + ": its name without the extension, '" + job.input.stem().string() +
                          "', cannot stand for {name}; rename it or give its output as FILE OUT";
            // A refused job keeps its place in the list, so jobs stay in the order of the
            // arguments.
            jobs.push_back(std::move(job));
            continue;
        }
        const std::optional<std::filesystem::path> folder = foldered ? folderBelow(job.input, root) : std::filesystem::path(".");
        if (!folder) {
            job.refusal = displayName(job.input) + ": it lies outside " +
                          (root.empty() ? std::string("the working folder") : displayName(root)) +
                          ", so {path} cannot name its folder; give --root a folder that holds it";
            jobs.push_back(std::move(job));
            continue;
        }
        job.output = expandOutputPattern(shaped, name.value_or(""), folder->string());
        // A name or folder that holds "{direction}" itself would be numbered too.
        if (direction.allowed && !direction.value &&
            count(job.output.string(), DirectionPlaceholder) != count(shaped, DirectionPlaceholder)) {
            // For "{name}-{direction}.gif", the input "a{direction}.flc" expands to two
            // placeholders where the pattern has one.
            job.refusal =
                displayName(job.input) + ": its name or folder holds {direction}, which --direction all would number; rename it";
            job.output.clear();
            jobs.push_back(std::move(job));
            continue;
        }
        checkDirectionNamed(job.output, direction);
        // Refused jobs never get here and so claim no place. With "{name}.gif", "a/walk.flc" and
        // "b/walk.flc" both lead to "walk.gif": the second emplace adds nothing and `earlier`
        // points at the first input. The same input given twice is caught likewise.
        const auto [earlier, added] = inputOf.emplace(place(job.output), job.input);
        if (!added)
            throw ToolError(ExitUsageOrIo, displayName(job.output) + ": both " + displayName(earlier->second) + " and " +
                                               displayName(job.input) + " would be written there, and one would be lost");
        jobs.push_back(std::move(job));
    }
    // Done after the loop because an output may be an input that comes later in the arguments.
    refuseOutputsThatAreInputs(jobs);
    return jobs;
}

}  // namespace flictool
