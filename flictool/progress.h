// One progress line on stderr across all files of a run, only on a terminal and only once a
// run takes more than a moment: "gif: frame k of N, about 5 s left" for one file, "gif: k of N
// files done, about 2 min left" for several. Lines that the run prints go through it, so they
// never mix with the line.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace flictool {

// ", about 1 min 5 s left" when `done` of `total` took `elapsed` and the rest goes at the same
// pace; empty before anything is done.
std::string timeLeft(std::chrono::steady_clock::duration elapsed, uint64_t done, uint64_t total);

class Progress {
public:
    Progress(std::string label, size_t files);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Frame `done` of `total` of a file; shown when the run has one file. Any thread.
    void frame(uint32_t done, uint32_t total);
    // One more file finished. Any thread.
    void fileDone();
    // Writes text as it is (lines end in '\n') to the stream with the progress line out of
    // the way. Any thread.
    void print(std::FILE* stream, const std::string& text);

private:
    using Clock = std::chrono::steady_clock;

    void redraw(uint32_t done, uint32_t total);
    void clearLocked();

    std::string label_;
    size_t files_;
    bool enabled_;
    bool stdoutIsTerminal_;
    std::atomic<size_t> filesDone_{0};
    std::mutex mutex_;
    bool shown_ = false;
    Clock::time_point start_ = Clock::now();
    Clock::time_point last_{};
};

}  // namespace flictool
