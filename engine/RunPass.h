#pragma once

#include "engine/JobHost.h"
#include "engine/JobState.h"

// One walk over the block table with its current size: every block that reads is written
// to the destination at the same offset and marked done, every block that fails is
// counted, logged and left pending. Events are pumped after every block; the pass returns
// early, leaving the rest of the table untouched, once job.abandon is set.
void RunPass(JobState& job, JobHost& host, int passNumber);
