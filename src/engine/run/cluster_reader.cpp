/*
 * Merges the hits of several logs into one stream by time, reading the logs side by side. A table
 * of readers is paired index by index with a table of entries: the reader holds an open log and
 * its current line, the entry that line's parsed fields. InitClusters must run first to make both.
 * ReadNextClusterLine with a null domain opens the logs; later calls advance the reader handed out
 * last, and then Select picks the reader with the earliest time. A reader whose log ends takes the
 * next unclaimed one, found through NextClusterLog.
 */
#include "engine/run/cluster_reader.h"

#include "engine/run/log_walk.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/dates.h"
#include "common/debuglog.h"
#include "common/paths.h"
#include "common/status.h"
#include "common/url.h"
#include "engine/core/diagnostics.h"
#include "engine/lists/domains.h"
#include "engine/classify/filters.h"
#include "engine/inputs/input_select.h"
#include "engine/reading/linereader.h"
#include "engine/reading/logentry.h"
#include "engine/reading/logformat.h"
#include "engine/reading/logsource.h"
#include "engine/run/process.h"
#include "engine/hits/hitprep.h"
#include "settings/settings_record.h"

ClusterReader* ClusterReaderTable[kMaxClusterReaders] = {};
LogEntry* ClusterEntryTable[kMaxClusterReaders] = {};
int ClusterCount = 0;
// Reader whose line the caller got last, and so the one to advance on the next call; -1 when there
// is none.
int CurrentCluster = -1;
// First log that no reader has claimed yet. The readers share it, so two of them do not take the
// same log.
int NextClusterLog = 0;
int ClusterEarliestTime = 2147483647;

namespace {

constexpr int kFirstSearchLines = 10000;  // a log full of bad lines cannot stall the start
constexpr int kLaterSearchLines = 20;     // ... nor the merge
constexpr int kSmallBlockReaders = 4;
constexpr int kSmallReaderBlock = 1048576;
constexpr int kSharedBlockBytes = 8388608;
// Not below kNetworkReadSize, or a network read would overrun the smallest block buffer.
constexpr int kMinReaderBlock = 16384;
constexpr int kNetworkReadSize = 16384;

// Readers that InitClusters made (ClusterCount may be fewer in a run).
int ReadersMade = 0;

int ReaderCountSetting() {
  int c = gSettings.clusters;
  if (c < 0) c = 0;
  return c > kMaxClusterReaders ? kMaxClusterReaders : c;
}

// Time of a parsed line as the run reckons a hit's time; 0 without a date.
int32_t LineTime(const LogEntry* e) {
  if (!e->date) return 0;
  // Zeroed, so that a line with a date but no time does not pick up a random clock time.
  std::tm when{};
  if (!ParseDateText(e->date, &when, kDateOrderMDY)) return 0;
  if (e->time) ParseClockText(e->time, &when);
  return TmToSeconds(&when);
}

// Parses lines until one gives a hit, at most `limit` lines, the first one
// already in the buffer when `have_line` is set. The reader's time is its
// hit's time; a line without a hit keeps the last hit's time, so that it is
// handed out at once and neither holds back nor jumps ahead of the merge.
void FindParsedLine(LineFields& fields, ClusterReader* r, LogEntry* e, bool have_line, int limit) {
  int status = kLineSkipped;
  int parsed = 0;
  bool line = have_line;
  while (line && parsed < limit) {
    ++gRunCounters.lines_read;
    status = ParseLogLine(fields, r->line, e);
    ++parsed;
    // A run status other than OK also ends the search, so a stretch of bad lines does not hold up
    // a stop.
    if (status >= kLineHit || GetProcessStatus() != kStatusOk) break;
    line = ReadClusterLine(r, r->source, r->name) != 0;
    if (line) ++r->lines;
  }
  r->status = status;
  int32_t t = status >= kLineHit ? LineTime(e) : 0;
  // Example: after a hit at 1000 comes a line without one, while the other readers wait at 1005
  // and 1010. The time stays 1000, so this reader is picked again at once. In a newly opened log
  // last_hit_time is still 0, which puts such a line ahead of every dated hit.
  if (t != 0) r->last_hit_time = t;
  r->time = t != 0 ? t : r->last_hit_time;
}

// Resets what belongs to one log; the reader and its buffers are reused. The line count starts at
// 1 because the caller reads the first line right after this. The name is kept as a pointer, so
// the caller's list must outlive the open log.
void SetReaderLog(ClusterReader* r, int input, const char* name, LogSource* source,
                  int64_t size) {
  r->source = source;
  r->file_number = input + 1;
  r->name = name;
  r->size = size;
  r->line = r->line_buffer;
  r->reading_base = r->block_buffer.get();
  r->offset = 0;
  r->filled = 0;
  r->delivered = 0;
  r->lines = 1;
  r->time = 0;
  r->last_hit_time = 0;
  ++gRunCounters.logs_opened;
  // The entry names the log by its file name, never with a password.
  char masked[sizeof r->file_name];
  snprintf(masked, sizeof masked, "%s", name);
  MaskUrlPassword(masked);
  snprintf(r->file_name, sizeof r->file_name, "%s", PathFileName(masked));
}

// Refills the block buffer; false at the end of the log or on a read error.
bool Refill(ClusterReader* r, LogSource* source, const char* name) {
  if (!source || !r->block_buffer) return false;
  int got = ReadLogSource(source, name, r->block_buffer.get(), r->read_size);
  if (got <= 0) {
    // Both zero marks the block as empty, so the next read tries the source again instead of
    // returning old bytes.
    r->offset = r->filled = 0;
    return false;
  }
  r->reading_base = r->block_buffer.get();
  r->offset = 0;
  r->filled = got;
  return true;
}

void Select(const char* const* names, int count, LogEntry* entry, int* result) {
  CurrentCluster = -1;
  ClusterEarliestTime = 2147483647;
  int examined = 0;
  for (int i = 0; i < ClusterCount; ++i) {
    ClusterReader* r = ClusterReaderTable[i];
    if (!r || !r->source) continue;
    ++examined;
    // Strictly less, so on equal times the reader with the lower index goes first.
    if (r->time < ClusterEarliestTime) {
      ClusterEarliestTime = r->time;
      CurrentCluster = i;
    }
  }
  if (CurrentCluster < 0) {
    // No reader has an open log any more: a null file, ReadingDone and the result -1 tell the
    // caller that the run has ended.
    entry->file = nullptr;
    ReadingDone = 1;
    *result = -1;
    DebugPrintf("End all clusters, current=%d, examined=%d, earliest=%d", CurrentCluster, examined,
                ClusterEarliestTime);
    return;
  }
  ClusterReader* r = ClusterReaderTable[CurrentCluster];
  LogEntry* own = ClusterEntryTable[CurrentCluster];
  if (count > 1) {
    snprintf(ProgressText, kProgressTextSize, " Cluster %d File %i/%i (time=%.8s)", CurrentCluster,
             r->file_number, count, own->time ? own->time : "");
  } else {
    ProgressText[0] = 0;
  }
  (void)names;
  CurrentLogSize = r->size;
  CopyLogEntry(entry, own);
  entry->file = r->file_name;
  *result = r->status;
}

}  // namespace

void InitClusters() {
  CloseClusters();
  const int c = gSettings.clusters;
  // The divisor is the raw setting. Zero and negative values take the fixed size, so nothing is
  // divided by 0. A setting of 16 gives 8388608 / 16 = 524288 bytes for each reader.
  int block = c <= kSmallBlockReaders ? kSmallReaderBlock : kSharedBlockBytes / c;
  if (block < kMinReaderBlock) block = kMinReaderBlock;
  const int n = ReaderCountSetting();
  for (int i = 0; i < n; ++i) {
    auto* r = new ClusterReader;
    r->block_size = block;
    r->block_buffer.reset(new char[static_cast<size_t>(block)]);
    r->line = r->line_buffer;
    ClusterReaderTable[i] = r;
    ClusterEntryTable[i] = new LogEntry;
  }
  ReadersMade = n;
  ClusterCount = 0;
  CurrentCluster = -1;
  NextClusterLog = 0;
}

// Copies one line out of the block buffer into the line buffer, refilling the block as needed;
// since the two are separate, a line may span blocks. For "ab" with CR LF the text is "ab" and
// delivered grows by 4. What follows a cut line comes back as the next line.
int ReadClusterLine(ClusterReader* r, LogSource* source, const char* name) {
  if (!r) return 0;
  r->read_size = IsUrl(name) ? kNetworkReadSize : r->block_size;
  int n = 0;
  int64_t taken = 0;
  bool ended = false;  // a CR or LF ended the line
  bool cut = false;    // the line filled the buffer
  char* out = r->line_buffer;
  for (;;) {
    if (r->offset >= r->filled && !Refill(r, source, name)) break;
    const char c = r->reading_base[r->offset++];
    ++taken;
    if (cut) break;  // the character behind a full line is dropped
    if (c == '\r' || c == '\n') {
      ended = true;
      break;
    }
    out[n++] = c;
    if (n == kClusterLineSize - 1) cut = true;
  }
  if (ended) {
    // One LF right behind the line end goes with it.
    if ((r->offset < r->filled || Refill(r, source, name)) && r->reading_base[r->offset] == '\n') {
      ++r->offset;
      ++taken;
    }
  }
  out[n] = 0;
  r->line = r->line_buffer;
  r->delivered += taken;
  // Counts bytes taken, not text length, so an empty line still returns 1 and 0 means the log has
  // no more.
  return taken > 0;
}

void CloseClusterFile(int index) {
  if (index < 0 || index >= kMaxClusterReaders || !ClusterReaderTable[index]) return;
  ClusterReader* r = ClusterReaderTable[index];
  DebugPrintf("Closing Cluster %d. File %d %s", index, r->file_number, r->file_name);
  if (r->source) {
    // The report needs the source, the name and the line count, so it comes before the close and
    // the resets below.
    if (r->source->damage[0]) ReportDamagedLog(r->name, r->source->damage, r->lines);
    CloseLogSource(r->source, r->name);
  }
  r->source = nullptr;
  r->read_size = 0;
  r->filled = 0;
  r->offset = 0;
  r->delivered = 0;
  r->status = kLineSkipped;
  r->lines = 0;
  r->name = nullptr;
  r->size = 0;
}

// Closes the reader's log and opens the first readable one from `input` on. On success the first
// line is already in the buffer; delivered stays 0 if the log was empty, which callers must check.
// On 0 the reader has no source and drops out of the merge.
int OpenNextClusterFile(int index, int input, const char* const* names, int count) {
  CloseClusterFile(index);
  if (index < 0 || index >= kMaxClusterReaders || !ClusterReaderTable[index]) return 0;
  ClusterReader* r = ClusterReaderTable[index];
  // A log that cannot be opened is passed over, as the plain reader does;
  // the logs behind it are still read.
  for (; input < count; ++input) {
    int64_t size = 0;
    LogSource* source = OpenLogSource(names[input], &size);
    // Moved on even when the open failed, so no other reader tries the same log again.
    NextClusterLog = input + 1;
    if (!source) {
      char masked[1024];
      snprintf(masked, sizeof masked, "%s", names[input]);
      DebugPrintf("Cant read cluster %s", MaskUrlPassword(masked));
      ++gRunCounters.logs_failed;
      continue;
    }
    SetReaderLog(r, input, names[input], source, size);
    ReadClusterLine(r, source, r->name);
    DebugPrintf("Loading new Cluster file %d/%d %s", input, count, r->file_name);
    return 1;
  }
  DebugPrintf("End of clusters, last is %d", input);
  return 0;
}

DomainStats* ReadNextClusterLine(LineFields& fields, DomainStats* domain, const char* const* names, int count,
                                 LogEntry* entry, int* result, const char* database_path) {
  *result = -1;
  if (!domain) {
    // A new run (or the database pass) starts every reader afresh.
    for (int i = 0; i < ReadersMade; ++i) CloseClusterFile(i);
    ClusterCount = ReaderCountSetting();
    // The setting may have changed since InitClusters; readers beyond ReadersMade do not exist.
    // With 8 readers and 3 logs, 3 are used.
    if (ClusterCount > ReadersMade) ClusterCount = ReadersMade;
    if (ClusterCount > count) ClusterCount = count;
    DebugPrintf("Init Clusters, reading %d logs of %d", ClusterCount, count);

    // The format is learned once, from the first log.
    if (count > 0) {
      int64_t size = 0;
      LogSource* first = OpenLogSource(names[0], &size);
      if (first) {
        auto probe = std::make_unique<LogReader>();
        PrimeLogReader(*probe);
        // The first reader's entry serves as scratch space here; that reader opens the log again
        // from its start below.
        LogEntry* e = ClusterEntryTable[0] ? ClusterEntryTable[0] : entry;
        DetectLogFormat(fields, *probe, first, e, names[0]);
        CloseLogSource(first, names[0]);
      }
    }

    NextClusterLog = 0;
    for (int i = 0; i < ClusterCount; ++i) {
      if (!OpenNextClusterFile(i, NextClusterLog, names, count)) {
        DebugPrintf("Cant open Cluster %d", i);
        continue;
      }
      ClusterReader* r = ClusterReaderTable[i];
      FindParsedLine(fields, r, ClusterEntryTable[i], r->delivered > 0, kFirstSearchLines);
      DebugPrintf("Init Cluster %d %s, status = %d, line = %d", i, r->file_name, r->status,
                  r->lines);
    }
    CurrentCluster = -1;

    if (database_path && *database_path) {
      PrintCatalogMessage(736);
      gzFile stream = gzopen(database_path, "rb");
      if (stream) domain = LoadDatabaseDomains(stream);
    }
    // The first log names the domain only when the database gave none.
    if (!domain && count > 0) domain = CreateLogDomain(names[0]);
    if (!domain) {
      char name[kDomainNameSize];
      GetLogDomainName(gSettings.siteurl, name, sizeof name, 0);
      DebugPrintf("Cant init domain %s", name);
      SetProcessStatus(kStatusCantInitDomain);
      *result = -1;
      return nullptr;
    }
  } else if (CurrentCluster >= 0) {
    // Only the reader handed out last moves on; the others still hold a parsed line that has not
    // been returned.
    const int i = CurrentCluster;
    ClusterReader* r = ClusterReaderTable[i];
    bool line = ReadClusterLine(r, r->source, r->name) != 0;
    if (line) {
      ++r->lines;
    } else {
      // An empty log opens but gives no line. The reader is then handed out once as skipped and
      // goes on to the next log in the following call.
      line = OpenNextClusterFile(i, NextClusterLog, names, count) != 0 && r->delivered > 0;
    }
    if (r->source) FindParsedLine(fields, r, ClusterEntryTable[i], line, kLaterSearchLines);
  }
  Select(names, count, entry, result);
  return domain;
}

// Goes by ReadersMade, as a run may use fewer readers than were made. Logs are closed before their
// reader is deleted, since the reader holds the source pointer.
void CloseClusters() {
  for (int i = 0; i < ReadersMade; ++i) {
    if (ClusterReaderTable[i]) {
      if (ClusterReaderTable[i]->source) CloseClusterFile(i);
      delete ClusterReaderTable[i];
      ClusterReaderTable[i] = nullptr;
    }
    delete ClusterEntryTable[i];
    ClusterEntryTable[i] = nullptr;
  }
  ReadersMade = 0;
  ClusterCount = 0;
  CurrentCluster = -1;
  NextClusterLog = 0;
}

// Bytes of the current log already taken as lines, line ends included, without what the block
// buffer has read ahead. It starts again at 0 with each log.
int64_t GetClusterReadPosition() {
  if (CurrentCluster < 0 || !ClusterReaderTable[CurrentCluster]) return 0;
  return ClusterReaderTable[CurrentCluster]->delivered;
}
