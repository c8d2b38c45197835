// The line reader: cuts an open log's bytes into text lines, and the format
// detection that reads ahead at the start of a log and then replays what it
// read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct LineFields;
struct LogEntry;
struct LogSource;

constexpr int kLogLineBufferSize = 10240;  // a line holds at most 10,239 characters
constexpr size_t kLogBlockBufferSize = 4194304;
constexpr int kLogRefillSize = 786432;
constexpr int kNetworkRefillSize = 16384;  // network logs and '\'-names
constexpr int kDetectLineLimit = 100;      // lines format detection reads ahead

// Reading state of one log. The block buffer is allocated on first use.
// While look_ahead is on (format detection), refills append behind the
// valid bytes instead of overwriting them, so that a reset can replay
// everything from the log's first byte.
struct LogReader {
  std::unique_ptr<char[]> block;
  // The bytes being cut into lines: the block, or a block read ahead that
  // stays where the read-ahead thread put it.
  const char* data = nullptr;
  size_t offset = 0;   // next unread byte in data
  size_t valid = 0;    // valid bytes in data
  int64_t position = 0;  // bytes consumed from the current log
  bool look_ahead = false;
  bool look_ahead_full = false;  // the block could hold no more look-ahead
  bool data_has_nul = false;     // a NUL byte is among the valid bytes of data
  bool data_has_cr = false;      // a CR is among them (else lines end at LFs alone)
  char line[kLogLineBufferSize] = {};  // the line the parsers cut in place
};

// The run's reader (process-wide; the cluster readers have their own).
extern LogReader MainLogReader;

// Starts reading a log afresh at the source's current position.
void PrimeLogReader(LogReader& reader);

// Goes back to the first byte kept since the last prime, so that the lines
// read during look-ahead are delivered again, each exactly once.
void ResetLogReader(LogReader& reader);

// Reads the next line into `line` (kLogLineBufferSize bytes), NUL-terminated
// in place of its first CR or LF; the run of CRs and LFs behind a line is
// consumed with it. A longer line is dropped whole, up to its line end, and
// counted as a line read and rejected (outside format detection, which
// reads the line again after it); the next line is read instead. So is a
// line that holds a NUL byte: the parsers would read only part of it. 1 when any byte
// was consumed (a last line without end counts), 0 at the end of the log.
// A null `line` primes the reader and gives 0. `length`, when given, gets
// the characters stored.
int ReadLogLine(LogReader& reader, char* line, LogSource* source, const char* name, size_t* length = nullptr);
int ReadLogLine(char* line, LogSource* source, const char* name);  // MainLogReader

// Sets LogFormatCode to 0 and hands up to 100 lines to ParseLogLine while
// the format is unknown or the entry has no date; then resets the reader so
// that the log is read again from its first line. The lines are cut into
// `fields`, which keep the counts they leave. Returns 1.
int DetectLogFormat(LineFields& fields, LogReader& reader, LogSource* source, LogEntry* entry, const char* name);
int DetectLogFormat(LineFields& fields, LogSource* source, LogEntry* entry, const char* name);  // MainLogReader

// Bytes consumed from the current log of the run's reader.
int64_t GetLogReadPosition();
