/*
 * Runs programs as child processes for the tests and collects their exit status or signal and
 * their output. The public runners all go through one function, which captures output in a scratch
 * directory of its own or, for stderr on request, through a pseudo-terminal, and returns once the
 * child has ended. Scratch directories live as long as their object.
 */
#include "flictool/tests/tool_runner.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace flictooltest {

namespace {

std::string slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::vector<std::string> ToolRun::errLines() const
{
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

namespace {

// Runs the tool; `whileRunning`, when given, gets its process id before the wait.
ToolRun run(const std::string& program, const std::vector<std::string>& arguments, const RunOptions& options,
            const std::function<void(pid_t)>& whileRunning)
{
    const ScratchDirectory capture;
    const std::string outPath = (capture / "stdout").string(), errPath = (capture / "stderr").string();

    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of `words`, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // An output file given by the caller is opened without O_CREAT, so it must exist already.
    // Nothing is captured then, and `out` ends up empty.
    if (options.appendOutputTo.empty())
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    else
        posix_spawn_file_actions_addopen(&actions, 1, options.appendOutputTo.c_str(), O_WRONLY | O_APPEND, 0);
    int terminal = -1, terminalSide = -1;
    if (options.stderrOnTerminal) {
        if (::openpty(&terminal, &terminalSide, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
        posix_spawn_file_actions_adddup2(&actions, terminalSide, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    // File actions run in the order they were added, so a relative output path above is still
    // resolved against the test's own directory.
    if (!options.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.directory.c_str());

    // The test's environment with the run's own settings in place of the same names.
    std::vector<std::string> settings;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string setting = *entry;
        // The name keeps its "=", so that only whole names match: "LANG=C" gives "LANG=", which
        // "LANG=de" replaces but "LANGUAGE=de" does not.
        const std::string name = setting.substr(0, setting.find('=') + 1);
        const bool replaced = std::any_of(options.environment.begin(), options.environment.end(),
                                          [&](const std::string& own) { return own.rfind(name, 0) == 0; });
        if (!replaced) settings.push_back(setting);
    }
    settings.insert(settings.end(), options.environment.begin(), options.environment.end());
    std::vector<char*> envp;
    for (auto& setting : settings) envp.push_back(setting.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy has to be closed before the read loop: while it is open, the terminal
    // still has a writer and the read would not end with the child.
    if (terminalSide >= 0) ::close(terminalSide);
    if (spawned != 0) {
        if (terminal >= 0) ::close(terminal);
        throw std::runtime_error("cannot start " + words[0]);
    }
    if (whileRunning) whileRunning(pid);
    // What the terminal shows, read while the program runs; the read ends when it exits.
    std::string shown;
    if (terminal >= 0) {
        char buffer[512];
        // On Linux the read fails with EIO once the last copy of the other side is closed, so an
        // error ends the loop just as a 0 does.
        for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<size_t>(got));
        ::close(terminal);
    }

    int status = 0;
    // A signal reaching the test itself can interrupt the wait, which is then simply repeated.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    ToolRun result;
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.out = slurp(outPath);
    result.err = options.stderrOnTerminal ? shown : slurp(errPath);
    return result;
}

}  // namespace

ToolRun runTool(const std::vector<std::string>& arguments, const RunOptions& options)
{
    return run(FLICTOOL_PATH, arguments, options, {});
}

ToolRun runProgram(const std::string& program, const std::vector<std::string>& arguments, const RunOptions& options)
{
    return run(program, arguments, options, {});
}

// Polls the kernel function the child sleeps in until it is `waitChannel`, then sends the signal.
// After 2000 tries of 5 ms, about 10 s, it sends the signal anyway. The child is reaped only
// afterwards, so its process id cannot have passed to another process.
ToolRun runToolAndSignal(const std::vector<std::string>& arguments, const std::string& waitChannel, int signal)
{
    return run(FLICTOOL_PATH, arguments, {}, [&](pid_t pid) {
        const std::string channel = "/proc/" + std::to_string(pid) + "/wchan";
        for (int tries = 0; tries < 2000 && slurp(channel) != waitChannel; ++tries) usleep(5000);
        kill(pid, signal);
    });
}

ScratchDirectory::ScratchDirectory()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "flictool-test-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, so `pattern` holds the real path
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchDirectory::~ScratchDirectory()
{
    std::error_code ignored;
    // With an error code passed in, a failed removal is not thrown out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScratchDirectory::entries(const std::filesystem::path& relative) const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_ / relative)) names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order; sorting lets tests compare the list directly.
    std::sort(names.begin(), names.end());
    return names;
}

void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace flictooltest
