#include "cli/InterruptSignal.h"

#include <atomic>
#include <csignal>

namespace {

// Lock-free, so that the handler may set it and any thread read it.
std::atomic<bool> g_interrupted = false;
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void RaiseInterruptFlag(int) {
    g_interrupted = true;
}

} // namespace

void CatchInterrupts() {
    g_interrupted = false;
    struct sigaction action {};
    action.sa_handler = RaiseInterruptFlag;
    sigemptyset(&action.sa_mask);
    // Reads and writes under way go on to their end; the flag is looked at after them.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

bool InterruptRequested() {
    return g_interrupted;
}

bool InterruptPending() {
    sigset_t pending;
    if (sigpending(&pending) != 0)
        return false;
    return sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1 ||
           sigismember(&pending, SIGHUP) == 1;
}
