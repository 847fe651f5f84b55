// "frame k of N" on stderr for exports that take more than a moment, only on a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace flictool {

class Progress {
public:
    Progress(std::string label, uint32_t total);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void show(uint32_t done);

private:
    using Clock = std::chrono::steady_clock;

    std::string label_;
    uint32_t total_;
    bool enabled_;
    bool shown_ = false;
    Clock::time_point start_ = Clock::now();
    Clock::time_point last_{};
};

}  // namespace flictool
