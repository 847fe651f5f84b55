#include "flictool/interrupt.h"

#include <csignal>

#include "flictool/tool_error.h"

namespace flictool {

namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void noteSignal(int) { interrupted = 1; }

}  // namespace

void catchInterrupts()
{
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

void stopIfInterrupted()
{
    if (interrupted != 0) throw ToolError(ExitInterrupted, "interrupted; no output was written");
}

}  // namespace flictool
