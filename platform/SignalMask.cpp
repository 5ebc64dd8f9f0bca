#include "platform/SignalMask.h"

#include <initializer_list>
#include <pthread.h>

ProcessSignalsBlocked::ProcessSignalsBlocked() {
    sigset_t blocked;
    sigfillset(&blocked);
    // A fault in the thread itself must still reach it, as it does every thread.
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP})
        sigdelset(&blocked, fault);
    pthread_sigmask(SIG_BLOCK, &blocked, &m_before);
}

ProcessSignalsBlocked::~ProcessSignalsBlocked() {
    pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
}
