// Compressing input logs to gzip or bzip2 files.
#pragma once

enum : int { kCompressGzip = 0, kCompressBzip2 = 1 };

// Compresses each log to "<name>.gz" or "<name>.bz2" (a ".bz2" in the name
// becomes ".gz" and the other way round); bzip2 files get the 8-byte size
// trailer. With `delete_source` a log is deleted once its own compression
// completed. A log that cannot be compressed (or deleted) stays and is told
// on standard error with its name and why, making `failure_status` the exit
// status. 0 when at least one log was compressed, else 1.
int CompressLogFiles(const char* const* names, int count, int kind, int delete_source, int failure_status);
// The post-processing step: failures give exit status 3.
int CompressLogsGzip(const char* const* names, int count, int delete_source);

// The target name for a log; false when it does not fit.
bool MakeCompressedName(const char* name, int kind, char* out, int out_size);
