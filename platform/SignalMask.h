#pragma once

#include <csignal>

// Keeps the signals a process is sent from outside (Ctrl-C, SIGTERM, SIGHUP and the like)
// away from the calling thread while it lives, and from every thread it starts meanwhile,
// which keeps them for good. The kernel hands such a signal to any one thread that takes it;
// a thread that waits in a read of a failing drive takes it only once the read returns, so a
// thread made for such reads must not be one that takes them.
class ProcessSignalsBlocked {
public:
    ProcessSignalsBlocked();
    ~ProcessSignalsBlocked();
    ProcessSignalsBlocked(const ProcessSignalsBlocked&) = delete;
    ProcessSignalsBlocked& operator=(const ProcessSignalsBlocked&) = delete;

private:
    sigset_t m_before;
};
