#pragma once

// Ctrl-C (SIGINT), SIGTERM (a shutdown) and SIGHUP (a terminal closed, a logout) only raise
// a flag: the job sees it between two blocks and stops there, so no signal ever cuts a write
// short or loses the rescue map. A second signal raises the same flag. SIGPIPE is ignored:
// a reader of the log that goes away (a pager closed) costs the log, never the job.
void CatchInterrupts();

// True once SIGINT, SIGTERM or SIGHUP has arrived since CatchInterrupts.
bool InterruptRequested();
