/*
 * Keeps one status line on stderr by returning to its start, erasing it and writing it anew.
 * frame() and fileDone() both lead to redraw(), which limits how often it draws; print() and the
 * destructor erase the line through clearLocked(). The mutex guards the drawing together with
 * shown_ and last_. The count of finished files is atomic and kept outside it, so an update that
 * is not drawn is still counted.
 */
#include "flictool/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace flictool {

namespace {

constexpr auto QuietStart = std::chrono::milliseconds(400);  // short runs show nothing
// At most ten redraws a second, unless clearLocked() has reset last_ in between.
constexpr auto Interval = std::chrono::milliseconds(100);

}  // namespace

// The time so far is scaled by what remains over what is done: 10 s for 25 of 100 gives 10 * 75 /
// 25 = 30 s.
std::string timeLeft(std::chrono::steady_clock::duration elapsed, uint64_t done, uint64_t total)
{
    // Keeps the division from a zero and the unsigned `total - done` from wrapping.
    if (done == 0 || done >= total) return {};
    const double seconds =
        std::chrono::duration<double>(elapsed).count() * static_cast<double>(total - done) / static_cast<double>(done);
    const auto left = static_cast<unsigned long long>(seconds + 0.5);
    char text[64];
    // Seconds are dropped from an hour on: 3725 s reads "1 h 2 min". Less than half a second
    // rounds to 0 and is shown as 1 s.
    if (left >= 3600)
        std::snprintf(text, sizeof text, ", about %llu h %llu min left", left / 3600, left % 3600 / 60);
    else if (left >= 60 && left % 60 != 0)
        std::snprintf(text, sizeof text, ", about %llu min %llu s left", left / 60, left % 60);
    else if (left >= 60)
        std::snprintf(text, sizeof text, ", about %llu min left", left / 60);
    else
        std::snprintf(text, sizeof text, ", about %llu s left", std::max(left, 1ULL));
    return text;
}

Progress::Progress(std::string label, size_t files)
    : label_(std::move(label)), files_(files), enabled_(isatty(STDERR_FILENO) == 1), stdoutIsTerminal_(isatty(STDOUT_FILENO) == 1)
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
    // Counted before redraw(), which may return without drawing; the next line drawn then has the
    // right number.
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
    if (files_ == 1) {
        std::fprintf(stderr, "\r\033[K%s: frame %u of %u%s", label_.c_str(), done, total, timeLeft(now - start_, done, total).c_str());
    } else {
        // Read once, so the count shown and the time left agree even while other threads finish
        // files.
        const size_t finished = filesDone_.load();
        std::fprintf(stderr, "\r\033[K%s: %zu of %zu files done%s", label_.c_str(), finished, files_,
                     timeLeft(now - start_, finished, files_).c_str());
    }
    std::fflush(stderr);
}

// The caller holds mutex_; locking it again here would deadlock.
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
    // Waits for the lock, unlike redraw(): a progress update may be skipped, but this text may not
    // be lost.
    const std::lock_guard<std::mutex> lock(mutex_);
    // Lines that go elsewhere than the terminal leave the progress line where it is.
    if (stream == stderr || stdoutIsTerminal_) clearLocked();
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

}  // namespace flictool
