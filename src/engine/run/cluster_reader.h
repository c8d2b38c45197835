// Cluster reading: several logs of the same period, one per server of a
// cluster, read side by side and merged into one stream in time order, so
// that sessions and visits see every server's hits as they happened.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/reading/logformat.h"

struct DomainStats;
struct LineFields;
struct LogEntry;
struct LogSource;

inline constexpr int kMaxClusterReaders = 256;
inline constexpr int kClusterLineSize = 10240;  // at most 10,239 characters a line

// One parallel log. The reader keeps its log's next parsed line in its own
// entry (ClusterEntryTable, same index).
struct ClusterReader {
  int file_number = 0;  // position of the current log in the input list, from 1
  LogSource* source = nullptr;  // none: no log (never opened, failed or finished)
  int read_size = 0;
  int offset = 0;
  int64_t delivered = 0;  // bytes taken from the current log, line ends included
  int filled = 0;
  int status = kLineSkipped;  // parse result of the current line (a ParsedLine)
  int lines = 0;
  const char* name = nullptr;  // the input list's text, not a copy
  int64_t size = 0;  // data size of the current log
  int32_t time = 0;  // time of the current line (the last hit's for a line without one)
  int32_t last_hit_time = 0;
  char* line = nullptr;  // where the next line goes: line_buffer
  char line_buffer[kClusterLineSize] = {};
  const char* reading_base = nullptr;
  std::unique_ptr<char[]> block_buffer;
  int block_size = 0;
  char file_name[1024] = {};  // the log's file name, password masked, for the entry
};

// Process-wide state of cluster reading, written only here.
extern ClusterReader* ClusterReaderTable[kMaxClusterReaders];
extern LogEntry* ClusterEntryTable[kMaxClusterReaders];
extern int ClusterCount;         // readers in use in the current run
extern int CurrentCluster;       // reader handed out last, -1 none
extern int NextClusterLog;       // next input log no reader has opened
extern int ClusterEarliestTime;  // smallest line time of the last selection

// Makes the readers for a run from the `clusters` setting (at most 256).
void InitClusters();

// The next line of the merged stream, as ReadNextLogLine gives it: the first
// call of a run passes no domain and starts the readers; later calls pass
// the domain returned before. `result` is the line's parse result (1 a hit,
// 0 a line without a hit, negative nothing; ReadingDone is set at the end).
// Returns the current domain, none when no domain could be made (status 4).
// The lines are cut into the run's `fields`.
DomainStats* ReadNextClusterLine(LineFields& fields, DomainStats* domain, const char* const* names, int count,
                                 LogEntry* entry, int* result, const char* database_path);

// Reads the next line of the reader's log into its line buffer: 1 when a
// line was stored, 0 at the end of the log.
int ReadClusterLine(ClusterReader* reader, LogSource* source, const char* name);

// Gives the reader the first input log from `input` on that opens; logs that
// cannot be opened are passed over. 1 when the reader now reads one (its
// first line is in the buffer), else 0. NextClusterLog moves past every log
// tried.
int OpenNextClusterFile(int reader, int input, const char* const* names, int count);

// Closes the reader's log and clears its reading state.
void CloseClusterFile(int reader);

// Closes every reader's log and releases the readers.
void CloseClusters();

// Bytes taken so far from the log of the reader handed out last.
int64_t GetClusterReadPosition();
