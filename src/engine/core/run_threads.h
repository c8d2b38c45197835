// How many threads a run may use, and the one warning about a thread that
// could not be started; shared by the readers, the counting pipeline, the
// block workers and the post-calculation.
#pragma once

#include <system_error>

// Threads a run uses: XVLTX_THREADS when set to a number from 1 to 64, else
// the cores available (a value that is set but no such number is warned of). 1 counts everything on the reading thread.
int RunThreadCount();

// Tells once per process, as a warning, that a thread the run wanted could
// not be started; the work it would have done stays with the threads that
// run (in the end the run's own).
void WarnThreadRefused(const std::system_error& error);
