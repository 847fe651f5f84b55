// flictool: the reference host. It loads the FLIC module at run time and turns animations into
// pictures; see --help.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <deque>
#include <exception>
#include <new>
#include <optional>
#include <string>

#include "flictool/batch.h"
#include "flictool/commands.h"
#include "flictool/default_module_path.h"
#include "flictool/host_library.h"
#include "flictool/interrupt.h"
#include "flictool/output_pattern.h"
#include "flictool/tool_error.h"

using namespace flictool;

namespace {

constexpr const char* ExitStatuses =
    "Exit status: 0 done; 1 a bad input file (missing, unreadable, not FLIC, damaged); 2 a usage or output error;\n"
    "3 --partial wrote the frames before a damaged one; 130 interrupted. With several files: the gravest of\n"
    "130, 2, 1, 3, after every file was tried.";

// --frames text checked while parsing, so a bad range is a usage error like any other.
std::string checkRange(const std::string& text)
{
    return parseFrameRange(text) ? std::string() : "expected A-B, A- or A with 1 <= A <= B, got '" + text + "'";
}

int usageError(const std::string& message)
{
    std::fprintf(stderr, "flictool: %s (see flictool --help)\n", message.c_str());
    return ExitUsageOrIo;
}

// A subcommand that works file by file: its files, where their outputs go, and one file's work,
// which reads the subcommand's options as parsed.
struct FileCommand {
    CLI::App* command = nullptr;
    std::vector<std::string> arguments;
    std::string pattern;
    CLI::Option* patternOption = nullptr;
    unsigned jobs = 0;
    JobFunction work;

    std::vector<Job> plan() const
    {
        if (patternOption == nullptr) {
            std::vector<Job> jobs;
            for (const auto& argument : arguments) jobs.push_back(Job{argument, {}, {}});
            return jobs;
        }
        return planJobs(arguments, patternOption->count() > 0 ? std::optional<std::string>(pattern) : std::nullopt);
    }
};

// Options bind to the command's members, so the commands must not move: a deque keeps them.
using FileCommands = std::deque<FileCommand>;

// `output` describes a subcommand's output; empty for one that writes none.
FileCommand& addFileCommand(CLI::App& app, FileCommands& commands, const std::string& name, const std::string& description,
                            const std::string& output)
{
    FileCommand& files = commands.emplace_back();
    CLI::App* command = app.add_subcommand(name, description);
    files.command = command;
    if (output.empty()) {
        command->add_option("FILE", files.arguments, "FLIC files")->required();
    } else {
        command->add_option("FILE", files.arguments, "FLIC file and " + output + ", or FLIC files with -o")->required();
        files.patternOption = command->add_option(
            "-o,--output", files.pattern, "Output for each file: {name} stands for the file's name without its extension");
    }
    command->add_option("-j,--jobs", files.jobs, "Files worked on at once (default: one per core)")->check(CLI::Range(1u, 4096u));
    return files;
}

struct Export {
    std::string frames;
    ExportOptions options;

    ExportOptions resolved() const
    {
        ExportOptions resolved = options;
        resolved.frames = parseFrameRange(frames).value_or(FrameRange{});
        return resolved;
    }
};

void addExport(CLI::App* command, Export& settings, bool withFrames)
{
    if (withFrames)
        command->add_option("--frames", settings.frames, "Frames A-B (1-based), default all")->check(CLI::Validator(checkRange, "A-B"));
    command->add_flag("--partial", settings.options.partial,
                      "On a damaged file keep the frames before the first that does not decode (exit status 3)");
    command->add_option("--scale", settings.options.scale, "Enlarge every pixel to N x N (nearest neighbour)")
        ->check(CLI::Range(1u, 16u));
}

// gif, png and webp: a range of frames, each file's into one output.
void addFramesExport(CLI::App& app, FileCommands& commands, std::deque<Export>& exports, const std::string& name,
                     const std::string& description, const std::string& output,
                     void (*job)(JobContext&, const ExportOptions&))
{
    FileCommand& files = addFileCommand(app, commands, name, description, output);
    Export& settings = exports.emplace_back();
    addExport(files.command, settings, true);
    files.work = [&settings, job](JobContext& context) { job(context, settings.resolved()); };
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Loads the FLIC reader module as a host does and turns FLIC animations (.fli, .flc) into pictures."};
    app.footer(ExitStatuses);
    app.require_subcommand(0, 1);
    // --module is taken only before the subcommand: after it come file names, which a glob
    // makes, and a file named "--module=x" must never choose the code that is loaded.
    app.set_version_flag("--version", std::string("flictool ") + FLICTOOL_VERSION);
    std::string modulePath;
    app.add_option("--module", modulePath,
                   "The module library to load; only before the subcommand (default: $" +
                       std::string(flichost::ModuleEnvironmentVariable) + " when set, else " + defaultModulePath().string() + ")");

    FileCommands commands;
    std::deque<Export> exports;

    bool infoJson = false;
    FileCommand& info = addFileCommand(app, commands, "info", "Walk each file through the module and print what it reports", "");
    info.command->add_flag("--json", infoJson, "One JSON object per file, one a line");
    info.work = [&](JobContext& context) { infoJob(context, infoJson); };

    addFramesExport(app, commands, exports, "gif", "Write an animated GIF that loops forever",
                    "the GIF to write ('-': standard output)", gifJob);
    addFramesExport(app, commands, exports, "png", "Write each frame as an 8-bit palette PNG, frame-0001.png and on",
                    "the directory for the frames (made when missing; earlier frames in it are removed)", pngJob);

    FileCommand& stamp = addFileCommand(app, commands, "stamp", "Write the postage stamp as a palette PNG with the colour cube",
                                        "the PNG to write");
    stamp.work = stampJob;

    Export sheetExport;
    SheetOptions sheet;
    uint32_t sheetColumns = 0;
    FileCommand& sheetFiles = addFileCommand(app, commands, "sheet", "Write one PNG with a grid of evenly spaced frames", "the PNG to write");
    addExport(sheetFiles.command, sheetExport, false);
    sheetFiles.command->add_option("--count", sheet.count, "Number of frames shown")->capture_default_str()->check(CLI::Range(1u, 4096u));
    auto* columnsOption = sheetFiles.command->add_option("--columns", sheetColumns, "Tiles per row (default: a square grid)")
                              ->check(CLI::Range(1u, 4096u));
    sheetFiles.work = [&](JobContext& context) {
        SheetOptions options = sheet;
        options.picture = sheetExport.resolved();
        if (columnsOption->count() > 0) options.columns = sheetColumns;
        sheetJob(context, options);
    };

    addFramesExport(app, commands, exports, "webp", "Write a lossless animated WebP with millisecond delays that loops forever",
                    "the WebP to write ('-': standard output)", webpJob);

    ThumbOptions thumb;
    FileCommand& thumbFiles = addFileCommand(app, commands, "thumb",
                                             "Write an RGB PNG thumbnail: the postage stamp, or frame 1 made smaller", "the PNG to write");
    thumbFiles.command->add_option("--size", thumb.size, "Longest side in pixels; never enlarged")->capture_default_str()->check(CLI::Range(1u, 4096u));
    thumbFiles.work = [&](JobContext& context) { thumbJob(context, thumb); };

    BenchOptions bench;
    uint32_t benchFrames = 0;
    auto* benchCommand = app.add_subcommand("bench", "Decode the animation round and round and print the speed");
    benchCommand->add_option("FILE", bench.file, "FLIC file")->required();
    auto* benchFramesOption = benchCommand->add_option("--frames", benchFrames, "Frames to decode (default: about a second's worth)")
                                  ->check(CLI::Range(1u, 100000000u));
    benchCommand->add_flag("--decode-only", bench.decodeOnly, "Leave out reading the rows of each frame");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForAllHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForVersion& version) {
        return app.exit(version);
    } catch (const CLI::ExtrasError& error) {
        const std::string what = error.what();
        if (what.find(" --module") != std::string::npos)
            return usageError(what + "; --module is taken only before the subcommand, and a file whose name begins with a dash "
                                     "needs -- before it");
        return usageError(what);
    } catch (const CLI::ParseError& error) {
        return usageError(error.what());
    }

    if (app.get_subcommands().empty()) return usageError("a subcommand is required: info, gif, png, webp, stamp, thumb, sheet or bench");
    catchInterrupts();
    try {
        const FileCommand* chosen = nullptr;
        for (const FileCommand& command : commands)
            if (*command.command) chosen = &command;
        // Planned before the module loads, so that a usage error is told first.
        const std::vector<Job> jobs = chosen != nullptr ? chosen->plan() : std::vector<Job>{};

        const LoadedModule module(flichost::modulePath(modulePath, defaultModulePath()));
        if (chosen != nullptr) return runJobs(module, chosen->command->get_name(), jobs, chosen->jobs, chosen->work);
        if (benchFramesOption->count() > 0) bench.frames = benchFrames;
        return runBench(module, bench);
    } catch (const ToolError& error) {
        std::fprintf(stderr, "flictool: %s\n", error.what());
        return error.status();
    } catch (const HostError& error) {
        std::fprintf(stderr, "flictool: %s\n", error.what());
        return exitStatusOf(error);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "flictool: out of memory\n");
        return ExitUsageOrIo;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "flictool: %s\n", error.what());
        return ExitUsageOrIo;
    }
}
