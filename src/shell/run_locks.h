// Advisory locks that keep two runs from interleaving on one statistics
// database or one output folder: flock on "<database>.lock" beside the
// database and on ".xvltx.lock" in the output folder. A later run says that
// it is waiting and waits; the kernel drops the lock of a killed run, so a
// stale lock file never blocks. The lock files are removed when the run
// ends.
#pragma once

// Takes the locks, the output folder's first (every run takes them in that
// order, so two runs never wait on each other). A null or empty path is not
// locked. 1 when held; 0 when a lock file cannot be made (told, with exit
// status 3 or 4).
int LockRun(const char* output_folder, const char* database_file);

// Releases the locks LockRun took.
void UnlockRun();
