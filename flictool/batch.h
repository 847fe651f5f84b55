// A run over one or many input files: each file is one job, run on a pool of threads, and a
// file that fails is reported while the others go on. What each job prints comes out in the
// order of the inputs, whatever order they finish in.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "flictool/host_library.h"
#include "flictool/progress.h"
#include "flictool/tool_error.h"

namespace flictool {

struct Job {
    std::filesystem::path input;
    std::filesystem::path output;  // empty for subcommands that write no file
    // Why this file gets no output, when it cannot have one (its name cannot stand for
    // {name}); the job then fails with it and the others go on.
    std::string refusal;
    // The folder the output goes into, made with its parents when missing; empty for none.
    std::filesystem::path folder;
    // Replace an existing output even when it is read-only.
    bool force = false;
};

// What one job works with, and what it has to say.
struct JobContext {
    const LoadedModule& module;
    const Job& job;
    const std::vector<Job>& run;  // every job of the run, this one among them
    Progress& progress;
    std::string out;         // for stdout
    std::string err;         // for stderr
    bool partial = false;    // the output holds only the frames before a damaged one
    bool oneOfMany = false;  // the run has other files

    // A line on stdout, or on stderr when the output itself goes to stdout.
    void report(const std::string& line);
    // "flictool: " and the line, on stderr.
    void warn(const std::string& line);
};

// Does one file's work; throws ToolError or HostError when it fails.
using JobFunction = std::function<void(JobContext&)>;

// Runs every job on up to `parallel` threads (0: one per core). Answers the run's exit status:
// 130 when interrupted, else the gravest of the files' statuses, 2 (usage or output) before
// 1 (bad input) before 3 (written in part), 0 when every file was done.
int runJobs(const LoadedModule& module, const std::string& label, const std::vector<Job>& jobs, unsigned parallel,
            const JobFunction& work);

}  // namespace flictool
