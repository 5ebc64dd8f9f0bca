#pragma once

#include <functional>

// SIGTERM (a logout, a shutdown) and SIGHUP (the terminal it was started from closed) end the
// program the way closing its window does, never in the middle of a write: the signal handler
// only wakes the event loop, which then calls end on the program's own thread. A job under
// way stops after its block and saves its rescue map first.
void EndOnTerminationSignals(std::function<void()> end);
