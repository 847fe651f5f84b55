// Runs the built flictool as a user would, with its output and exit status captured.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace flictooltest {

struct ToolRun {
    int exitStatus = -1;  // -1 when it did not exit normally
    int signal = 0;       // the signal that ended it, if one did
    std::string out;
    std::string err;
    std::vector<std::string> errLines() const;
};

// Where and how the tool runs, when not as the test itself does.
struct RunOptions {
    std::filesystem::path directory;       // the working folder; empty: the test's
    std::vector<std::string> environment;  // NAME=VALUE, set on top of the test's
    std::filesystem::path appendOutputTo;  // stdout opened on this file for appending; out stays empty
    bool stderrOnTerminal = false;         // stderr is a terminal (a pty), as it is for a user
};

// Runs FLICTOOL_PATH with the arguments; stdin is /dev/null, stdout and stderr are files.
ToolRun runTool(const std::vector<std::string>& arguments, const RunOptions& options = {});
// Another program, found on PATH, run the same way.
ToolRun runProgram(const std::string& program, const std::vector<std::string>& arguments, const RunOptions& options = {});
// The tool, sending `signal` once the tool waits in the kernel at `waitChannel` (as
// /proc/PID/wchan names it; "wait_for_partner" is a FIFO's open), or after 10 s.
ToolRun runToolAndSignal(const std::vector<std::string>& arguments, const std::string& waitChannel, int signal);

// A fresh directory under the system's temporary directory, removed with its content.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Every entry, hidden ones included, by name.
    std::vector<std::string> entries(const std::filesystem::path& relative = {}) const;

private:
    std::filesystem::path path_;
};

void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace flictooltest
