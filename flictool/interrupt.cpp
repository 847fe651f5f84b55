#include "flictool/interrupt.h"

#include <atomic>
#include <csignal>

#include "flictool/tool_error.h"

namespace flictool {

namespace {

// Read by every worker thread; a lock-free atomic is safe to set from a signal handler.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void noteSignal(int) { interrupted.store(true, std::memory_order_relaxed); }

}  // namespace

void catchInterrupts()
{
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool wasInterrupted() { return interrupted.load(std::memory_order_relaxed); }

void stopIfInterrupted()
{
    if (wasInterrupted()) throw ToolError(ExitInterrupted, "interrupted; no output was written");
}

}  // namespace flictool
