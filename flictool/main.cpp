// flictool: the reference host. It loads the FLIC module at run time and turns animations into
// pictures; see --help.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string>

#include "flictool/commands.h"
#include "flictool/default_module_path.h"
#include "flictool/interrupt.h"
#include "flictool/host_library.h"
#include "flictool/tool_error.h"

using namespace flictool;

namespace {

// --frames text checked while parsing, so a bad range is a usage error like any other.
std::string checkRange(const std::string& text)
{
    return parseFrameRange(text) ? std::string() : "expected A-B, A- or A with 1 <= A <= B, got '" + text + "'";
}

FrameRange rangeOf(const std::string& text) { return parseFrameRange(text).value_or(FrameRange{}); }

int usageError(const std::string& message)
{
    std::fprintf(stderr, "flictool: %s (see flictool --help)\n", message.c_str());
    return ExitUsageOrIo;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Loads the FLIC reader module as a host does and turns FLIC animations (.fli, .flc) into pictures.\n"
                 "Exit status: 0 done, 1 bad input file, 2 usage or output error."};
    app.require_subcommand(0, 1);
    std::string modulePath;
    app.add_option("--module", modulePath, "The module library to load (default: $" + std::string(flichost::ModuleEnvironmentVariable) + " when set, else " + defaultModulePath().string() + ")");

    InfoOptions info;
    auto* infoCommand = app.add_subcommand("info", "Print what the module reports about each file");
    infoCommand->add_option("FILE", info.files, "FLIC files")->required();
    infoCommand->add_flag("--json", info.json, "One JSON object per file, one a line");

    GifOptions gif;
    std::string gifFrames;
    auto* gifCommand = app.add_subcommand("gif", "Write an animated GIF that loops forever");
    gifCommand->add_option("FILE", gif.file, "FLIC file")->required();
    gifCommand->add_option("OUT", gif.output, "GIF to write")->required();
    gifCommand->add_option("--frames", gifFrames, "Frames A-B (1-based), default all")->check(CLI::Validator(checkRange, "A-B"));

    PngOptions png;
    std::string pngFrames;
    auto* pngCommand = app.add_subcommand("png", "Write each frame as an 8-bit palette PNG, frame-0001.png and on");
    pngCommand->add_option("FILE", png.file, "FLIC file")->required();
    pngCommand->add_option("OUTDIR", png.outputDirectory, "Directory for the frames (made when missing)")->required();
    pngCommand->add_option("--frames", pngFrames, "Frames A-B (1-based), default all")->check(CLI::Validator(checkRange, "A-B"));

    StampOptions stamp;
    auto* stampCommand = app.add_subcommand("stamp", "Write the postage stamp as a palette PNG with the colour cube");
    stampCommand->add_option("FILE", stamp.file, "FLIC file")->required();
    stampCommand->add_option("OUT", stamp.output, "PNG to write")->required();

    SheetOptions sheet;
    uint32_t sheetColumns = 0;
    auto* sheetCommand = app.add_subcommand("sheet", "Write one PNG with a grid of evenly spaced frames");
    sheetCommand->add_option("FILE", sheet.file, "FLIC file")->required();
    sheetCommand->add_option("OUT", sheet.output, "PNG to write")->required();
    sheetCommand->add_option("--count", sheet.count, "Number of frames shown")->capture_default_str()->check(CLI::Range(1u, 4096u));
    auto* columnsOption = sheetCommand->add_option("--columns", sheetColumns, "Tiles per row (default: a square grid)")
                              ->check(CLI::Range(1u, 4096u));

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
    } catch (const CLI::ParseError& error) {
        return usageError(error.what());
    }

    if (app.get_subcommands().empty()) return usageError("a subcommand is required: info, gif, png, stamp, sheet or bench");
    catchInterrupts();
    try {
        const LoadedModule module(flichost::modulePath(modulePath, defaultModulePath()));
        if (*infoCommand) return runInfo(module, info);
        if (*gifCommand) {
            gif.frames = rangeOf(gifFrames);
            return runGif(module, gif);
        }
        if (*pngCommand) {
            png.frames = rangeOf(pngFrames);
            return runPng(module, png);
        }
        if (*stampCommand) return runStamp(module, stamp);
        if (*sheetCommand) {
            if (columnsOption->count() > 0) sheet.columns = sheetColumns;
            return runSheet(module, sheet);
        }
        if (*benchCommand) {
            if (benchFramesOption->count() > 0) bench.frames = benchFrames;
            return runBench(module, bench);
        }
        return usageError("a subcommand is required: info, gif, png, stamp, sheet or bench");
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
