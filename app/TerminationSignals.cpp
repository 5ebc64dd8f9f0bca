#include "app/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The handler's way to the event loop: one byte down a pipe, the one thing it may safely do.
int g_wakeUp[2] = {-1, -1};

extern "C" void WakeUpEventLoop(int) {
    const char signalled = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_wakeUp[1], &signalled, 1);
}

} // namespace

void EndOnTerminationSignals(std::function<void()> end) {
    if (::pipe2(g_wakeUp, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals keep their default: the program ends at once, as before
    auto* notifier =
        new QSocketNotifier(g_wakeUp[0], QSocketNotifier::Read, QCoreApplication::instance());
    // A second signal while a job stops ends the program the same way again: nothing more.
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [end] {
        char drained[16];
        while (::read(g_wakeUp[0], drained, sizeof drained) > 0) {
        }
        end();
    });
    struct sigaction action {};
    action.sa_handler = WakeUpEventLoop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}
