#pragma once

// Ctrl-C (SIGINT), SIGTERM (a shutdown) and SIGHUP (a terminal closed, a logout) only raise
// a flag: the job sees it between two blocks and stops there, so no signal ever cuts a write
// short or loses the rescue map. A second signal raises the same flag. SIGPIPE is ignored:
// a reader of the log that goes away (a pager closed) costs the log, never the job.
void CatchInterrupts();

// True once SIGINT, SIGTERM or SIGHUP has arrived since CatchInterrupts.
bool InterruptRequested();

// True while such a signal has been sent but not yet taken: the kernel may have handed it to a
// thread that waits in a read of a drive, which takes it only when the read returns. For a
// thread that keeps these signals blocked (ProcessSignalsBlocked), as only blocked ones are
// seen pending, to tell the user meanwhile; a system call, so not for every block.
bool InterruptPending();
