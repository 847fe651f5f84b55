// flictool: the reference host. It loads the FLIC module at run time and turns animations into
// pictures; see --help and flictool(1).
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <type_traits>

#include "flictool/batch.h"
#include "flictool/commands/command_names.h"
#include "flictool/commands/commands.h"
#include "flictool/commands/directions.h"
#include "flictool/commands/make_command.h"
#include "flictool/default_module_path.h"
#include "flictool/host_library.h"
#include "flictool/interrupt.h"
#include "flictool/output_pattern.h"
#include "flictool/tool_error.h"

using namespace flictool;

namespace {

// Declares the command line, turns the parsed words into jobs and hands them to the chosen
// subcommand's work. Options write straight into FileCommand, Export and the locals of main, and
// the stored work functions read them later, so those objects must stay in place until the jobs
// end. Options with a text form of their own are parsed twice: by a check while the command line
// is read, then for their value in Export::resolved. After that main plans the jobs, loads the
// module and runs them, in that order. The make and bench subcommands are no FileCommands, so main
// starts them itself.
constexpr const char* ExitStatuses =
    "Exit status: 0 done; 1 a bad input file (missing, unreadable, not FLIC, damaged); 2 a usage or output error;\n"
    "3 --partial wrote the frames before a damaged one; 130 interrupted. With several files: the gravest of\n"
    "130, 2, 1, 3, after every file was tried.";

// --frames text checked while parsing, so a bad range is a usage error like any other.
std::string checkRange(const std::string& text)
{
    // CLI11 takes an empty string from a check as success and other text as the error to show, so
    // the parsed range is dropped here and parsed again in Export::resolved.
    return parseFrameRange(text) ? std::string() : "expected A-B, A- or A with 1 <= A <= B, got '" + text + "'";
}

// --fit WxH.
std::optional<PictureSize> parseBox(const std::string& text)
{
    const size_t x = text.find('x');
    // Both sides need at least one character: "x100" has x at 0, and "160x" has nothing after it.
    if (x == std::string::npos || x == 0 || x + 1 == text.size()) return std::nullopt;
    try {
        // stoul stops quietly at the first character it cannot use, so `used` must equal the
        // length of each side. For "160x100" both sides use 3 characters; "16ax100" uses 2 of 3
        // and is refused.
        size_t used = 0;
        const unsigned long width = std::stoul(text.substr(0, x), &used);
        if (used != x) return std::nullopt;
        const unsigned long height = std::stoul(text.substr(x + 1), &used);
        // The limits are tested on the unsigned long, before the casts. A width of "-1" wraps to
        // the largest unsigned long and fails the 65535 limit.
        if (used != text.size() - x - 1 || width == 0 || height == 0 || width > 65535 || height > 65535) return std::nullopt;
        return PictureSize{static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    } catch (const std::exception&) {
        // stoul throws when there are no digits and when the number overflows; both become a plain
        // refusal, so that checkBox can word the error.
        return std::nullopt;
    }
}

std::string checkBox(const std::string& text)
{
    return parseBox(text) ? std::string() : "expected WxH with 1 to 65535 on each side, got '" + text + "'";
}

// --transparent: an index 0 to 255, or auto.
std::optional<TransparentChoice> parseTransparent(const std::string& text)
{
    // The index 0 beside the auto flag is a placeholder, not a choice of palette entry 0.
    if (text == "auto") return TransparentChoice{true, 0};
    // With one to three digits and nothing else, the number is at most 999, so stoi below can
    // neither throw nor overflow. Leading zeros pass: "007" is index 7.
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    const int index = std::stoi(text);
    // Tested before the cast, which would turn 256 into index 0.
    if (index > 255) return std::nullopt;
    return TransparentChoice{false, static_cast<uint8_t>(index)};
}

std::string checkTransparent(const std::string& text)
{
    return parseTransparent(text) ? std::string() : "expected a palette index, 0 to 255, or auto, got '" + text + "'";
}

std::string checkDirection(const std::string& text)
{
    // Here the text is tested for form alone; whether a file has that direction cannot be known
    // before the file is opened.
    return parseDirection(text) ? std::string() : "expected a direction's number from 0, or all, got '" + text + "'";
}

int usageError(const std::string& message)
{
    // Prints the message and returns the status, so that main can end with `return
    // usageError(...)`.
    std::fprintf(stderr, "flictool: %s (see flictool --help)\n", message.c_str());
    return ExitUsageOrIo;
}

// A number option as the help shows it: "--jobs N", the range in its text rather than
// CLI11's type names.
template <class T>
CLI::Option* numberOption(CLI::App* command, const std::string& names, T& value, const std::string& text, T lowest, T highest,
                          const std::string& shown = "N")
{
    // The option is bound to `value` by reference and leaves it untouched when it is not given.
    // Callers whose lowest allowed value equals the default ask the option's count() instead of
    // the value.
    CLI::Option* option = command->add_option(names, value, text)->option_text(shown);
    // NaN passes every comparison of a range check.
    if constexpr (std::is_floating_point_v<T>)
        option->check(CLI::Validator(
            [](std::string& input) {
                T number{};
                // Text that is no number passes this check on purpose: the range check below
                // refuses it, and "is not a finite number" stays for nan and inf.
                if (!CLI::detail::lexical_cast(input, number) || std::isfinite(number)) return std::string();
                return input + " is not a finite number";
            },
            "", "finite"));
    // Both ends of the range are allowed. The empty description keeps CLI11 from adding its own
    // range text to the help.
    return option->check(CLI::Range(lowest, highest).description(""));
}

// The help of a subcommand ends with its examples and the exit statuses.
void setExamples(CLI::App* command, const std::string& examples) { command->footer("Examples:\n" + examples + "\n\n" + ExitStatuses); }

// A subcommand that works file by file: its files, where their outputs go, and one file's work,
// which reads the subcommand's options as parsed.
struct FileCommand {
    // Set by addFileCommand; after parsing, main tests it to learn which subcommand was chosen.
    CLI::App* command = nullptr;
    // The positional words in order: an input and its output, or inputs alone when a pattern is
    // given. plan() tells the two apart.
    std::vector<std::string> arguments;
    std::string pattern;
    // Null marks a subcommand that writes no output, and plan() then takes each argument as an
    // input.
    CLI::Option* patternOption = nullptr;
    std::string root;
    // The export's --direction text, when it has the option; with "all" each direction gets an
    // output of its own unless the command lays them out in one (sheet).
    const std::string* direction = nullptr;
    // False makes "all" count as a single output in plan(), as if it were one direction's name.
    bool outputPerDirection = true;
    bool force = false;
    // Stays 0 when --jobs is not given, which the option's own range (from 1) cannot produce.
    unsigned jobs = 0;
    // Called with the context of a job. It holds references to option objects, so it sees their
    // values as they are after parsing, not as they were when it was set.
    JobFunction work;

    // Builds the jobs from the parsed words, so it may be called only after parsing. It runs
    // before the module is loaded, and planJobs does the pairing of inputs with outputs.
    std::vector<Job> plan() const
    {
        // This local list hides the member `jobs`, the number of files worked on at once.
        std::vector<Job> jobs;
        if (patternOption == nullptr) {
            for (const auto& argument : arguments) jobs.push_back(Job{argument, {}, {}, {}, false});
            return jobs;
        }
        // The option's count is asked, not whether the text is empty, so that an empty PATTERN
        // still reaches planJobs as a pattern rather than as no pattern.
        const bool patterned = patternOption->count() > 0;
        DirectionNaming naming;
        if (direction != nullptr && !direction->empty()) {
            naming.allowed = true;
            // With gif, "--direction 3" sets the value "3", while "all" leaves it unset, as one
            // name cannot stand for several outputs. With sheet, "all" is set as the value too,
            // because its directions share one picture.
            if (*direction != "all" || !outputPerDirection) naming.value = *direction;
        }
        jobs = planJobs(arguments, patterned ? std::optional<std::string>(pattern) : std::nullopt, root, naming);
        // An output of "-" is standard output and gets no folder. For "gifs/a.gif" the folder is
        // "gifs"; for a bare "a.gif" it is empty.
        for (Job& job : jobs) {
            job.force = force;
            // Missing folders are made as the outputs need them, for a pattern's outputs and a
            // single one alike (png makes its own folder).
            if (job.output != "-" && !job.output.empty()) job.folder = job.output.parent_path();
        }
        return jobs;
    }
};

// Options bind to the command's members, so the commands must not move: a deque keeps them.
using FileCommands = std::deque<FileCommand>;

// `output` describes a subcommand's output; empty for one that writes none.
FileCommand& addFileCommand(CLI::App& app, FileCommands& commands, const std::string& name, const std::string& description,
                            const std::string& output)
{
    // The entry is made in the deque first and filled in place, because the options below bind to
    // its members.
    FileCommand& files = commands.emplace_back();
    CLI::App* command = app.add_subcommand(name, description);
    files.command = command;
    if (output.empty()) {
        command->add_option("FILE", files.arguments, "FLIC files")->required()->option_text("...");
    } else {
        // One positional list takes inputs and output together, since the parser cannot know which
        // word is the output; plan() hands that question to planJobs.
        command->add_option("FILE", files.arguments, "FLIC file and " + output + ", or FLIC files with -o")
            ->required()
            ->option_text("...");
        files.patternOption = command
                                  ->add_option("-o,--output", files.pattern,
                                               "Output for each file: {name} stands for the file's name without its "
                                               "extension, {path} for its folder below --root; missing folders are made")
                                  ->option_text("PATTERN");
        // Without -o there is no {path} to fill, so --root alone is refused while parsing.
        command->add_option("--root", files.root, "The folder {path} counts from (default: the working folder)")
            ->option_text("DIR")
            ->needs(files.patternOption);
        command->add_flag("--force", files.force, "Replace outputs that are read-only");
    }
    numberOption(command, "-j,--jobs", files.jobs, "Files worked on at once, 1 to 4096 (default: one per core)", 1u, 4096u);
    return files;
}

// The options shared by the exporting subcommands, as typed. Those with a text form, and those
// where "not given" differs from a value, are kept apart from `options` until resolved() joins
// them.
struct Export {
    std::string frames;
    std::string direction;
    std::string transparent;
    // Kept so that addTransparent can make the two options exclude each other.
    CLI::Option* fitOption = nullptr;
    std::string fit;
    uint32_t loop = 0;
    uint32_t quality = 0;
    // Null for subcommands without --quality; resolved() then leaves the quality unset.
    CLI::Option* qualityOption = nullptr;
    // Flags and plain numbers bind directly to this, while resolved() fills in the rest on a copy.
    ExportOptions options;

    // Returns a fresh copy and changes nothing, so jobs running at the same time can each call it
    // on the same Export.
    ExportOptions resolved() const
    {
        ExportOptions resolved = options;
        // Text that gives no range falls back to a default FrameRange; a malformed --frames was
        // already refused by checkRange.
        resolved.frames = parseFrameRange(frames).value_or(FrameRange{});
        // An empty text means the option was not given, and the field then keeps the value it has
        // in `options`.
        if (!direction.empty()) resolved.direction = parseDirection(direction);
        if (!fit.empty()) resolved.fit = parseBox(fit);
        if (!transparent.empty()) resolved.transparent = parseTransparent(transparent);
        resolved.loop = loop;
        // Quality 0 is a valid lossy setting, so the count decides: "--quality 0" sets 0, and no
        // option leaves the quality unset, which means lossless.
        if (qualityOption != nullptr && qualityOption->count() > 0) resolved.quality = quality;
        return resolved;
    }
};

// Whether the output plays in time; it decides if the subcommand gets --speed.
enum class Timed { No, Yes };

// Adds the shared picture options to a subcommand made by addFileCommand. `settings` must outlive
// both the parser and `files`, because the options and the direction pointer refer into it.
void addExport(FileCommand& files, Export& settings, bool withFrames, Timed timed)
{
    CLI::App* command = files.command;
    // plan() reads the direction through this pointer after parsing; here the text is still empty.
    files.direction = &settings.direction;
    auto* direction = command
                          ->add_option("--direction", settings.direction,
                                       "A game unit file's direction K (from 0) as its own loop at the cycle's time; all: each, "
                                       "{direction} in the output naming it")
                          ->option_text("K|all")
                          ->check(CLI::Validator(checkDirection, ""));
    command->add_flag("--canvas", settings.options.canvas, "With --direction: the frames placed on the layout's canvas at its offset")
        ->needs(direction);
    // The sheet passes false, as it spaces its frames by --count. Elsewhere a range and
    // --direction exclude each other, since both choose the frames.
    if (withFrames)
        command->add_option("--frames", settings.frames, "Frames A-B, A- or A (1-based); default all")
            ->option_text("A-B")
            ->check(CLI::Validator(checkRange, ""))
            ->excludes(direction);
    command->add_flag("--partial", settings.options.partial,
                      "On a damaged file keep the frames before the first that is not whole (exit status 3)");
    auto* scale = numberOption(command, "--scale", settings.options.scale, "Enlarge every pixel to N x N, 1 to 16", 1u, 16u);
    // --fit and --scale change the size in opposite ways, so giving both is a usage error.
    settings.fitOption =
        command->add_option("--fit", settings.fit, "Make the pictures smaller to fit W x H by area averaging; never larger")
            ->option_text("WxH")
            ->check(CLI::Validator(checkBox, ""))
            ->excludes(scale);
    command->add_flag("--square-pixels", settings.options.squarePixels,
                      "Add rows or columns so that pixels of the file's aspect (6:5 in 320 x 200 files) come out square");
    command->add_flag("--all-records", settings.options.allRecords,
                      "Also export the frame records past the header's frame count (info tells of them)");
    if (timed == Timed::Yes)
        numberOption(command, "--speed", settings.options.speed, "Play F times as fast (0.01 to 100; 0.5: half as fast)", 0.01, 100.0,
                     "F");
}

// gif, png, webp and y4m: a range of frames, each file's into one output.
Export& addFramesExport(CLI::App& app, FileCommands& commands, std::deque<Export>& exports, const std::string& name,
                        const std::string& description, const std::string& output, Timed timed,
                        void (*job)(JobContext&, const ExportOptions&))
{
    FileCommand& files = addFileCommand(app, commands, name, description, output);
    // A deque keeps earlier elements in place when one is added, so the references held by options
    // and work functions of earlier subcommands stay valid.
    Export& settings = exports.emplace_back();
    addExport(files, settings, true, timed);
    // `settings` is held by reference and resolved anew for each job, which is why callers may
    // still add options to it after this function returns. `job` is copied, as the parameter ends
    // here.
    files.work = [&settings, job](JobContext& context) { exportDirections(context, settings.resolved(), job); };
    return settings;
}

// GIF, WebP and PNG can show a palette index as transparent.
void addTransparent(CLI::App* command, Export& settings)
{
    // Must run after addExport, which sets fitOption. The two exclude each other because area
    // averaging blends pixels of different indexes.
    command
        ->add_option("--transparent", settings.transparent,
                     "Pixels of this palette index transparent, 0 to 255; auto: the index of the first frame's top left pixel")
        ->option_text("INDEX|auto")
        ->check(CLI::Validator(checkTransparent, ""))
        ->excludes(settings.fitOption);
}

void addLoop(CLI::App* command, Export& settings)
{
    numberOption(command, "--loop", settings.loop, "Play N times in all, 0 to 65535 (default 0: for ever)", 0u, 65535u);
}

// For a mistyped option ("--lop"), the subcommand's option nearest to it: "; did you mean
// '--loop'?", or nothing.
std::string nearestOption(const CLI::App& app)
{
    // Without arguments, get_subcommands gives the subcommands met on the command line, so names
    // are compared with the options of the one being used.
    for (const CLI::App* command : app.get_subcommands()) {
        std::vector<std::string> names;
        for (const CLI::Option* option : command->get_options()) {
            // CLI11 stores the names without dashes; they are put back so that they compare with
            // the words as typed.
            for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
            for (const std::string& name : option->get_snames()) names.push_back("-" + name);
        }
        // remaining() holds the words the parser could not place. Each is copied, since it is cut
        // below.
        for (std::string word : command->remaining()) {
            // File names and a lone "-", which stands for standard output, are no mistyped
            // options.
            if (word.size() < 2 || word[0] != '-') continue;
            // "--lop=3" is compared as "--lop"; without "=" find gives npos and the whole word
            // stays.
            word = word.substr(0, word.find('='));
            const std::string nearest = nearestName(word, names);
            if (!nearest.empty()) return "; did you mean '" + nearest + "'?";
        }
    }
    return {};
}

// The word where the subcommand would be, when it names none: the first word that is no
// option, --module's path left aside.
std::optional<std::string> unknownSubcommand(int argc, char** argv)
{
    // Reads the raw arguments, because the parse has failed. For "flictool --module m.so gfi
    // a.flc" it skips two words and returns "gfi".
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--module") {
            // Steps over the path, which would otherwise be taken for the subcommand. When
            // --module is the last word the loop simply ends. The form "--module=x" is one word
            // and falls under the dash test.
            ++i;
            continue;
        }
        if (word.empty() || word[0] == '-') continue;
        // A known subcommand means that the error lies in what follows it, so the caller looks at
        // the options instead.
        if (isSubcommand(word)) return std::nullopt;
        return word;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Loads the FLIC reader module as a host does and turns FLIC animations (.fli, .flc) into pictures."};
    app.footer("Each subcommand has its own --help with examples; flictool(1) has them all.\n\n" + std::string(ExitStatuses));
    // None is allowed here so that main can give its own message, with the list of subcommands,
    // after parsing.
    app.require_subcommand(0, 1);
    app.get_formatter()->label("REQUIRED", "(required)");
    app.set_version_flag("--version", std::string("flictool ") + FLICTOOL_VERSION);
    // --module is taken only before the subcommand: after it come file names, which a glob
    // makes, and a file named "--module=x" must never choose the code that is loaded.
    std::string modulePath;
    app.add_option("--module", modulePath,
                   "The module library to load; only before the subcommand (default: $" +
                       std::string(flichost::ModuleEnvironmentVariable) + " when set, else " + defaultModulePath().string() + ")")
        ->option_text("PATH");

    // These two and the option structs below are referred to by the parser and the work functions,
    // so they live in main until the jobs are done.
    FileCommands commands;
    std::deque<Export> exports;

    InfoOptions infoOptions;
    FileCommand& info = addFileCommand(app, commands, "info", "Walk each file through the module and tell what it holds", "");
    auto* jsonFlag = info.command->add_flag("--json", infoOptions.json,
                                            "One JSON object per file, one a line in the inputs' order (a JSON Lines manifest)");
    info.command->add_flag("--checksums", infoOptions.checksums, "With --json: the MD5 of every frame's RGB24 picture")
        ->needs(jsonFlag);
    // Captures locals of main by reference, which holds because runJobs is called from main.
    info.work = [&](JobContext& context) { infoJob(context, infoOptions); };
    setExamples(info.command, "  flictool info intro.flc\n  flictool info --json -- *.fli > facts.jsonl");

    Export& gif = addFramesExport(app, commands, exports, "gif", "Write an animated GIF, looping for ever unless --loop",
                                  "the GIF to write ('-': standard output)", Timed::Yes, gifJob);
    // commands.back() is the gif entry only until the next subcommand is added, so these calls
    // have to follow its addFramesExport directly.
    addLoop(commands.back().command, gif);
    addTransparent(commands.back().command, gif);
    setExamples(commands.back().command,
                "  flictool gif intro.flc intro.gif\n  flictool gif --fit 160x100 --speed 2 intro.flc small.gif\n"
                "  flictool gif -o 'gifs/{name}.gif' -- *.fli");

    Export& png =
        addFramesExport(app, commands, exports, "png", "Write each frame as an 8-bit palette PNG, frame-0001.png and on",
                        "the folder for the frames (made when missing; earlier frames in it are removed)", Timed::No, pngJob);
    addTransparent(commands.back().command, png);
    setExamples(commands.back().command,
                "  flictool png intro.flc frames\n  flictool png --frames 10-20 --scale 2 intro.flc frames\n"
                "  flictool png -o 'frames/{name}' -- *.flc");

    // Takes no picture options, so its job function serves as the work directly, without an
    // Export.
    FileCommand& stamp =
        addFileCommand(app, commands, "stamp", "Write the postage stamp as a palette PNG with the colour cube", "the PNG to write");
    stamp.work = stampJob;
    setExamples(stamp.command, "  flictool stamp intro.flc stamp.png\n  flictool stamp -o 'stamps/{name}.png' -- *.flc");

    // Built by hand rather than by addFramesExport, as the sheet has no frame range and needs
    // SheetOptions around the picture options.
    Export sheetExport;
    SheetOptions sheet;
    uint32_t sheetColumns = 0;
    FileCommand& sheetFiles =
        addFileCommand(app, commands, "sheet", "Write one PNG with a grid of evenly spaced frames", "the PNG to write");
    addExport(sheetFiles, sheetExport, false, Timed::No);
    // May be set this late because plan() reads it after parsing.
    sheetFiles.outputPerDirection = false;
    numberOption(sheetFiles.command, "--count", sheet.count, "Number of frames shown, 1 to 4096 (default 16)", 1u, 4096u);
    auto* columnsOption =
        numberOption(sheetFiles.command, "--columns", sheetColumns, "Tiles per row, 1 to 4096 (default: a square grid)", 1u, 4096u);
    sheetFiles.work = [&](JobContext& context) {
        // Each job fills a copy, so that jobs running at once do not write to the shared `sheet`.
        SheetOptions options = sheet;
        options.picture = sheetExport.resolved();
        // Left unset when --columns is not given, which leaves the grid to sheetJob.
        if (columnsOption->count() > 0) options.columns = sheetColumns;
        sheetJob(context, options);
    };
    setExamples(sheetFiles.command,
                "  flictool sheet intro.flc sheet.png\n  flictool sheet --count 9 --columns 3 --fit 1024x1024 intro.flc sheet.png");

    Export& webp =
        addFramesExport(app, commands, exports, "webp", "Write an animated WebP, lossless unless --quality, with millisecond delays",
                        "the WebP to write ('-': standard output)", Timed::Yes, webpJob);
    addLoop(commands.back().command, webp);
    addTransparent(commands.back().command, webp);
    // Set after the work function was made, yet seen by it, because that function holds the Export
    // by reference.
    webp.qualityOption = numberOption(commands.back().command, "--quality", webp.quality,
                                      "Lossy at quality Q, 0 to 100 (default: lossless)", 0u, 100u, "Q");
    setExamples(commands.back().command,
                "  flictool webp intro.flc intro.webp\n  flictool webp --quality 80 --loop 1 intro.flc once.webp");

    // The returned Export is not needed: a stream gets neither a loop count nor a transparent
    // index.
    addFramesExport(app, commands, exports, "y4m",
                    "Write a YUV4MPEG2 stream (4:4:4, BT.601) at the file's exact frame rate, for video encoders",
                    "the stream to write ('-': standard output)", Timed::Yes, y4mJob);
    setExamples(commands.back().command,
                "  flictool y4m intro.fli - | ffmpeg -i - -pix_fmt yuv420p intro.mp4\n"
                "  flictool y4m --square-pixels intro.fli intro.y4m");

    ThumbOptions thumb;
    FileCommand& thumbFiles = addFileCommand(
        app, commands, "thumb", "Write an RGB PNG thumbnail: the postage stamp, or frame 1 made smaller", "the PNG to write");
    numberOption(thumbFiles.command, "--size", thumb.size, "Longest side in pixels, 1 to 4096 (default 128); never enlarged", 1u,
                 4096u);
    thumbFiles.work = [&](JobContext& context) { thumbJob(context, thumb); };
    setExamples(thumbFiles.command, "  flictool thumb intro.flc thumb.png\n  flictool thumb --size 256 intro.flc large.png");

    BenchOptions bench;
    uint32_t benchFrames = 0;
    // Takes one file and runs no jobs, so it is left out of `commands`; main reaches it when no
    // other subcommand matches.
    auto* benchCommand = app.add_subcommand("bench", "Decode the animation round and round and print the speed");
    benchCommand->add_option("FILE", bench.file, "FLIC file")->required()->option_text(" ");
    auto* benchFramesOption =
        numberOption(benchCommand, "--frames", benchFrames, "Frames to decode (default: about a second's worth)", 1u, 100000000u);
    benchCommand->add_flag("--decode-only", bench.decodeOnly, "Leave out reading the rows of each frame");
    setExamples(benchCommand, "  flictool bench intro.flc\n  flictool bench --frames 10000 --decode-only intro.flc");

    // Options where "not given" has a meaning of its own go to the locals below first and are
    // copied into this after parsing.
    MakeOptions make;
    std::vector<std::string> makeFiles;
    double makeDelay = 0;
    uint32_t makeTransparent = 0;
    uint32_t makeDirections = 0;
    std::string makePalette = "auto";
    bool makeFli = false, makeFlc = false, makeForce = false;
    auto* makeCommand = app.add_subcommand(
        "make", "Make a FLIC file from an animated GIF or WebP, PNG frames (a folder, or files in order) or another FLIC file");
    makeCommand->add_option("FILE", makeFiles, "The input (or PNG frames), then the FLIC file to write")
        ->required()
        ->option_text("...");
    // A delay of 0 is allowed, so the option's count tells it from no delay given.
    auto* makeDelayOption = numberOption(makeCommand, "--delay", makeDelay,
                                         "Every frame's delay in ms (default: the input's own; 100 for PNG)", 0.0, 1e9, "MS");
    auto* fliOption = makeCommand->add_flag("--fli", makeFli, "Write FLI (delays in 1/70 s), where the delay allows");
    makeCommand
        ->add_flag("--flc", makeFlc, "Write FLC (the default unless the output is named .fli, or another name and the input is FLI)")
        ->excludes(fliOption);
    makeCommand->add_flag("--stamp", make.stamp, "Add a postage stamp of frame 1");
    bool makeLoopRing = false, makeNoLoopRing = false;
    // Accepts the default by name; the result depends on --no-loop-ring alone, and the exclusion
    // refuses the two together.
    auto* loopRingOption = makeCommand->add_flag("--loop-ring", makeLoopRing, "End with a ring frame back to frame 1 (the default)");
    makeCommand->add_flag("--no-loop-ring", makeNoLoopRing, "Leave the ring frame out: readers decode frame 1 again to loop")
        ->excludes(loopRingOption);
    numberOption(makeCommand, "--directions", makeDirections, "The game layout: N directions of equal length, each with its ring", 1u,
                 65535u);
    makeCommand->add_option("--palette", makePalette, "auto (one palette when the colours fit, else each frame's), file or per-frame")
        ->option_text("MODE")
        ->check(CLI::IsMember({"auto", "file", "per-frame"}));
    auto* transparentOption =
        numberOption(makeCommand, "--transparent", makeTransparent,
                     "Give pixels that are transparent (alpha under 128) this index, 0 to 255", 0u, 255u, "INDEX");
    bool makeNoStrict = false;
    makeCommand->add_flag("--no-strict-compat", makeNoStrict,
                          "Allow the smaller forms some readers mis-decode (run counts of 0x80, frames without chunks, "
                          "chunks under 10 bytes, an aspect of 0:0, a delta in frame 1)");
    makeCommand->add_flag("--all-records", make.allRecords, "From a FLIC input, also the frame records past the header's count");
    makeCommand->add_flag("--force", makeForce, "Replace an output that is read-only");
    setExamples(makeCommand,
                "  flictool make intro.gif intro.flc\n  flictool make --delay 70 frames/ walk.flc\n"
                "  flictool make --directions 8 --transparent 0 -- unit-*.png unit.flc\n  flictool make old.fli smaller.fli");

    try {
        // The three CallFor types derive from ParseError, so their handlers must come before it,
        // or --help and --version would end as usage errors. app.exit prints their text and
        // returns 0.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForAllHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForVersion& version) {
        return app.exit(version);
    } catch (const CLI::ParseError& error) {
        // Asked first, because with a mistyped subcommand the parser's complaint would be about
        // the words after it rather than about the name.
        if (const auto word = unknownSubcommand(argc, argv)) {
            const std::string nearest = nearestSubcommand(*word);
            return usageError("'" + *word + "' is no subcommand" + (nearest.empty() ? "" : "; did you mean '" + nearest + "'?"));
        }
        const std::string what = error.what();
        // The parser names the words it did not expect, so a --module placed after the subcommand
        // is found in its message. A nearest option would be no help there.
        if (what.find(" --module") != std::string::npos)
            return usageError(what +
                              "; --module is taken only before the subcommand, and a file whose name begins with a dash "
                              "needs -- before it");
        return usageError(what + nearestOption(app));
    }
    if (app.get_subcommands().empty()) return usageError("a subcommand is required: " + subcommandList());
    // From here a signal sets a flag instead of ending the process, and the work must ask for it;
    // the parsing above can still be ended by a signal at once.
    catchInterrupts();
    try {
        const FileCommand* chosen = nullptr;
        for (const FileCommand& command : commands)
            if (*command.command) chosen = &command;
        // Planned before the module loads, so that a usage error is told first.
        const std::vector<Job> jobs = chosen != nullptr ? chosen->plan() : std::vector<Job>{};

        if (*makeCommand) {
            // The parser requires one word at least, but the last is the output, so an input needs
            // a second.
            if (makeFiles.size() < 2) return usageError("make needs an input and the FLIC file to write");
            // For "a.png b.png walk.flc" the inputs are a.png and b.png, and walk.flc goes into
            // the job below as its output.
            make.inputs.assign(makeFiles.begin(), makeFiles.end() - 1);
            if (makeDelayOption->count() > 0) make.delayMs = makeDelay;
            // With neither flag `fli` stays unset, and makeJob chooses by output name and input.
            // The flags exclude each other, so these two lines never both apply.
            if (makeFli) make.fli = true;
            if (makeFlc) make.fli = false;
            // The option's range ends at 255, so the cast loses nothing; the same holds below for
            // directions, which end at 65535 and stay 0 when not given.
            if (transparentOption->count() > 0) make.transparent = static_cast<uint8_t>(makeTransparent);
            make.directions = static_cast<uint16_t>(makeDirections);
            make.ringFrame = !makeNoLoopRing;
            make.strictCompat = !makeNoStrict;
            // IsMember let through three words, so what is neither "file" nor "per-frame" is
            // "auto".
            make.palette = makePalette == "file"        ? PaletteMode::File
                           : makePalette == "per-frame" ? PaletteMode::PerFrame
                                                        : PaletteMode::Auto;
            // One job stands for the whole make, under the name of its first input. The full list
            // travels in make.inputs, so a folder of frames is not split into a job per file.
            const std::vector<Job> makeJobs{Job{makeFiles.front(), makeFiles.back(), {}, {}, makeForce}};
            // Loaded after the options are settled, and kept in a local so that it outlasts
            // runJobs.
            const LoadedModule module(flichost::modulePath(modulePath, defaultModulePath()));
            return runJobs(module, "make", makeJobs, 1, [&](JobContext& context) { makeJob(context, make); });
        }
        const LoadedModule module(flichost::modulePath(modulePath, defaultModulePath()));
        if (chosen != nullptr) return runJobs(module, chosen->command->get_name(), jobs, chosen->jobs, chosen->work);
        if (benchFramesOption->count() > 0) bench.frames = benchFrames;
        // Reached for bench alone: a missing subcommand, make and the file commands have all
        // returned above.
        return runBench(module, bench);
    } catch (const ToolError& error) {
        std::fprintf(stderr, "flictool: %s\n", error.what());
        // A ToolError carries its own exit status, while a HostError is given one by exitStatusOf.
        return error.status();
    } catch (const HostError& error) {
        std::fprintf(stderr, "flictool: %s\n", error.what());
        // The status depends on the error, so that a bad input file can be told from a failure of
        // the tool itself.
        return exitStatusOf(error);
    } catch (const std::bad_alloc&) {
        // Must precede std::exception, from which bad_alloc derives. The text is fixed, so that
        // reporting builds no string while memory is short.
        std::fprintf(stderr, "flictool: out of memory\n");
        return ExitUsageOrIo;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "flictool: %s\n", error.what());
        return ExitUsageOrIo;
    }
}
