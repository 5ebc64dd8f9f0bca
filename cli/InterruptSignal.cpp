#include "cli/InterruptSignal.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void RaiseInterruptFlag(int) {
    g_interrupted = 1;
}

} // namespace

void CatchInterrupts() {
    g_interrupted = 0;
    struct sigaction action {};
    action.sa_handler = RaiseInterruptFlag;
    sigemptyset(&action.sa_mask);
    // Reads and writes under way go on to their end; the flag is looked at after them.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool InterruptRequested() {
    return g_interrupted != 0;
}
