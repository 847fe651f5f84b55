#include "flictool/progress.h"

#include <unistd.h>

#include <cstdio>

namespace flictool {

namespace {

constexpr auto QuietStart = std::chrono::milliseconds(400);  // short exports show nothing
constexpr auto Interval = std::chrono::milliseconds(100);

}  // namespace

Progress::Progress(std::string label, uint32_t total)
    : label_(std::move(label)), total_(total), enabled_(isatty(STDERR_FILENO) == 1)
{
}

Progress::~Progress()
{
    if (shown_) std::fputs("\r\033[K", stderr);
}

void Progress::show(uint32_t done)
{
    if (!enabled_) return;
    const auto now = Clock::now();
    if (now - start_ < QuietStart || now - last_ < Interval) return;
    last_ = now;
    shown_ = true;
    std::fprintf(stderr, "\r%s: frame %u of %u", label_.c_str(), done, total_);
    std::fflush(stderr);
}

}  // namespace flictool
