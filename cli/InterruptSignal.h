#pragma once

// Ctrl-C (SIGINT) and SIGTERM only raise a flag: the job sees it between two blocks and
// stops there, so no signal ever cuts a write short. A second signal raises the same flag.
void CatchInterrupts();

// True once SIGINT or SIGTERM has arrived since CatchInterrupts.
bool InterruptRequested();
