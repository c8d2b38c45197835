// Where a run's bytes are once the logs are read: the statistics lists
// (entries, hash index, names, histories, session records and their events),
// the record pools, the click paths and the hit pipeline's batches. Printed
// with the phase breakdown (XVLTX_PHASES) for those who tune memory.
#pragma once

#include <cstdint>
#include <cstdio>

// The bytes the hit pipeline's batches held at most during the reading;
// the pipeline adds as it makes batches and takes off as it frees them.
void NotePipelineBatchBytes(int64_t change);

// Takes the census of the domains now: at the end of the reading, or once
// post-calculated.
void TakeMemoryCensus(bool postCalculated);
// Prints the census taken, if any.
void PrintMemoryCensus(FILE* out);

// Large blocks (list arrays, click paths, batches) come from and go back to
// the system straight away, at a fixed bound; once for the process.
void BoundLargeBlocks();
// Hands the memory freed at the end of a threaded reading back to the system.
void TrimFreedMemory();
