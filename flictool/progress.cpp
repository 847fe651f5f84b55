#include "flictool/progress.h"

#include <unistd.h>

namespace flictool {

namespace {

constexpr auto QuietStart = std::chrono::milliseconds(400);  // short runs show nothing
constexpr auto Interval = std::chrono::milliseconds(100);

}  // namespace

Progress::Progress(std::string label, size_t files)
    : label_(std::move(label)),
      files_(files),
      enabled_(isatty(STDERR_FILENO) == 1),
      stdoutIsTerminal_(isatty(STDOUT_FILENO) == 1)
{
}

Progress::~Progress()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    clearLocked();
}

void Progress::frame(uint32_t done, uint32_t total)
{
    if (enabled_ && files_ == 1) redraw(done, total);
}

void Progress::fileDone()
{
    ++filesDone_;
    if (enabled_ && files_ > 1) redraw(0, 0);
}

void Progress::redraw(uint32_t done, uint32_t total)
{
    // A busy line is skipped rather than waited for: the next update draws it.
    const std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return;
    const auto now = Clock::now();
    if (now - start_ < QuietStart || now - last_ < Interval) return;
    last_ = now;
    shown_ = true;
    if (files_ == 1)
        std::fprintf(stderr, "\r\033[K%s: frame %u of %u", label_.c_str(), done, total);
    else
        std::fprintf(stderr, "\r\033[K%s: %zu of %zu files done", label_.c_str(), filesDone_.load(), files_);
    std::fflush(stderr);
}

void Progress::clearLocked()
{
    if (!shown_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown_ = false;
    // Drawn again at the next update, not at once.
    last_ = Clock::time_point{};
}

void Progress::print(std::FILE* stream, const std::string& text)
{
    if (text.empty()) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    // Lines that go elsewhere than the terminal leave the progress line where it is.
    if (stream == stderr || stdoutIsTerminal_) clearLocked();
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

}  // namespace flictool
